// korfit parabola: the parabola of any orientation through points
// (kmath_parabolaFitVector, kmath_parabolaFitWeightedVector).
#include <algorithm>
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// Only --iterations is compared by name in setOption; anything else there switches weights on, so
// a further entry needs a branch of its own.
constexpr OptionSpec kOptions[] = {
    {"--iterations", "N", "passes of the axis-angle search per starting angle, at least 1; the search stops "
                          "earlier once its step is below 1e-7 (default 1000: to convergence)"},
    kWeightsOption,
};

// Points on the drawn curve.
constexpr int kCurveSamples = 200;
// Passes of the angle search the program asks for: enough to converge on
// any input (the search ends once its step falls below 1e-7).
constexpr std::int32_t kDefaultIterations = 1000;

// Gathers points, and weights when asked, runs the matching library fit, and presents the curve
// through a rigid pose and one coefficient. fit() brings the result into the form with a
// coefficient of 0 or more, and the output methods read that stored form instead of turning it
// themselves. --weights must be known before columns() is asked and before the first add(), as
// both depend on weighted_.
class ParabolaFamily final : public Family {
public:
    ParabolaFamily() {
        kmath_parabolaFitParams_init(&params_);
        // Has to follow the init call, which would otherwise overwrite it.
        params_.iterations = kDefaultIterations;
        if (kmath_parabolaFitResult_construct(&result_) < 0) {
            throw std::bad_alloc();
        }
    }
    ~ParabolaFamily() override { kmath_parabolaFitResult_destruct(&result_); }

    std::string_view name() const override { return "parabola"; }
    std::string_view summary() const override { return "parabola of any orientation"; }
    std::string_view description() const override {
        return "Fits the parabola of any orientation nearest to the points. In its own frame the parabola\n"
               "is y = a*x^2 with the vertex at the origin; the pose maps that frame into the input's. The\n"
               "rms is measured along the axis. The coefficient is reported 0 or more, the pose turned by\n"
               "180 deg where the fit gave it negative (the same curve). The fit has no threshold: accepted\n"
               "says it finished.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--iterations") {
            if (auto problem = readInt32(option, value, params_.iterations)) {
                return problem;
            }
            // readInt32 checks only that the text is a 32-bit number, so 0 and negative counts are
            // refused here. The refused number is already in params_ by then, which makes the
            // returned message the only sign that it must not be used.
            if (params_.iterations < 1) {
                return "--iterations expects 1 or more, not " + quoteText(value);
            }
            return std::nullopt;
        }
        // Set after some records were added, this would leave weights_ shorter than points_ and
        // pair weights with the wrong points.
        weighted_ = true;  // --weights
        return std::nullopt;
    }

    Columns columns() const override {
        Columns columns{{"x", "y"}, false};
        if (weighted_) {
            // The weight comes last so that x and y keep their places; add() reads it as v[2].
            columns.names.emplace_back("w");
        }
        return columns;
    }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        points_.push({v[0], v[1]});
        if (weighted_) {
            weights_.push(v[2]);
        }
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    kStatus fit() override {
        const kStatus status = weighted_
                                   ? kmath_parabolaFitWeightedVector(points_.get(), weights_.get(), &params_, &result_)
                                   : kmath_parabolaFitVector(points_.get(), &params_, &result_);
        // Applied only after a successful fit. With a = -2 and a pose of 30 deg, the result
        // becomes a = 2 at -150 deg: the own-frame point (1, -2) is now (-1, 2) and maps to the
        // same place. The translation stays, because the vertex is the own frame's origin and a
        // turn about it does not move it.
        if (status >= 0 && result_.parabola.coefficient < 0) {
            // y = a x^2 with a < 0 is y' = -a x'^2 in the frame turned by 180 deg.
            kmath_xformRigid& pose = result_.parabola.pose;
            pose.cosine = -pose.cosine;
            pose.sine = -pose.sine;
            // The pose stores its angle beside the cosine and sine, so it must change with them.
            // Taking it from atan2 also keeps it within -pi to pi, which adding pi would not.
            pose.angle = std::atan2(pose.sine, pose.cosine);
            result_.parabola.coefficient = -result_.parabola.coefficient;
        }
        return status;
    }
    bool accepted() const override { return result_.accepted != 0; }

    // Deviations along the axis in the parabola's own frame (positive on
    // the side it opens to), by their own-frame x.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::Along;
        out.what = "along the axis, positive inside the curve";
        out.across = "x in the parabola's own frame";
        kmath_xformRigid inverse{};
        // The pose maps own frame to input, so its inverse is needed to bring measured points to
        // where the curve is simply y = a x^2.
        kmath_xformRigid_getInverse(&result_.parabola.pose, &inverse);
        const double a = result_.parabola.coefficient;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            kmath_vect own{};
            kmath_xformRigid_mapPoint(&inverse, &points_[i], &own);
            // The difference is taken parallel to the axis, not perpendicular to the curve. With a
            // = 1, a point at (2, 5) in the own frame deviates by 5 - 4 = 1. This fit leaves no
            // points out, so every point gets an entry.
            out.values.push_back({i, own.x, own.y - a * own.x * own.x});
        }
        return out;
    }

    void report(TextReport& text, const InputInfo&) const override {
        const Frame f = frame();
        const double a = result_.parabola.coefficient;
        text.row("vertex", pointText(f.vertex.x, f.vertex.y));
        text.row("axis", pointText(f.axis.x, f.axis.y) + ", " + number(degrees(std::atan2(f.axis.y, f.axis.x))) +
                             " deg, the direction it opens to");
        text.row("coefficient", number(a) + " (y = a x^2 in its own frame)");
        text.row("focal length", number(focalLength()));
        text.row("rms", number(result_.rms) + (weighted_ ? " (weighted)" : "") + ", along the axis");
        text.row("accepted", result_.accepted ? "yes" : "no");
    }

    void json(JsonWriter& json, bool succeeded, const InputInfo&) const override {
        json.beginObject("params").value("iterations", params_.iterations).value("weighted", weighted_).endObject();
        const kmath_xformRigid& pose = result_.parabola.pose;
        json.beginObject("result").value("accepted", result_.accepted != 0);
        json.beginObject("parabola");
        json.beginObject("pose")
            .value("angle", pose.angle)
            .value("cosine", pose.cosine)
            .value("sine", pose.sine)
            .point("translation", pose.translation)
            .endObject();
        json.value("coefficient", result_.parabola.coefficient).endObject();
        json.value("rms", result_.rms).endObject();
        if (succeeded) {
            // Written only for a finished fit, while "params" and "result" appear either way. The
            // axis is the own frame's y axis, so a pose angle of 0 gives an axisAngleDegrees of
            // 90; the pose angle itself is in radians.
            const Frame f = frame();
            json.beginObject("derived")
                .point("vertex", f.vertex)
                .point("axis", f.axis)
                .value("axisAngleDegrees", degrees(std::atan2(f.axis.y, f.axis.x)))
                .value("focalLength", focalLength())
                .endObject();
        }
    }

    void draw(Picture& picture, bool succeeded) const override {
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; });
        picture.addKey("point", "measured point");
        picture.addLegend("parabola fit");
        if (!succeeded) {
            return;
        }
        picture.addKey("fit", "the fitted parabola");
        // Sample the curve over the own-frame x range the points cover, a
        // little beyond.
        kmath_xformRigid inverse{};
        kmath_xformRigid_getInverse(&result_.parabola.pose, &inverse);
        // Starting from opposite infinities lets the first point set both ends.
        double low = INFINITY, high = -INFINITY;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            kmath_vect own{};
            kmath_xformRigid_mapPoint(&inverse, &points_[i], &own);
            low = std::min(low, own.x);
            high = std::max(high, own.x);
        }
        // Five percent at each end: points covering 0 to 10 are drawn from -0.5 to 10.5. When all
        // points share one own-frame x, the margin is 0 and the samples coincide.
        const double margin = 0.05 * (high - low);
        std::vector<kmath_vect> curve;
        // Both ends are included, which makes kCurveSamples + 1 points joined by kCurveSamples
        // segments.
        for (int k = 0; k <= kCurveSamples; ++k) {
            // The width is multiplied by k before the division, so the arithmetic stays in double;
            // k / kCurveSamples on its own would be integer division and give 0 until the last
            // sample.
            const double u = (low - margin) + (high - low + 2 * margin) * k / kCurveSamples;
            const kmath_vect own{u, result_.parabola.coefficient * u * u};
            kmath_vect p{};
            kmath_xformRigid_mapPoint(&result_.parabola.pose, &own, &p);
            curve.push_back(p);
        }
        picture.addPolyline("fit", std::move(curve), false);
        const Frame f = frame();
        picture.addLegend("vertex " + pointText(f.vertex.x, f.vertex.y) + ", opens towards " +
                          number(degrees(std::atan2(f.axis.y, f.axis.x))) + " deg, a " +
                          number(result_.parabola.coefficient));
        picture.addLegend("rms " + number(result_.rms) + " along the axis, " + std::to_string(points_.size()) +
                          " points");
    }

private:
    double focalLength() const {
        const double a = result_.parabola.coefficient;
        // For y = a x^2 the focus lies 1 / (4a) from the vertex, so a = 0.25 gives 1. A
        // coefficient of 0 is a straight line, whose focus is infinitely far away.
        return a != 0.0 ? 1.0 / (4.0 * std::abs(a)) : INFINITY;
    }

    struct Frame {
        kmath_vect vertex;
        kmath_vect axis;  // unit direction the parabola opens towards
    };
    // The vertex is the pose's image of the origin; the own frame's y axis,
    // turned by the pose and flipped for a negative coefficient, is the
    // direction the parabola opens towards.
    Frame frame() const {
        const kmath_vect origin{0.0, 0.0};
        const kmath_vect up{0.0, 1.0};
        kmath_vect vertex{}, tip{};
        kmath_xformRigid_mapPoint(&result_.parabola.pose, &origin, &vertex);
        kmath_xformRigid_mapPoint(&result_.parabola.pose, &up, &tip);
        // fit() has already turned a negative coefficient, so after a success this is 1.
        const double sign = result_.parabola.coefficient < 0 ? -1.0 : 1.0;
        // Subtracting the mapped origin removes the translation and leaves only the turned unit
        // vector. A pose turned by 90 deg gives the axis (-1, 0).
        return {vertex, {sign * (tip.x - vertex.x), sign * (tip.y - vertex.y)}};
    }

    kmath_parabolaFitParams params_{};
    kmath_parabolaFitResult result_{};
    bool weighted_ = false;
    PointVector points_;
    // Filled only with --weights; entry i then belongs to point i, because add() pushes both
    // together.
    WeightVector weights_;
};

}  // namespace

std::unique_ptr<Family> makeParabolaFamily() { return std::make_unique<ParabolaFamily>(); }

}  // namespace korfit_cli
