// korfit circle: the circle through points, free or fixed radius, point-based
// or algebraic, optionally refined geometrically and leaving out the worst
// points (kmath_circleFitVector, kmath_circleFitWeightedVector).
#include <algorithm>
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// The circle family's algebraicMethod values by name.
struct Method {
    // View into a string literal, so methodName can hand it out without a lifetime concern.
    std::string_view name;
    std::int32_t value;
};
// This table serves both ways: setOption turns a name into the value stored in algebraicMethod,
// and methodName turns that value back into text for reports. Value 0 is special, since
// checkOptions treats everything else as algebraic. A new row also needs its name in the option
// help and in setOption's error text, which are written out by hand.
constexpr Method kMethods[] = {
    {"kasa", 0}, {"pratt", 1}, {"taubin", 2}, {"augmented-taubin", 3}, {"corrected-taubin", 4},
};

// Each entry needs a matching branch in setOption, whose last else takes whatever is left as
// --weights.
constexpr OptionSpec kOptions[] = {
    kIgnoreOption,
    kThresholdOption,
    {"--radius", "R", "hold the radius at R and fit only the center (default: the radius is fitted)"},
    {"--method", "M", "kasa (point-based least squares, the default), pratt, taubin, augmented-taubin or "
                      "corrected-taubin (algebraic constraints)"},
    {"--refine", "", "refine the circle geometrically (Levenberg-Marquardt) after the fit (default: no)"},
    kWeightsOption,
};

// Linear search by value; a number that is not in the table yields "unknown" instead of failing,
// so reports can print whatever params_ holds.
std::string_view methodName(std::int32_t value) {
    for (const auto& method : kMethods) {
        if (method.value == value) {
            return method.name;
        }
    }
    return "unknown";
}


class CircleFamily final : public Family {
public:
    CircleFamily() {
        // Defaults come first, because setOption overwrites only the fields the user names.
        kmath_circleFitParams_init(&params_);
        // A throw here leaves the constructor unfinished, so the destructor does not run and
        // result_ is not destructed after a failed construct.
        if (kmath_circleFitResult_construct(&result_) < 0) {
            throw std::bad_alloc();
        }
    }
    // Releases what the constructor set up in result_; spans from leftOut() must not be used after
    // this.
    ~CircleFamily() override { kmath_circleFitResult_destruct(&result_); }

    std::string_view name() const override { return "circle"; }
    std::string_view summary() const override {
        return "circle: free or fixed radius, point-based or algebraic, optionally leaving out the worst points";
    }
    std::string_view description() const override {
        return "Fits the circle nearest to the points: by least squares on the points (kasa, the default)\n"
               "or by one of the algebraic constraints (--method), optionally refined geometrically\n"
               "(--refine). --radius R holds the radius; --ignore K leaves out the K points that fit worst.\n"
               "The rms is the root mean square of the radial residuals.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    // Returns nothing on success, or the message for the user. Each accepted option only changes
    // params_ or weighted_; combinations are judged later by checkOptions, so the order of options
    // on the command line does not matter.
    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--ignore") {
            return readIgnore(value, params_.ignoreCount);
        }
        if (option == "--threshold") {
            return readThreshold(value, params_.rmsThreshold);
        }
        if (option == "--radius") {
            // Mode 1 holds fixedRadius during the fit; checkOptions, report, json and fitText test
            // for the same value.
            params_.mode = 1;
            if (auto problem = readReal(option, value, params_.fixedRadius)) {
                return problem;
            }
            // Written as a negated comparison so that NaN is refused along with negative values; 0
            // itself passes.
            if (!(params_.fixedRadius >= 0.0)) {
                return "--radius expects a radius of 0 or more, not " + quoteText(value);
            }
            return std::nullopt;
        }
        if (option == "--method") {
            // The match is exact, so "Pratt" is refused while "pratt" stores 1.
            for (const auto& method : kMethods) {
                if (method.name == value) {
                    params_.algebraicMethod = method.value;
                    return std::nullopt;
                }
            }
            return "--method expects kasa, pratt, taubin, augmented-taubin or corrected-taubin, not " +
                   quoteText(value);
        }
        if (option == "--refine") {
            params_.refine = 1;
        } else {
            // Reached for every option not handled above. The flag has to be set before columns()
            // and add() are used, since it decides whether a record has a third value.
            weighted_ = true;  // --weights
        }
        return std::nullopt;
    }

    // Names the values of a record in the order add() reads them: x, y and, with --weights, w.
    Columns columns() const override {
        Columns columns{{"x", "y"}, false};
        if (weighted_) {
            columns.names.emplace_back("w");
        }
        return columns;
    }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        // Points and weights are pushed together, so index i means the same record in both
        // vectors. v must hold one value per name from columns(), as v[2] is read without a check.
        points_.push({v[0], v[1]});
        if (weighted_) {
            weights_.push(v[2]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    // Fills result_, which the const methods below read. The weighted entry gets the weights as a
    // separate vector, matched to the points by index.
    kStatus fit() override {
        return weighted_ ? kmath_circleFitWeightedVector(points_.get(), weights_.get(), &params_, &result_)
                         : kmath_circleFitVector(points_.get(), &params_, &result_);
    }
    std::span<const std::int32_t> leftOut() const override { return valuesOf(result_.ignoredIndices); }

    // The combinations the fit refuses.
    std::optional<std::string> checkOptions() const override {
        // Tests the count and not whether the option was given, so --ignore 0 together with
        // --weights passes.
        if (params_.ignoreCount != 0 && weighted_) {
            return "--ignore and --weights do not go together (the weighted fit keeps every point)";
        }
        // Any nonzero method is algebraic, so --ignore 2 --method taubin is refused, and --refine
        // does not change that.
        if (params_.ignoreCount != 0 && params_.algebraicMethod != 0) {
            return "--ignore needs the point-based fit (--method kasa), not --method " +
                   std::string(methodName(params_.algebraicMethod));
        }
        // --radius 5 alone passes because the default method is 0, and --radius 5 --method pratt
        // passes only once --refine is added.
        if (params_.mode == 1 && params_.algebraicMethod != 0 && !params_.refine) {
            return "--radius with --method " + std::string(methodName(params_.algebraicMethod)) +
                   " needs --refine (the algebraic fits do not hold a radius)";
        }
        return std::nullopt;
    }
    std::optional<std::string> checkCount(std::int64_t records) const override {
        // Three is the number of points that determine a circle; it is passed for a held radius
        // too.
        return ignoreProblem(params_.ignoreCount, records, 3, "a circle");
    }
    bool accepted() const override { return result_.accepted != 0; }

    // Radial deviations of the kept points (positive outside), by their
    // angle about the center.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::Polar;
        out.what = "radial, positive outside";
        out.across = "angle about the center";
        out.reference = result_.radius;
        // One entry per record, false for those the fit left out. Values pushed below keep the
        // original record number, so their indices have gaps where points were skipped.
        const auto kept = keptMask(points_.size(), leftOut());
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            if (kept[static_cast<std::size_t>(i)]) {
                const double dx = points_[i].x - result_.center.x, dy = points_[i].y - result_.center.y;
                // With center (0, 0) and radius 9.5, the point (6, 8) lies at distance 10 and
                // gives +0.5 at an angle of about 0.927 radians; a point inside the circle gives a
                // negative value.
                out.values.push_back({i, std::atan2(dy, dx), std::hypot(dx, dy) - result_.radius});
            }
        }
        return out;
    }

    void report(TextReport& text, const InputInfo& input) const override {
        text.row("fit", fitText());
        text.row("center", pointText(result_.center.x, result_.center.y));
        text.row("radius", number(result_.radius) + (params_.mode == 1 ? " (held)" : ""));
        text.row("diameter", number(2 * result_.radius));
        text.row("rms", number(result_.rms) + (weighted_ ? " (weighted)" : "") + ", radial");
        // Taken from the kept points only, so a larger --ignore can lower it.
        text.row("roundness", number(roundness()) +
                                  ", the largest minus the smallest distance of a kept point from the center");
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
        text.row("left out", leftOutText(leftOut(), input));
    }

    // Params and result are written whatever the outcome, so a reader can see what was asked for
    // after a failed fit; only the derived values depend on success.
    void json(JsonWriter& json, bool succeeded, const InputInfo&) const override {
        json.beginObject("params")
            .value("ignoreCount", params_.ignoreCount)
            .value("rmsThreshold", params_.rmsThreshold)
            .value("mode", params_.mode)
            .value("modeName", params_.mode == 1 ? "fixed radius" : "free radius")
            .value("fixedRadius", params_.fixedRadius)
            .value("algebraicMethod", params_.algebraicMethod)
            .value("algebraicMethodName", methodName(params_.algebraicMethod))
            .value("refine", params_.refine != 0)
            .value("weighted", weighted_)
            .endObject();
        json.beginObject("result")
            .value("accepted", result_.accepted != 0)
            .point("center", result_.center)
            .value("radius", result_.radius)
            .value("rms", result_.rms)
            .indices("ignoredIndices", leftOut())
            .endObject();
        // Diameter and roundness are computed from the fitted center and radius, which mean
        // nothing without a successful fit.
        if (succeeded) {
            json.beginObject("derived")
                .value("diameter", 2 * result_.radius)
                .value("roundness", roundness())
                .endObject();
        }
    }

    void draw(Picture& picture, bool succeeded) const override {
        // Passes all points along with the left-out indices, so the picture can tell the two
        // groups apart.
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; }, leftOut());
        picture.addKey("point", "measured point");
        picture.addLegend("circle fit, " + fitText());
        // After a failed fit the picture still shows the points and the kind of fit, but nothing
        // that reads the center or radius.
        if (!succeeded) {
            return;
        }
        picture.addKey("fit", "the fitted circle");
        picture.addCircle("fit", result_.center, result_.radius);
        picture.addLegend("center " + pointText(result_.center.x, result_.center.y) + ", radius " +
                          number(result_.radius));
        picture.addLegend("rms " + number(result_.rms) + ", roundness " + number(roundness()) + ", " +
                          std::to_string(leftOut().size()) + " of " +
                          std::to_string(points_.size()) + " points left out");
    }

private:
    // Highest minus lowest radial deviation. The radius cancels out: for radius 10 and distances
    // from 9.75 to 10.5 the deviations run from -0.25 to 0.5, giving 0.75. Every call rebuilds the
    // whole deviation list, so its cost grows with the number of points.
    double roundness() const {
        const auto d = deviations();
        // Starting from opposite infinities lets the first value set both ends. With no values
        // they would remain and give minus infinity, hence the separate 0 below.
        double low = INFINITY, high = -INFINITY;
        for (const auto& v : d.values) {
            low = std::min(low, v.value);
            high = std::max(high, v.value);
        }
        return d.values.empty() ? 0.0 : high - low;
    }

    // Shared by the text report and the picture's legend so that both describe the fit alike, for
    // example "pratt, radius held at 5, refined". It shows the requested radius from params_, not
    // the one in result_.
    std::string fitText() const {
        std::string text = std::string(methodName(params_.algebraicMethod));
        text += params_.mode == 1 ? ", radius held at " + number(params_.fixedRadius) : ", radius fitted";
        if (params_.refine) {
            text += ", refined";
        }
        return text;
    }

    kmath_circleFitParams params_{};
    kmath_circleFitResult result_{};
    // Decides the column count, the fit entry and the wording of the reports; weights_ stays empty
    // while it is false.
    bool weighted_ = false;
    PointVector points_;
    WeightVector weights_;
};

}  // namespace

std::unique_ptr<Family> makeCircleFamily() { return std::make_unique<CircleFamily>(); }

}  // namespace korfit_cli
