// The form entries' paths for the allocation-failure loops and the
// concurrency test: every reference and every failure row.
#include <cmath>
#include <limits>
#include <string>

#include "form_families.h"
#include "korform/korform.h"

namespace korfit_hardening {

namespace {

// 24 points of a three-lobed profile of radius 5 far from the origin.
std::vector<kmath_vect> lobedProfile(double arc = 2.0 * 3.14159265358979323846) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 24; ++i) {
        // Dividing by 24 keeps the last point one step short of arc, so a full turn does not
        // repeat its first point. With arc 2.0 the angles end at 23/12, about 1.92 rad, which is
        // less than half a turn.
        const double a = arc * i / 24.0;
        // The last term is a repeatable jitter of at most 0.01, so r stays between 4.97 and 5.03;
        // i = 2 gives 14 % 5 - 2 = 2 and adds 0.01.
        const double r = 5.0 + 0.02 * std::cos(3.0 * a) + 0.005 * ((i * 7) % 5 - 2);
        points.push_back({1e3 + r * std::cos(a), -2e3 + r * std::sin(a)});
    }
    return points;
}

std::vector<kmath_vect> straightProfile() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 24; ++i) {
        // The points follow a slope of -0.5 and leave it by at most 0.03 in y: i = 1 gives 11 % 7
        // - 3 = 1, so y = 2.0 - 0.25 + 0.01 = 1.76.
        points.push_back({0.5 * i, 2.0 - 0.25 * i + 0.01 * ((i * 11) % 7 - 3)});
    }
    return points;
}

struct FormPath {
    const char* name;
    int32_t reference;
    std::vector<kmath_vect> points;
    std::vector<double> weights = {};
    // Unset, the count comes from the vector lengths; a value can only lower it, even below zero.
    std::optional<int32_t> arrayCount = std::nullopt;
};

void addPaths(std::vector<FitCase>& cases, const char* entryName, const std::vector<FormPath>& paths) {
    const FitEntry* entry = findFitEntry(entryName);
    for (const FormPath& path : paths) {
        FitInput input;
        // The entry's own lambda later copies mode into the library's reference field, so an
        // invalid selector travels the same way as a valid one.
        input.params.mode = path.reference;
        input.points = path.points;
        input.weights = path.weights;
        input.arrayCount = path.arrayCount;
        cases.push_back({std::string(entryName) + "_" + path.name, entry, input});
    }
}

}  // namespace

std::vector<FitCase> formFitCases() {
    const std::vector<kmath_vect> round = lobedProfile();
    const std::vector<kmath_vect> coincident(5, kmath_vect{2.0, 3.0});
    const std::vector<kmath_vect> collinear = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {5.0, 5.0}};
    std::vector<kmath_vect> withNaN = round;
    // One NaN coordinate in a copy; round itself stays finite for the other rows.
    withNaN[5].y = std::numeric_limits<double>::quiet_NaN();
    std::vector<FitCase> cases;
    // Points 0, 8 and 16 lie a third of a turn apart, so the three-point rows still surround their
    // centre. The count of -1 reaches the fit unchanged, because arrayLength takes the smaller of
    // 24 and -1.
    addPaths(cases, "kform_roundnessFit",
             {
                 {"lsci", kform_lsci, round},
                 {"mzci", kform_mzci, round},
                 {"mici", kform_mici, round},
                 {"mcci", kform_mcci, round},
                 {"mcciCollinear", kform_mcci, collinear},
                 {"lsciThreePoints", kform_lsci, {round[0], round[8], round[16]}},
                 {"mzciThreePoints", kform_mzci, {round[0], round[8], round[16]}},
                 {"coincident", kform_mzci, coincident},
                 {"collinear", kform_mici, collinear},
                 {"notSurrounding", kform_mici, lobedProfile(2.0)},
                 {"nonFinite", kform_mcci, withNaN},
                 {"badReference", 7, round},
                 {"negativeCount", kform_mcci, round, {}, -1},
             });
    std::vector<double> weights(round.size(), 1.0);
    for (size_t i = 0; i < weights.size(); ++i) {
        // The weights repeat 0.5, 0.75, 1.0, 1.25, so all are positive and they are not uniform.
        weights[i] = 0.5 + 0.25 * static_cast<double>(i % 4);
    }
    std::vector<double> someZero = weights;
    someZero[3] = 0.0;
    std::vector<double> negative = weights;
    negative[2] = -1.0;
    addPaths(cases, "kform_roundnessFitWeighted",
             {
                 {"lsci", kform_lsci, round, weights},
                 {"lsciSomeZero", kform_lsci, round, someZero},
                 {"negativeWeight", kform_lsci, round, negative},
                 {"allZero", kform_lsci, round, std::vector<double>(round.size(), 0.0)},
                 {"mzciWeighted", kform_mzci, round, weights},
             });
    const std::vector<kmath_vect> straight = straightProfile();
    // The two-point rows take points 0 and 9, which are distinct, unlike the coincident row.
    addPaths(cases, "kform_straightnessFit",
             {
                 {"lsli", kform_lsli, straight},
                 {"mzli", kform_mzli, straight},
                 {"lsliTwoPoints", kform_lsli, {straight[0], straight[9]}},
                 {"mzliTwoPoints", kform_mzli, {straight[0], straight[9]}},
                 {"coincident", kform_mzli, coincident},
                 {"nonFinite", kform_lsli, withNaN},
                 {"badReference", 2, straight},
             });
    return cases;
}

}  // namespace korfit_hardening
