// korfit roundness: the roundness of a profile against the least-squares,
// minimum-zone, maximum inscribed and minimum circumscribed circles
// (kform_roundnessFit, kform_roundnessFitWeighted), with the figures, the
// contacts and their certificate.
#include <cmath>
#include <limits>
#include <vector>

#include <korform/korform.h>

#include "family.h"
#include "form_report.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// Each entry holds the option word, the name for people and the library's selector. The first
// entry is also the default of the constructor, so moving it changes what runs without
// --reference.
constexpr FormReference kReferences[] = {
    {"ls", "least-squares circle", kform_lsci},
    {"mz", "minimum-zone circles", kform_mzci},
    {"mi", "maximum inscribed circle", kform_mici},
    {"mc", "minimum circumscribed circle", kform_mcci},
};

constexpr OptionSpec kOptions[] = {
    {"--reference", "R",
     "ls (least-squares circle, the default), mz (minimum zone), mi (maximum inscribed), mc (minimum "
     "circumscribed) or all"},
    {"--weights", "", "read a weight per record from an extra last column w, for --reference ls (default: all "
                      "weights 1)"},
};

// The picture's style of each reference's circles.
std::string_view styleOf(std::int32_t selector) {
    // The default covers kform_lsci and any selector without its own case, so a new reference
    // would be drawn in the least-squares style until it gets one.
    switch (selector) {
        case kform_mzci: return "reference-mz";
        case kform_mici: return "reference-mi";
        case kform_mcci: return "reference-mc";
        default: return "reference-ls";
    }
}

// fit() evaluates the chosen references in turn and appends one result for each, so results_[k]
// belongs to references_[k]. After a failure results_ ends with the failed one and certified_ is
// one shorter, which the methods that index them together must respect.
class RoundnessFamily final : public Family {
public:
    RoundnessFamily() : references_{kReferences[0]} {}
    ~RoundnessFamily() override {
        // Covers a failed result too, since fit() puts each one into the vector before evaluating
        // it.
        for (auto& result : results_) {
            kform_roundnessResult_destruct(&result);
        }
    }

    std::string_view name() const override { return "roundness"; }
    std::string_view summary() const override {
        return "roundness of a profile: least-squares, minimum-zone, inscribed or circumscribed reference";
    }
    std::string_view description() const override {
        return "Evaluates the roundness of a profile (one revolution of a roundness instrument, a bore\n"
               "probed on a coordinate machine) against a reference circle: the least-squares circle, the\n"
               "minimum-zone circles (two concentric circles of least separation holding every point),\n"
               "the maximum inscribed or the minimum circumscribed circle, or all four. Reports RONt (peak\n"
               "to valley), RONp, RONv, RONq, the contact points and their certificate of optimality.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--reference") {
            return readReferences(value, kReferences, references_);
        }
        // Everything other than --reference counts as --weights, so a further option needs its own
        // branch above.
        weighted_ = true;  // --weights
        return std::nullopt;
    }
    // The two options can come in either order, so their combination can only be judged once all
    // are read. Both a list of several references and a single one other than ls are refused with
    // --weights.
    std::optional<std::string> checkOptions() const override {
        if (weighted_ && (references_.size() != 1 || references_[0].selector != kform_lsci)) {
            return "--weights takes --reference ls only (the other references hold every point)";
        }
        return std::nullopt;
    }

    Columns columns() const override {
        Columns columns{{"x", "y"}, false};
        if (weighted_) {
            columns.names.emplace_back("w");
        }
        return columns;
    }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        // The library takes the count as a 32-bit integer. Refusing the next point once 2147483647
        // are held keeps the narrowing cast in fit() exact.
        if (points_.size() == std::numeric_limits<std::int32_t>::max()) {
            return RecordProblem{0, 1, "more points than the evaluation takes (2147483647)"};
        }
        points_.push({v[0], v[1]});
        if (weighted_) {
            // The weight is the third column, after x and y, as columns() lays it out.
            weights_.push(v[2]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    // Every reference asked for; the first failure ends the evaluation.
    kStatus fit() override {
        const auto count = static_cast<std::int32_t>(points_.size());
        // The pointer stays valid for the whole loop because no point is added during it.
        const kmath_vect* points = points_.values().data();
        for (const auto& reference : references_) {
            kform_roundnessParams params{};
            kform_roundnessParams_init(&params);
            params.reference = reference.selector;
            // The result is in the vector before it is constructed and filled, so the destructor
            // releases it on every path. The reference holds only until the next emplace_back,
            // which may move the elements.
            kform_roundnessResult& result = results_.emplace_back();
            kform_roundnessResult_construct(&result);
            const kStatus status =
                weighted_ ? kform_roundnessFitWeighted(points, weights_.values().data(), count, &params, &result)
                          : kform_roundnessFit(points, count, &params, &result);
            // Only a negative status is a failure. The failed result stays in results_ for json(),
            // without an entry in certified_; a positive status counts as success and is not
            // passed on, as the function then returns 0.
            if (status < 0) {
                return status;
            }
            // Starts at 0, so the certificate counts as held only if the check sets it. The check
            // runs for each reference, although the text report shows its outcome only for those
            // other than least squares.
            std::int32_t holds = 0;
            kform_roundnessVerify(points, count, &result, &holds);
            certified_.push_back(holds != 0);
        }
        return 0;
    }
    // This family has no threshold option, so nothing beyond the status of fit() decides about
    // acceptance.
    bool accepted() const override { return true; }

    // Radial deviations from the first reference, with every evaluated
    // reference's circles drawn among them.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::Polar;
        out.what = "radial from the " + std::string(references_[0].name) + ", positive outside";
        out.across = "angle about the center";
        out.baseStyle = std::string(styleOf(references_[0].selector));
        // Without a result there is no center to measure from; only the labels and the layout are
        // returned.
        if (results_.empty()) {
            return out;
        }
        const kform_roundnessResult& first = results_[0];
        out.reference = first.radius;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            if (weighted_ && !(weights_[i] > 0.0)) {
                continue;  // a point of weight 0 takes no part
            }
            const double dx = points_[i].x - first.center.x, dy = points_[i].y - first.center.y;
            // For the center (0, 0) and radius 9.5, the point (6, 8) lies at distance 10 and gives
            // the deviation 0.5, outside the circle, at atan2(8, 6), about 0.927 radians. The
            // angles run from -pi to pi.
            out.values.push_back({i, std::atan2(dy, dx), std::hypot(dx, dy) - first.radius});
        }
        for (const auto& result : results_) {
            const std::string style(styleOf(result.reference));
            // The offset of this center from the first one. All circles are described relative to
            // the first reference, since the plot has a single center and a single zero circle.
            const double a = result.center.x - first.center.x, b = result.center.y - first.center.y;
            // The minimum zone adds two circles even when it is the first reference, because its
            // own radius lies between them. With radius 10, inner 9.9 and outer 10.1, the entries
            // are -0.1 and 0.1.
            if (result.reference == kform_mzci) {
                out.references.push_back({style, result.innerRadius - first.radius, a, b});
                out.references.push_back({style, result.outerRadius - first.radius, a, b});
            } else if (&result != &first) {
                out.references.push_back({style, result.radius - first.radius, a, b});
            }
            for (std::int32_t k = 0; k < result.contactCount; ++k) {
                // Contacts are indices into points_, collected over all references, so a point
                // that touches several circles appears several times.
                out.contacts.push_back(result.contacts[k]);
            }
        }
        return out;
    }

    // Needs a fit() that returned 0, for only then does certified_ have an entry for each result.
    void report(TextReport& text, const InputInfo& input) const override {
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_roundnessResult& r = results_[k];
            text.row("reference", std::string(references_[k].name) + " (" + std::string(references_[k].word) + ")");
            text.row("center", pointText(r.center.x, r.center.y));
            text.row("radius",
                     number(r.radius) + (r.reference == kform_mzci ? ", the mean of the zone's circles" : ""));
            text.row("inner radius", number(r.innerRadius));
            text.row("outer radius", number(r.outerRadius));
            text.row("RONt", number(r.ront) + ", peak to valley");
            text.row("RONp", number(r.ronp) + ", the deepest peak");
            text.row("RONv", number(r.ronv) + ", the deepest valley");
            text.row("RONq", number(r.ronq) + ", root mean square" + (weighted_ ? " (weighted)" : ""));
            // The least-squares circle has uncertainties but no contacts to show; the other
            // references rest on contact points, so they get those and the certificate instead.
            if (r.reference == kform_lsci) {
                text.row("u(center)", pointText(r.uCenterX, r.uCenterY) + ", standard uncertainty");
                text.row("u(radius)", number(r.uRadius));
            } else {
                text.row("contacts", contactsText({r.contacts, static_cast<std::size_t>(r.contactCount)},
                                                  {r.contactSides, static_cast<std::size_t>(r.contactCount)},
                                                  "outer", "inner", input));
                text.row("certificate", certified_[k] ? "holds" : "does not hold");
            }
            text.row("points", std::to_string(r.pointCount) + " evaluated, " + std::to_string(r.iterations) +
                                   " iterations");
        }
    }

    // Also usable after a failed fit, which is why the references asked for and the results are
    // separate arrays: the second may be shorter than the first.
    void json(JsonWriter& json, bool, const InputInfo& input) const override {
        json.beginObject("params");
        json.beginArray("references");
        for (const auto& reference : references_) {
            json.beginObject().value("reference", reference.selector).value("name", reference.word).endObject();
        }
        json.endArray().value("weighted", weighted_).endObject();
        json.beginArray("results");
        // After a failure the last record is the failed one, as the library left it.
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_roundnessResult& r = results_[k];
            json.beginObject()
                .value("reference", r.reference)
                .value("referenceName", references_[k].word)
                .point("center", r.center)
                .value("radius", r.radius)
                .value("innerRadius", r.innerRadius)
                .value("outerRadius", r.outerRadius)
                .value("ront", r.ront)
                .value("ronp", r.ronp)
                .value("ronv", r.ronv)
                .value("ronq", r.ronq);
            // jsonContacts writes into the object that is still open, so the chain of calls stops
            // here and goes on below with the same writer.
            jsonContacts(json, {r.contacts, static_cast<std::size_t>(r.contactCount)},
                         {r.contactSides, static_cast<std::size_t>(r.contactCount)}, "outer", "inner", input);
            json.value("uCenterX", r.uCenterX).value("uCenterY", r.uCenterY).value("uRadius", r.uRadius);
            json.beginArray("covariance");
            for (const double c : r.covariance) {
                // Written through value() with an empty key, because element() takes integers only
                // and would cut off the fractions.
                json.value({}, c);
            }
            // The size test comes first so that a failed result reads as not certified. If the
            // second of three references fails, results_ has 2 entries and certified_ has 1, and k
            // = 1 gives false without touching certified_[1].
            json.endArray()
                .value("pointCount", r.pointCount)
                .value("iterations", r.iterations)
                .value("certified", k < certified_.size() && certified_[k])
                .endObject();
        }
        json.endArray();
    }

    // The points and the legend line come before the test of `succeeded`, so a failed evaluation
    // still shows the profile. Circles and contacts are added only when every reference has a
    // complete result.
    void draw(Picture& picture, bool succeeded) const override {
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; });
        picture.addKey("point", "measured point");
        picture.addLegend("roundness, " +
                          std::string(references_.size() == 1 ? references_[0].name : "all references"));
        if (!succeeded) {
            return;
        }
        for (std::size_t k = 0; k < results_.size(); ++k) {
            const kform_roundnessResult& r = results_[k];
            const std::string style(styleOf(r.reference));
            // The zone is shown by its two bounding circles; its mean radius appears in the legend
            // only. Both share one style and therefore one key.
            if (r.reference == kform_mzci) {
                picture.addCircle(style, r.center, r.innerRadius);
                picture.addCircle(style, r.center, r.outerRadius);
            } else {
                picture.addCircle(style, r.center, r.radius);
            }
            picture.addKey(style, std::string(references_[k].name));
            picture.addLegend(std::string(references_[k].word) + ": center " + pointText(r.center.x, r.center.y) +
                              ", radius " + number(r.radius) + ", RONt " + number(r.ront) + ", RONp " +
                              number(r.ronp) + ", RONv " + number(r.ronv) + ", RONq " + number(r.ronq));
        }
        // Turns the contact indices of all results into coordinates, as addPoints wants a
        // consecutive set. Points shared by several references are repeated, which only draws the
        // same marker again.
        std::vector<kmath_vect> contacts;
        for (const auto& r : results_) {
            for (std::int32_t k = 0; k < r.contactCount; ++k) {
                contacts.push_back(points_[r.contacts[k]]);
            }
        }
        if (!contacts.empty()) {
            picture.addPoints("contact", static_cast<std::int64_t>(contacts.size()),
                              [&contacts](std::int64_t i) { return contacts[static_cast<std::size_t>(i)]; });
            picture.addKey("contact", "contact point");
        }
    }

private:
    std::vector<FormReference> references_;
    bool weighted_ = false;
    PointVector points_;
    WeightVector weights_;
    // Owns what the library allocated for each evaluation. Entries must not be dropped or
    // overwritten without kform_roundnessResult_destruct.
    std::vector<kform_roundnessResult> results_;
    std::vector<bool> certified_;
};

}  // namespace

std::unique_ptr<Family> makeRoundnessFamily() { return std::make_unique<RoundnessFamily>(); }

}  // namespace korfit_cli
