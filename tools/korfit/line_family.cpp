// korfit line: the straight line through points, least squares or minimum
// zone (kmath_lineFitVector).
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

// An empty second entry marks an option that takes no value, as --zone does. setOption compares
// only the first two names and takes anything else for --zone, so an option added here needs its
// own branch there.
constexpr OptionSpec kOptions[] = {
    kIgnoreOption,
    kThresholdOption,
    {"--zone", "", "minimum-zone line: the center of the narrowest band holding the kept points, rms = half "
                   "width (default: least squares)"},
};

// Collects options in params_ and points in points_, lets fit() fill result_, and derives all
// output from those three. Options must be set before fit(), since params_.mode also decides how
// result_.rms is read afterwards: half the band's width in zone mode, a root mean square
// otherwise. The methods that take a succeeded flag hold back everything derived from the line
// when it is false; report and deviations have no such flag and need a finished fit.
class LineFamily final : public Family {
public:
    LineFamily() {
        kmath_lineFitParams_init(&params_);
        // When this throws, the destructor does not run, because the object never finished
        // construction; a result that failed to construct is therefore not destructed.
        if (kmath_lineFitResult_construct(&result_) < 0) {
            throw std::bad_alloc();
        }
    }
    ~LineFamily() override { kmath_lineFitResult_destruct(&result_); }

    std::string_view name() const override { return "line"; }
    std::string_view summary() const override {
        return "straight line: least squares or minimum zone, optionally leaving out the worst points";
    }
    std::string_view description() const override {
        return "Fits the straight line that is nearest to the points: in the least-squares sense (total least\n"
               "squares, perpendicular distances) or, with --zone, the center line of the narrowest band\n"
               "holding them. --ignore K leaves out the K points that fit worst.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    // Values are written straight into params_, and a returned message means the value was
    // refused. Options that are not given keep what kmath_lineFitParams_init stored.
    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--ignore") {
            return readIgnore(value, params_.ignoreCount);
        }
        if (option == "--threshold") {
            return readThreshold(value, params_.rmsThreshold);
        }
        // Reached for every name but the two above, so the caller must pass only names listed in
        // kOptions.
        params_.mode = 1;  // --zone
        return std::nullopt;
    }

    Columns columns() const override { return {{"x", "y"}, false}; }
    // No record is refused or skipped here, so a point's position in points_ equals its record
    // number. The ignored indices, the kept mask and the line lookup in the report rely on that. v
    // must hold the two values that columns() asks for.
    std::optional<RecordProblem> add(std::span<const double> v) override {
        points_.push({v[0], v[1]});
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    kStatus fit() override { return kmath_lineFitVector(points_.get(), &params_, &result_); }
    // A view that owns nothing; the indices stay in result_, so the span must not outlive this
    // object or be kept across another fit().
    std::span<const std::int32_t> leftOut() const override { return valuesOf(result_.ignoredIndices); }

    // A line needs two points: 5 records with --ignore 4 would keep one, and the message then
    // names 3 as the most that may be left out.
    std::optional<std::string> checkCount(std::int64_t records) const override {
        return ignoreProblem(params_.ignoreCount, records, 2, "a line");
    }
    bool accepted() const override { return result_.accepted != 0; }

    // Signed perpendicular distances (positive to the left of the
    // direction, above a line that rises to the right), placed by their
    // position along the line from the reported point.
    Deviations deviations() const override {
        Deviations out;
        out.layout = DeviationLayout::Along;
        out.what = params_.mode == 1 ? "from the zone's center line" : "from the line";
        out.across = "distance along the line from the reported point";
        out.zone = params_.mode == 1 ? result_.rms : 0.0;
        const Pose pose = reportedPose();
        const auto kept = keptMask(points_.size(), leftOut());
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            // Left-out points get no entry, so each value carries its own index i; the position in
            // out.values is not the record number.
            if (kept[static_cast<std::size_t>(i)]) {
                const double dx = points_[i].x - pose.point.x, dy = points_[i].y - pose.point.y;
                // The offset is split into its dot and cross product with the unit direction. For
                // direction (0.6, 0.8) and an offset of (1, 2) the point lies 0.6 + 1.6 = 2.2
                // along the line and 1.2 - 0.8 = 0.4 to its left.
                out.values.push_back({i, dx * pose.along.x + dy * pose.along.y, dy * pose.along.x - dx * pose.along.y});
            }
        }
        return out;
    }

    void report(TextReport& text, const InputInfo& input) const override {
        const Pose pose = reportedPose();
        const auto [c, s] = pose.along;
        text.row("fit", std::string(modeName()));
        text.row("point", pointText(pose.point.x, pose.point.y) +
                              ", the foot of the perpendicular from the kept points' centroid");
        text.row("direction", pointText(c, s) + ", angle " + number(pose.angleDegrees) + " deg");
        // s x - c y = e for the direction (c, s) through the point.
        text.row("equation", term(s, "x", true) + term(-c, "y", false) + " = " + number(offset(pose)));
        // The test is relative and also keeps a zero c out of the divisions below. Solving the
        // equation for y gives slope s / c and intercept -e / c: the 45 deg line through (0, 1)
        // has e = -0.7071 and comes out as y = x + 1.
        if (std::abs(c) > std::abs(s) * 1e-12) {
            text.row("slope form", "y = " + number(s / c) + " x" + term(-offset(pose) / c, "", false));
        } else {
            text.row("slope form", "x = " + number(pose.point.x) + " (vertical)");
        }
        // In this mode rms is the distance from the center line to either edge, so 0.01 means a
        // zone 0.02 wide.
        if (params_.mode == 1) {
            text.row("zone width", number(2 * result_.rms) + ", the straightness of the kept points");
            text.row("half width", number(result_.rms) + " (the fit's rms field)");
        } else {
            text.row("rms", number(result_.rms));
        }
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
        text.row("left out", leftOutText(leftOut(), input));
    }

    void json(JsonWriter& json, bool succeeded, const InputInfo&) const override {
        json.beginObject("params")
            .value("ignoreCount", params_.ignoreCount)
            .value("rmsThreshold", params_.rmsThreshold)
            .value("mode", params_.mode)
            .value("modeName", modeName())
            .endObject();
        json.beginObject("result").value("accepted", result_.accepted != 0);
        // These are the fit's own values, before reportedPose() turns the direction. A cosine and
        // sine of (-0.6, -0.8) here appear as (0.6, 0.8) under "derived".
        json.beginObject("line")
            .value("cosine", direction().x)
            .value("sine", direction().y)
            .value("distance", result_.line.distance)
            .endObject();
        json.value("rms", result_.rms).indices("ignoredIndices", leftOut()).endObject();
        // The "result" object is already closed at this point, so leaving early keeps the nesting
        // balanced.
        if (!succeeded) {
            return;
        }
        const Pose pose = reportedPose();
        json.beginObject("derived")
            .point("point", pose.point)
            .point("direction", pose.along)
            .value("angleDegrees", pose.angleDegrees)
            .beginObject("equation")
            .value("x", pose.along.y)
            .value("y", -pose.along.x)
            .value("constant", offset(pose))
            .endObject();
        if (params_.mode == 1) {
            json.value("zoneWidth", 2 * result_.rms).value("halfWidth", result_.rms);
        }
        json.endObject();
    }

    void draw(Picture& picture, bool succeeded) const override {
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; }, leftOut());
        picture.addKey("point", "measured point");
        picture.addLegend(params_.mode == 1 ? "line fit, minimum zone" : "line fit, least squares");
        if (!succeeded) {
            return;
        }
        picture.addKey("fit", "the fitted line");
        const Pose pose = reportedPose();
        const kmath_vect foot = pose.point;
        const kmath_vect along = pose.along;
        picture.addLine("fit", foot, along);
        if (params_.mode == 1) {
            picture.addKey("band", "the zone's edges");
            // The band's edges, half a width either side.
            const kmath_vect normal{-along.y, along.x};
            // With the foot at (2, 1), direction (1, 0) and a half width of 0.5, the edges pass
            // through (2, 0.5) and (2, 1.5).
            for (const double side : {-1.0, 1.0}) {
                const double h = side * result_.rms;
                picture.addLine("band", {foot.x + h * normal.x, foot.y + h * normal.y}, along);
            }
        }
        picture.addLegend("direction " + number(pose.angleDegrees) + " deg through " + pointText(foot.x, foot.y));
        picture.addLegend((params_.mode == 1 ? "zone width " + number(2 * result_.rms) + ", half width "
                                             : std::string("rms ")) +
                          number(result_.rms) + ", " + std::to_string(leftOut().size()) + " of " +
                          std::to_string(points_.size()) + " points left out");
    }

private:
    std::string_view modeName() const { return params_.mode == 1 ? "minimum zone" : "least squares"; }

    // The line as reported: the foot of the centroid and the direction
    // turned into the angle range (-90, 90] deg.
    struct Pose {
        kmath_vect point;
        kmath_vect along;
        double angleDegrees;
    };
    Pose reportedPose() const {
        kmath_vect along = direction();
        // A line has no sense of direction, so (-0.6, 0.8) is turned to (0.6, -0.8), about -53.13
        // deg. The second half of the test picks upwards for an exactly vertical line.
        if (along.x < 0.0 || (along.x == 0.0 && along.y < 0.0)) {
            along = {-along.x, -along.y};
        }
        const double angle = degrees(std::atan2(along.y, along.x));
        // A tiny positive x with y = -1 passes the test above, yet its angle can round to -90,
        // which the reported range excludes; 90 names the same line.
        return {footOfKeptCentroid(), along, angle == -90.0 ? 90.0 : angle};
    }
    // e of the equation s x - c y = e through the pose's point.
    static double offset(const Pose& pose) { return pose.along.y * pose.point.x - pose.along.x * pose.point.y; }

    // The centroid of the kept points (summed about the first point, so far
    // from the origin nothing is lost), projected onto the line: a point of
    // the line among the data.
    kmath_vect footOfKeptCentroid() const {
        const auto kept = keptMask(points_.size(), leftOut());
        const kmath_vect origin = points_.size() > 0 ? points_[0] : kmath_vect{0.0, 0.0};
        double sx = 0.0, sy = 0.0, n = 0.0;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            if (kept[static_cast<std::size_t>(i)]) {
                sx += points_[i].x - origin.x;
                sy += points_[i].y - origin.y;
                n += 1.0;
            }
        }
        // With no points, or none kept, n is 0 and the fallback avoids dividing 0 by 0.
        const kmath_vect centroid = n > 0 ? kmath_vect{origin.x + sx / n, origin.y + sy / n} : origin;
        double residual = 0.0;  // s*x - c*y + d: signed distance of the centroid
        kmath_shapeFLine_distanceFrom(&result_.line, &centroid, &residual);
        // Moving by -residual along the normal (s, -c) reaches the line.
        const auto [c, s] = direction();
        // For the x axis with direction (1, 0) and a centroid at (2, 3) the residual is -3, and
        // the foot becomes (2, 3 - 3) = (2, 0).
        return {centroid.x - residual * s, centroid.y + residual * c};
    }

    // The line's unit direction (c, s).
    kmath_vect direction() const {
        kmath_vect d{};
        kmath_shapeFLine_getCosine(&result_.line, &d.x);
        kmath_shapeFLine_getSine(&result_.line, &d.y);
        return d;
    }

    kmath_lineFitParams params_{};
    kmath_lineFitResult result_{};
    PointVector points_;
};

}  // namespace

// The class sits in an unnamed namespace, so other files can create it only through this function.
std::unique_ptr<Family> makeLineFamily() { return std::make_unique<LineFamily>(); }

}  // namespace korfit_cli
