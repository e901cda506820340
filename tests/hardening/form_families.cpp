// The form library's rows of the hardening table: the roundness and
// straightness result records and their three fit entries. The reference
// selector is the generic parameters' `mode` (so that every fuzz input
// reaches every reference, and the out-of-range ones).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "family_rows.h"
#include "fit_entries.h"
#include "form_families.h"
#include "korform/korform.h"

namespace korfit_hardening {

namespace {

constexpr int32_t kFormMaxPoints = 48;  // the searches are O(N) per pass

template <class T>
void append(Snapshot& out, const T& value) {
    // T is deduced as the array type for array members, so sizeof(T) covers every element. Working
    // on bytes makes the later comparison bitwise: a NaN equals the same NaN, while 0.0 and -0.0
    // differ.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Returns a message for the first value that is NaN or infinite, and an empty string when all are
// finite. The callers use the empty string as their signal to go on.
std::string nonFinite(std::initializer_list<std::pair<const char*, double>> values) {
    for (const auto& [name, value] : values) {
        if (!std::isfinite(value)) {
            return std::string(name) + " is " + std::to_string(value);
        }
    }
    return "";
}

// A failure leaves the record as it was (the argument checks) or at its
// defaults (every later failure).
template <class Result, kStatus (*Construct)(Result*), Snapshot (*Take)(const Result&)>
std::string untouchedOrDefaults(const Result& before, const Result& after) {
    // The defaults are taken from the library's own constructor, so this check needs no second
    // list of them.
    Result fresh;
    Construct(&fresh);
    const Snapshot now = Take(after);
    // The conditional binds more loosely than ||, so either match gives the empty string. A record
    // with only some of its fields rewritten matches neither snapshot.
    return now == Take(before) || now == Take(fresh) ? "" : "a failed evaluation left the record part-written";
}

// Both callers pass the point count as count and as points: points is the bound tested, count only
// appears in the message. An empty string means the contacts are in order.
std::string checkContacts(int32_t count, const int32_t* contacts, const int32_t* sides, int32_t contactCount,
                          int32_t most, int32_t points) {
    // This must come before the loop, which trusts contactCount as the number of entries to read
    // from both arrays.
    if (contactCount < 0 || contactCount > most) {
        return "contactCount " + std::to_string(contactCount) + " out of range";
    }
    for (int32_t k = 0; k < contactCount; ++k) {
        if (contacts[k] < 0 || contacts[k] >= points) {
            return "contact " + std::to_string(contacts[k]) + " outside [0, " + std::to_string(count) + ")";
        }
        if (sides[k] != kform_sideOuter && sides[k] != kform_sideInner) {
            return "contact side " + std::to_string(sides[k]);
        }
    }
    return "";
}

// ---- roundness ----------------------------------------------------------

struct RoundnessRules {
    using Result = kform_roundnessResult;
    static constexpr const char* kName = "roundness";
    // StraightnessRules offers its functions under these same names, because makeFamily takes
    // either struct as its template argument. Renaming a member here means renaming it there too.
    static constexpr auto construct = kform_roundnessResult_construct;
    static constexpr auto constructCopy = kform_roundnessResult_constructCopy;
    static constexpr auto assign = kform_roundnessResult_assign;
    static constexpr auto reset = kform_roundnessResult_reset;
    static constexpr auto destruct = kform_roundnessResult_destruct;

    static kform_roundnessParams params(const FitParams& p) {
        kform_roundnessParams out;
        // The library fills in its defaults first, so every field other than reference keeps them;
        // calling this after the assignment could overwrite the selector.
        kform_roundnessParams_init(&out);
        // Copied without a range check, so that the fit itself has to judge a value such as 7.
        out.reference = p.mode;
        return out;
    }

    // Only some fields are set here; the others keep what the record held before. Plain
    // assignments cannot fail, so the status is always 0.
    static kStatus prime(Result* r) {
        r->reference = kform_mici;
        r->center = kmath_vect{3.0, -4.0};
        r->radius = 5.0;
        r->ront = 42.0;
        r->contactCount = 2;
        r->contacts[0] = 7;
        r->contacts[1] = 8;
        r->contactSides[0] = kform_sideInner;
        r->contactSides[1] = kform_sideInner;
        return 0;
    }

    // The fields are added one by one, so padding between the members of the record does not enter
    // the comparison. A field added to the record must be added here too, or checkFailure will not
    // notice a change to it.
    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.reference);
        append(out, r.center);
        append(out, r.radius);
        append(out, r.innerRadius);
        append(out, r.outerRadius);
        append(out, r.ront);
        append(out, r.ronp);
        append(out, r.ronv);
        append(out, r.ronq);
        append(out, r.contactCount);
        // The whole array goes in, including the entries past contactCount, so a stray write there
        // shows up as well.
        append(out, r.contacts);
        append(out, r.contactSides);
        append(out, r.uCenterX);
        append(out, r.uCenterY);
        append(out, r.uRadius);
        append(out, r.covariance);
        append(out, r.pointCount);
        append(out, r.iterations);
        return out;
    }

    static std::string nonFiniteOutput(const Result& r) {
        std::string problem = nonFinite({{"center.x", r.center.x}, {"center.y", r.center.y}, {"radius", r.radius},
                                         {"innerRadius", r.innerRadius}, {"outerRadius", r.outerRadius},
                                         {"ront", r.ront}, {"ronp", r.ronp}, {"ronv", r.ronv}, {"ronq", r.ronq},
                                         {"uCenterX", r.uCenterX}, {"uCenterY", r.uCenterY}, {"uRadius", r.uRadius}});
        // The loop stops at the first bad entry, and the nine entries share one name in the
        // message.
        for (int k = 0; k < 9 && problem.empty(); ++k) {
            problem = nonFinite({{"a covariance entry", r.covariance[k]}});
        }
        return problem;
    }

    static std::string checkSuccess(const FitInput& input, int32_t count, const Result& r) {
        if (r.reference != input.params.mode) {
            return "the result names another reference";
        }
        // The tolerance scales with the radius, and the added 1.0 keeps it above zero for a tiny
        // circle: an outer radius of 5 gives 6e-9.
        const double tol = 1e-9 * (std::fabs(r.outerRadius) + 1.0);
        // Writing the test as !(inner <= outer) also rejects a NaN radius, since a comparison with
        // NaN is false. The figures ronp and ronv may fall below zero by rounding, but by no more
        // than tol.
        if (!(r.innerRadius <= r.outerRadius) || std::fabs(r.ront - (r.outerRadius - r.innerRadius)) > tol ||
            r.ronp < -tol || r.ronv < -tol) {
            return "the radii and figures disagree";
        }
        // A least-squares circle must report no contacts; the other references may report up to
        // four.
        const std::string contacts = checkContacts(count, r.contacts, r.contactSides, r.contactCount,
                                                   r.reference == kform_lsci ? 0 : 4, count);
        if (!contacts.empty()) {
            return contacts;
        }
        // Unweighted results carry their certificate.
        if (input.weights.empty() || r.reference != kform_lsci) {
            // Starting from 0 means that a verifier which leaves holds alone counts as a refusal.
            // The verifier is given the points but no weights, which is why a weighted
            // least-squares result is not put to it.
            int32_t holds = 0;
            if (kform_roundnessVerify(input.points.data(), count, &r, &holds) < 0 || holds != 1) {
                return "the certificate does not hold";
            }
        }
        return "";
    }

    // The input, the count and the status are unnamed because one rule serves every failure: the
    // record must equal its earlier state or the constructed one.
    static std::string checkFailure(const FitInput&, int32_t, kStatus, const Result& before, const Result& after) {
        return untouchedOrDefaults<Result, kform_roundnessResult_construct, snapshot>(before, after);
    }
};

// ---- straightness ---------------------------------------------------------

struct StraightnessRules {
    using Result = kform_straightnessResult;
    static constexpr const char* kName = "straightness";
    static constexpr auto construct = kform_straightnessResult_construct;
    static constexpr auto constructCopy = kform_straightnessResult_constructCopy;
    static constexpr auto assign = kform_straightnessResult_assign;
    static constexpr auto reset = kform_straightnessResult_reset;
    static constexpr auto destruct = kform_straightnessResult_destruct;

    static kform_straightnessParams params(const FitParams& p) {
        kform_straightnessParams out;
        kform_straightnessParams_init(&out);
        out.reference = p.mode;
        return out;
    }

    static kStatus prime(Result* r) {
        r->reference = kform_mzli;
        r->angle = 0.5;
        r->strt = 42.0;
        r->contactCount = 2;
        r->contacts[0] = 7;
        r->contacts[1] = 8;
        r->contactSides[0] = kform_sideOuter;
        r->contactSides[1] = kform_sideInner;
        // The direction (0.6, 0.8) has unit length, as 0.36 + 0.64 = 1. Unlike the roundness
        // version, this one can fail, so the status of the line's initialiser is passed on.
        return kmath_shapeFLine_initCosSinDistance(&r->line, 0.6, 0.8, 3.0);
    }

    // The order of the fields does not matter as long as every snapshot uses the same one; what
    // matters is that checkFailure sees each field of the record.
    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.reference);
        append(out, r.line);
        append(out, r.angle);
        append(out, r.offset);
        append(out, r.strt);
        append(out, r.strp);
        append(out, r.strv);
        append(out, r.strq);
        append(out, r.contactCount);
        append(out, r.contacts);
        append(out, r.contactSides);
        append(out, r.uAngle);
        append(out, r.uOffset);
        append(out, r.covariance);
        append(out, r.pointCount);
        return out;
    }

    static std::string nonFiniteOutput(const Result& r) {
        std::string problem =
            nonFinite({{"line.distance", r.line.distance}, {"angle", r.angle}, {"offset", r.offset}, {"strt", r.strt},
                       {"strp", r.strp}, {"strv", r.strv}, {"strq", r.strq}, {"uAngle", r.uAngle},
                       {"uOffset", r.uOffset}});
        // Four entries here against nine for roundness; the bound has to follow the size of the
        // record's covariance array.
        for (int k = 0; k < 4 && problem.empty(); ++k) {
            problem = nonFinite({{"a covariance entry", r.covariance[k]}});
        }
        return problem;
    }

    static std::string checkSuccess(const FitInput& input, int32_t count, const Result& r) {
        if (r.reference != input.params.mode) {
            return "the result names another reference";
        }
        // A least-squares line must report no contacts; the other reference may report up to
        // three.
        const std::string contacts = checkContacts(count, r.contacts, r.contactSides, r.contactCount,
                                                   r.reference == kform_lsli ? 0 : 3, count);
        if (!contacts.empty()) {
            return contacts;
        }
        // No straightness entry in the table takes weights, so the certificate is checked for
        // every success, without the exception made for roundness.
        int32_t holds = 0;
        if (kform_straightnessVerify(input.points.data(), count, &r, &holds) < 0 || holds != 1) {
            return "the certificate does not hold";
        }
        return "";
    }

    static std::string checkFailure(const FitInput&, int32_t, kStatus, const Result& before, const Result& after) {
        return untouchedOrDefaults<Result, kform_straightnessResult_construct, snapshot>(before, after);
    }
};

// The table below stores the addresses of these two objects, and both roundness entries share the
// first.
const Family kRoundness = makeFamily<RoundnessRules>();
const Family kStraightness = makeFamily<StraightnessRules>();

int32_t arrayLength(const FitInput& input, std::size_t length) {
    auto count = static_cast<int32_t>(length);
    if (input.arrayCount) {
        // Taking the smaller value means arrayCount can shorten the input but never make the fit
        // read past the vectors. With 24 points, 100 gives 24, 10 gives 10 and -1 stays -1.
        count = std::min(count, *input.arrayCount);
    }
    return count;
}

// In each row the first lambda runs the fit with the raw count, which may be negative, and the
// second gives the same count raised to at least 0. The result arrives as void*, so the type it is
// cast to must be the Result of the family named in that row.
const FitEntry kFormEntries[] = {
    {"kform_roundnessFit", &kRoundness,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kform_roundnessParams params = RoundnessRules::params(input.params);
         return kform_roundnessFit(input.points.data(), arrayLength(input, input.points.size()), &params,
                                   static_cast<kform_roundnessResult*>(r));
     },
     [](const FitInput& input) { return std::max(arrayLength(input, input.points.size()), 0); }, false, false,
     false, kFormMaxPoints},
    {"kform_roundnessFitWeighted", &kRoundness,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kform_roundnessParams params = RoundnessRules::params(input.params);
         // The shorter of the two vectors sets the length, so neither array is read past its end:
         // 24 points with 10 weights give 10.
         const int32_t count = arrayLength(input, std::min(input.points.size(), input.weights.size()));
         return kform_roundnessFitWeighted(input.points.data(), input.weights.data(), count, &params,
                                           static_cast<kform_roundnessResult*>(r));
     },
     [](const FitInput& input) {
         // This must repeat the count passed to the fit above, or the checks would work with a
         // different number of points than the fit did.
         return std::max(arrayLength(input, std::min(input.points.size(), input.weights.size())), 0);
     },
     false, false, true, kFormMaxPoints},
    {"kform_straightnessFit", &kStraightness,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kform_straightnessParams params = StraightnessRules::params(input.params);
         return kform_straightnessFit(input.points.data(), arrayLength(input, input.points.size()), &params,
                                      static_cast<kform_straightnessResult*>(r));
     },
     [](const FitInput& input) { return std::max(arrayLength(input, input.points.size()), 0); }, false, false,
     false, kFormMaxPoints},
};

}  // namespace

const Family* roundnessFamily() {
    return &kRoundness;
}

const Family* straightnessFamily() {
    return &kStraightness;
}

// The span refers to the static table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const FitEntry> formFitEntries() {
    return kFormEntries;
}

}  // namespace korfit_hardening
