// korfit circle: the circle through points, free or fixed radius, point-based
// or algebraic, optionally refined geometrically and leaving out the worst
// points (kmath_circleFitVector, kmath_circleFitWeightedVector).
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// The circle family's algebraicMethod values by name.
struct Method {
    std::string_view name;
    std::int32_t value;
};
// Read in both directions: setOption turns a name into the stored number and methodName turns the
// number back. The names are also spelled out in the --method help and in setOption's error text,
// so a new method means editing those too.
constexpr Method kMethods[] = {
    {"kasa", 0}, {"pratt", 1}, {"taubin", 2}, {"augmented-taubin", 3}, {"corrected-taubin", 4},
};

constexpr OptionSpec kOptions[] = {
    kIgnoreOption,
    kThresholdOption,
    {"--radius", "R", "hold the radius at R and fit only the centre (default: the radius is fitted)"},
    {"--method", "M", "kasa (point-based least squares, the default), pratt, taubin, augmented-taubin or "
                      "corrected-taubin (algebraic constraints)"},
    {"--refine", "", "refine the circle geometrically (Levenberg-Marquardt) after the fit (default: no)"},
    kWeightsOption,
};

// The returned view points at string literals, so it stays valid for the whole run. A number
// outside the table gives "unknown" instead of failing, which keeps the report usable.
std::string_view methodName(std::int32_t value) {
    for (const auto& method : kMethods) {
        if (method.value == value) {
            return method.name;
        }
    }
    return "unknown";
}


// Gathers options, then records, then runs one fit and presents its result as text, JSON or a
// picture. Options have to come before the first record, because weighted_ decides how many
// columns are read and whether add stores a weight. After fit, the output methods only read
// params_ and result_, so they can be called in any order.
class CircleFamily final : public Family {
public:
    // The params get the library's defaults before any option overwrites single fields. If
    // constructing the result fails, the throw leaves the constructor early, so ~CircleFamily does
    // not run and the result is not destructed; the point and weight vectors, being complete
    // members, are still cleaned up.
    CircleFamily() {
        kmath_circleFitParams_init(&params_);
        if (kmath_circleFitResult_construct(&result_) < 0) {
            throw std::bad_alloc();
        }
    }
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

    // Returns nothing on success and a message for the user otherwise. Names are compared one by
    // one and the last branch takes whatever is left as --weights, so an option added to kOptions
    // needs its own test ahead of that else.
    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--ignore") {
            return readInt32(option, value, params_.ignoreCount);
        }
        if (option == "--threshold") {
            return readReal(option, value, params_.rmsThreshold);
        }
        if (option == "--radius") {
            // Giving a radius is what switches the fit to a held radius; there is no separate
            // option for the mode. fitText and report test the same mode value 1 to word their
            // output.
            params_.mode = 1;
            return readReal(option, value, params_.fixedRadius);
        }
        if (option == "--method") {
            // An exact, case-sensitive match: "pratt" stores 1, while "Pratt" matches no row and
            // falls through to the error message.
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
            weighted_ = true;  // --weights
        }
        return std::nullopt;
    }

    // The order of names fixes the order of values in add: x, y and, with --weights, w as the
    // third.
    Columns columns() const override {
        Columns columns{{"x", "y"}, false};
        if (weighted_) {
            columns.names.emplace_back("w");
        }
        return columns;
    }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        points_.push({v[0], v[1]});
        // Pushing the weight in the same call as its point keeps both vectors equally long, with
        // weight i belonging to point i. With --weights, the record 3 4 0.5 stores the point (3,
        // 4) and the weight 0.5; without it v has no third value to read.
        if (weighted_) {
            weights_.push(v[2]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    // Both entries fill the same result_, so the output methods need not know which one ran, apart
    // from the "(weighted)" note on the rms.
    kStatus fit() override {
        return weighted_ ? kmath_circleFitWeightedVector(points_.get(), weights_.get(), &params_, &result_)
                         : kmath_circleFitVector(points_.get(), &params_, &result_);
    }
    std::span<const std::int32_t> leftOut() const override { return valuesOf(result_.ignoredIndices); }

    void report(TextReport& text, const InputInfo& input) const override {
        text.row("fit", fitText());
        text.row("centre", pointText(result_.center.x, result_.center.y));
        text.row("radius", number(result_.radius) + (params_.mode == 1 ? " (held)" : ""));
        text.row("diameter", number(2 * result_.radius));
        text.row("rms", number(result_.rms) + (weighted_ ? " (weighted)" : "") + ", radial");
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
        text.row("left out", leftOutText(leftOut(), input));
    }

    void json(JsonWriter& json) const override {
        json.beginObject("params")
            .value("ignoreCount", params_.ignoreCount)
            .value("rmsThreshold", params_.rmsThreshold)
            .value("mode", params_.mode)
            .value("fixedRadius", params_.fixedRadius)
            .value("algebraicMethod", params_.algebraicMethod)
            .value("refine", params_.refine)
            .endObject();
        json.beginObject("result")
            .value("accepted", result_.accepted)
            .point("center", result_.center)
            .value("radius", result_.radius)
            .value("rms", result_.rms)
            .indices("ignoredIndices", leftOut())
            .endObject();
    }

    void draw(Picture& picture, bool succeeded) const override {
        // The points are drawn before the success test, so a failed fit still gives a picture of
        // its input. Everything after the early return depends on fitted values.
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; }, leftOut());
        picture.addLegend("circle fit, " + fitText());
        if (!succeeded) {
            return;
        }
        picture.addCircle("fit", result_.center, result_.radius);
        picture.addLegend("centre " + pointText(result_.center.x, result_.center.y) + ", radius " +
                          number(result_.radius));
        picture.addLegend("rms " + number(result_.rms) + ", " + std::to_string(leftOut().size()) + " of " +
                          std::to_string(points_.size()) + " points left out");
    }

private:
    // Shared by report and draw so both describe the fit alike. With --method pratt --radius 5
    // --refine it yields "pratt, radius held at", the 5 as number prints it, then ", refined". The
    // radius shown is the requested one from params_, not result_.radius.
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
    bool weighted_ = false;
    PointVector points_;
    WeightVector weights_;
};

}  // namespace

std::unique_ptr<Family> makeCircleFamily() { return std::make_unique<CircleFamily>(); }

}  // namespace korfit_cli
