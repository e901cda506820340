// korfit ellipse: the ellipse through points, optionally leaving out the
// worst points (kmath_ellipseFit), or from integer points in 1/256 units
// (kmath_ellipseFit32_8).
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// setOption takes any name other than --ignore and --threshold as --fixed-point, so a new entry
// here needs its own branch there.
constexpr OptionSpec kOptions[] = {
    kIgnoreOption,
    kThresholdOption,
    {"--fixed-point", "", "integer x y in 1/256 units, fitted in fixed point, none left out (default: real x y)"},
};

// Points on the drawn ellipse.
constexpr int kCurveSamples = 180;
// The fixed-point entry's unit: 256 counts stand for 1.0.
constexpr double kFixedPointUnit = 256.0;

// Keeps records in one of two containers, chosen by fixedPoint_: real points in points_, integer
// counts in fixed_. The other one stays empty, and size() and pointAt() hide the difference from
// the rest of the class.
class EllipseFamily final : public Family {
public:
    EllipseFamily() {
        kmath_ellipseFitParams_init(&params_);
        // Throwing from the constructor skips the destructor, so result_ is destructed only if its
        // construct succeeded.
        if (kmath_ellipseFitResult_construct(&result_) < 0) {
            throw std::bad_alloc();
        }
    }
    ~EllipseFamily() override { kmath_ellipseFitResult_destruct(&result_); }

    std::string_view name() const override { return "ellipse"; }
    std::string_view summary() const override {
        return "ellipse of any orientation, optionally leaving out the worst points or in fixed point";
    }
    std::string_view description() const override {
        return "Fits the ellipse nearest to the points (direct least squares on the conic). --ignore K\n"
               "tries every set of K points to leave out. --fixed-point reads integer x y in 1/256 units\n"
               "and reports in units. The rms is the root mean square of the radial residuals, measured\n"
               "along the ray from the center.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--ignore") {
            return readIgnore(value, params_.ignoreCount);
        }
        if (option == "--threshold") {
            return readThreshold(value, params_.rmsThreshold);
        }
        // Must happen before the first record is added, because add(), size() and fit() all choose
        // their container by this flag.
        fixedPoint_ = true;  // --fixed-point
        return std::nullopt;
    }

    // The second member follows fixedPoint_, in step with add(), which converts the values to
    // int32 in that mode.
    Columns columns() const override { return {{"x", "y"}, fixedPoint_}; }
    std::optional<RecordProblem> add(std::span<const double> v) override {
        // Both entries take an int32 count.
        if (size() == std::numeric_limits<std::int32_t>::max()) {
            return RecordProblem{0, 1, "more points than the ellipse fit takes (2147483647)"};
        }
        if (fixedPoint_) {
            // The cast drops any fraction and is defined only for values within the int32 range,
            // so v must already hold suitable integers.
            fixed_.push_back({static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1])});
        } else {
            points_.push({v[0], v[1]});
        }
        return std::nullopt;
    }
    // Counts the container in use; add() relies on it for the limit and deviations() for the loop
    // over records.
    std::int64_t size() const override {
        return fixedPoint_ ? static_cast<std::int64_t>(fixed_.size()) : points_.size();
    }

    kStatus fit() override {
        // The narrowing loses nothing, since add() refuses a record once 2147483647 are stored.
        const auto count = static_cast<std::int32_t>(size());
        if (fixedPoint_) {
            // Raw counts are passed on undivided, while deviations() and draw() convert them
            // through pointAt() to compare them with the result.
            return kmath_ellipseFit32_8(fixed_.data(), count, &params_, &result_);
        }
        return kmath_ellipseFit(points_.values().data(), count, &params_, &result_);
    }
    std::span<const std::int32_t> leftOut() const override { return valuesOf(result_.ignoredIndices); }

    std::optional<std::string> checkCount(std::int64_t records) const override {
        // Five is the number of points that determine a general ellipse: two for the center, two
        // for the semi-axes and one for the angle.
        return ignoreProblem(params_.ignoreCount, records, 5, "an ellipse");
    }
    bool accepted() const override { return result_.accepted != 0; }

    // Radial deviations of the kept points (positive outside), measured
    // along the ray from the center as the fit's rms is, by their angle.
    Deviations deviations() const override {
        const Shape s = shape();
        Deviations out;
        out.layout = DeviationLayout::Polar;
        out.what = "radial, positive outside";
        out.across = "angle about the center";
        // The mean semi-axis gives the polar plot one scale: semi-axes 5 and 3 give 4. The
        // deviations themselves are measured against the true curve, not against this mean.
        out.reference = (s.radii[0] + s.radii[1]) / 2;
        // Indexed by record, so skipped points do not shift the numbers stored with the remaining
        // deviations.
        const auto kept = keptMask(size(), leftOut());
        const double c = std::cos(s.angle), sn = std::sin(s.angle);
        for (std::int64_t i = 0; i < size(); ++i) {
            if (!kept[static_cast<std::size_t>(i)]) {
                continue;
            }
            const kmath_vect p = pointAt(i);
            const double dx = p.x - s.center.x, dy = p.y - s.center.y;
            // Rotates the offset by minus the ellipse's angle, so u runs along the first semi-axis
            // and v along the second. The radius formula below holds only in that frame.
            const double u = c * dx + sn * dy, v = -sn * dx + c * dy;
            // Dividing u and v by this gives a unit direction, and the curve's radius that way is
            // 1 / hypot(u / r0, v / r1). With semi-axes 5 and 3, a point at u = 0, v = 4 has
            // distance 4 and curve radius 3, so its deviation is +1. A point exactly at the center
            // has no direction; it gets the smaller semi-axis, which avoids dividing by zero and
            // gives -3 here.
            const double distance = std::hypot(dx, dy);
            // The ellipse's radius in the direction of the point.
            const double onCurve = distance > 0.0
                                       ? 1.0 / std::hypot(u / distance / s.radii[0], v / distance / s.radii[1])
                                       : std::min(s.radii[0], s.radii[1]);
            // The angle comes from the unrotated offset, so positions are in the data's own axes
            // and not relative to the major axis.
            out.values.push_back({i, std::atan2(dy, dx), distance - onCurve});
        }
        return out;
    }

    void report(TextReport& text, const InputInfo& input) const override {
        const Shape s = shape();
        if (fixedPoint_) {
            text.row("fit", "fixed point, 1/256 units in, units out");
        }
        text.row("center", pointText(s.center.x, s.center.y));
        // Relies on shape() delivering the major semi-axis first; json's derived values use the
        // same order.
        text.row("semi-axes", number(s.radii[0]) + " (major), " + number(s.radii[1]) + " (minor)");
        text.row("angle", number(degrees(s.angle)) + " deg, of the major axis");
        text.row("rms", number(result_.rms) + ", radial");
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
        text.row("left out", leftOutText(leftOut(), input));
    }

    void json(JsonWriter& json, bool succeeded, const InputInfo&) const override {
        json.beginObject("params")
            .value("ignoreCount", params_.ignoreCount)
            .value("rmsThreshold", params_.rmsThreshold)
            .value("fixedPoint", fixedPoint_)
            .endObject();
        // The result object shows the ellipse's stored fields as they are, while the derived
        // object below holds what the library's getters return for it.
        const kmath_shapeEllipse& e = result_.ellipse;
        json.beginObject("result").value("accepted", result_.accepted != 0);
        json.beginObject("ellipse")
            .point("center", e.center)
            .beginArray("radii")
            .value({}, e.radii[0])
            .value({}, e.radii[1])
            .endArray();
        // The angle is stored in radians and written a second time in degrees.
        json.value("angle", e.angle)
            .value("angleDegrees", degrees(e.angle))
            .value("cosAngle", e.cosAngle)
            .value("sinAngle", e.sinAngle)
            .transform("xform", e.xform)
            .endObject();
        json.value("rms", result_.rms).indices("ignoredIndices", leftOut()).endObject();
        // The getters are called only for a successful fit; the params and the raw result are
        // written either way.
        if (succeeded) {
            const Shape s = shape();
            json.beginObject("derived")
                .point("center", s.center)
                .value("majorSemiAxis", s.radii[0])
                .value("minorSemiAxis", s.radii[1])
                .value("angleDegrees", degrees(s.angle))
                .endObject();
        }
    }

    void draw(Picture& picture, bool succeeded) const override {
        if (fixedPoint_) {
            // Counts are converted to units first, so the points share a scale with the fitted
            // curve. No left-out indices are passed, since the fixed-point fit leaves none out.
            picture.addPoints("point", size(), [this](std::int64_t i) { return pointAt(i); });
        } else {
            picture.addPoints("point", size(), [this](std::int64_t i) { return points_[i]; }, leftOut());
        }
        picture.addKey("point", "measured point");
        picture.addLegend(fixedPoint_ ? "ellipse fit, fixed point" : "ellipse fit");
        // Without a fit there is no curve to draw, so the picture ends with the points and the
        // legend.
        if (!succeeded) {
            return;
        }
        picture.addKey("fit", "the fitted ellipse");
        // The unit circle mapped by the ellipse's canonical transform.
        kmath_xformLinear xform{};
        // The transform already contains center, semi-axes and angle, so mapping points of the
        // unit circle is enough to trace the ellipse.
        kmath_shapeEllipse_getXform(&result_.ellipse, &xform);
        std::vector<kmath_vect> curve;
        for (int k = 0; k < kCurveSamples; ++k) {
            // Steps of 2 degrees: k = 45 gives pi / 2 and the unit point (0, 1). The last sample,
            // k = 179, is at 358 degrees, so the starting point is not repeated.
            const double t = 2.0 * std::numbers::pi * k / kCurveSamples;
            const kmath_vect unit{std::cos(t), std::sin(t)};
            kmath_vect p{};
            kmath_xformLinear_mapPoint(&xform, &unit, &p);
            curve.push_back(p);
        }
        picture.addPolyline("fit", std::move(curve), true);
        const Shape s = shape();
        picture.addLegend("center " + pointText(s.center.x, s.center.y) + ", semi-axes " + number(s.radii[0]) +
                          " and " + number(s.radii[1]) + ", major axis at " + number(degrees(s.angle)) + " deg");
        picture.addLegend("rms " + number(result_.rms) + ", " + std::to_string(leftOut().size()) + " of " +
                          std::to_string(size()) + " points left out");
    }

private:
    // A record's point in units (fixed-point records divided by 256).
    kmath_vect pointAt(std::int64_t i) const {
        // Dividing by a double keeps the fraction: a count of 640 becomes 2.5. The index must be
        // below size().
        return fixedPoint_ ? kmath_vect{fixed_[static_cast<std::size_t>(i)].x / kFixedPointUnit,
                                        fixed_[static_cast<std::size_t>(i)].y / kFixedPointUnit}
                           : points_[i];
    }

    // Center, semi-axes and angle in radians, gathered so that the report, the picture and the
    // deviations work from the same numbers.
    struct Shape {
        kmath_vect center;
        double radii[2];
        double angle;
    };
    // Reads the ellipse anew through the library's getters on each call, so it reflects the latest
    // fit and needs no cached copy. It is meaningful only after fit() has succeeded.
    Shape shape() const {
        Shape s{};
        kmath_shapeEllipse_getCenter(&result_.ellipse, &s.center);
        kmath_shapeEllipse_getRadii(&result_.ellipse, s.radii);
        kmath_shapeEllipse_getAngle(&result_.ellipse, &s.angle);
        return s;
    }

    kmath_ellipseFitParams params_{};
    // Constructed and destructed together with the object; leftOut() returns a view into its index
    // list.
    kmath_ellipseFitResult result_{};
    bool fixedPoint_ = false;
    PointVector points_;
    // Coordinates as read, in counts of 1/256; use pointAt() wherever units are needed.
    std::vector<kmath_point32_8> fixed_;
};

}  // namespace

std::unique_ptr<Family> makeEllipseFamily() { return std::make_unique<EllipseFamily>(); }

}  // namespace korfit_cli
