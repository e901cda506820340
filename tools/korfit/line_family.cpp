// korfit line: the straight line through points, least squares or minimum
// zone (kmath_lineFitVector).
#include <cmath>

#include "family.h"
#include "options.h"
#include "runtime_vector.h"

namespace korfit_cli {

namespace {

constexpr OptionSpec kOptions[] = {
    kIgnoreOption,
    kThresholdOption,
    {"--zone", "", "minimum-zone line: the centre of the narrowest band holding the kept points, rms = half "
                   "width (default: least squares)"},
};

class LineFamily final : public Family {
public:
    LineFamily() {
        kmath_lineFitParams_init(&params_);
        // Throwing here skips the destructor, so kmath_lineFitResult_destruct runs only for a
        // result whose construction succeeded.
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
               "squares, perpendicular distances) or, with --zone, the centre line of the narrowest band\n"
               "holding them. --ignore K leaves out the K points that fit worst.";
    }
    std::span<const OptionSpec> options() const override { return kOptions; }

    std::optional<std::string> setOption(std::string_view option, std::string_view value) override {
        if (option == "--ignore") {
            return readInt32(option, value, params_.ignoreCount);
        }
        if (option == "--threshold") {
            return readReal(option, value, params_.rmsThreshold);
        }
        // A name other than the two above ends here, so a new entry in kOptions needs its own
        // branch before this line, or it would switch on minimum zone.
        params_.mode = 1;  // --zone
        return std::nullopt;
    }

    Columns columns() const override { return {{"x", "y"}, false}; }
    // Relies on the caller passing both values of columns(); no pair of numbers is refused.
    std::optional<RecordProblem> add(std::span<const double> v) override {
        points_.push({v[0], v[1]});
        return std::nullopt;
    }
    std::int64_t size() const override { return points_.size(); }

    kStatus fit() override { return kmath_lineFitVector(points_.get(), &params_, &result_); }
    std::span<const std::int32_t> leftOut() const override { return valuesOf(result_.ignoredIndices); }

    void report(TextReport& text, const InputInfo& input) const override {
        const kmath_shapeFLine& line = result_.line;
        const auto [c, s] = direction();
        const kmath_vect foot = footOfKeptCentroid();
        text.row("fit", params_.mode == 1 ? "minimum zone" : "least squares");
        text.row("point", pointText(foot.x, foot.y) + ", the kept points' centroid projected onto the line");
        text.row("direction", pointText(c, s) + ", " + number(degrees(std::atan2(s, c))) + " deg");
        text.row("equation", number(-s) + " x + " + number(c) + " y = " + number(line.distance));
        // Compares c with s rather than with zero, since a nearly vertical line would give a huge
        // slope. Direction (0.6, 0.8) with distance 3 gives y = 1.3333 x + 5; direction (0, 1)
        // with distance -2 gives x = 2.
        if (std::abs(c) > std::abs(s) * 1e-12) {
            text.row("slope form", "y = " + number(s / c) + " x + " + number(line.distance / c));
        } else {
            text.row("slope form", "x = " + number(-line.distance / s) + " (vertical)");
        }
        text.row(params_.mode == 1 ? "half width" : "rms", number(result_.rms));
        text.row("accepted", acceptedText(result_.accepted, params_.rmsThreshold));
        text.row("left out", leftOutText(leftOut(), input));
    }

    void json(JsonWriter& json) const override {
        json.beginObject("params")
            .value("ignoreCount", params_.ignoreCount)
            .value("rmsThreshold", params_.rmsThreshold)
            .value("mode", params_.mode)
            .endObject();
        // This object stays open across the nested "line" and is closed after the indices below.
        json.beginObject("result").value("accepted", result_.accepted);
        json.beginObject("line")
            .value("cosine", direction().x)
            .value("sine", direction().y)
            .value("distance", result_.line.distance)
            .endObject();
        json.value("rms", result_.rms).indices("ignoredIndices", leftOut()).endObject();
    }

    void draw(Picture& picture, bool succeeded) const override {
        picture.addPoints("point", points_.size(), [this](std::int64_t i) { return points_[i]; }, leftOut());
        picture.addLegend(params_.mode == 1 ? "line fit, minimum zone" : "line fit, least squares");
        // After a failure the points and the legend title are kept, but nothing is drawn from
        // result_.line.
        if (!succeeded) {
            return;
        }
        const kmath_vect foot = footOfKeptCentroid();
        const kmath_vect along = direction();
        picture.addLine("fit", foot, along);
        if (params_.mode == 1) {
            // The band's edges, half a width either side.
            const kmath_vect normal{-along.y, along.x};
            // The normal has unit length because the direction has, so h is a true distance: for
            // direction (1, 0), foot (2, 3) and half width 0.5 the edges pass through (2, 2.5) and
            // (2, 3.5).
            for (const double side : {-1.0, 1.0}) {
                const double h = side * result_.rms;
                picture.addLine("band", {foot.x + h * normal.x, foot.y + h * normal.y}, along);
            }
        }
        picture.addLegend("direction " + number(degrees(std::atan2(along.y, along.x))) +
                          " deg through " + pointText(foot.x, foot.y));
        picture.addLegend((params_.mode == 1 ? "half width " : "rms ") + number(result_.rms) + ", " +
                          std::to_string(leftOut().size()) + " of " + std::to_string(points_.size()) +
                          " points left out");
    }

private:
    // The centroid of the kept points (summed about the first point, so far
    // from the origin nothing is lost), projected onto the line: a point of
    // the line among the data.
    kmath_vect footOfKeptCentroid() const {
        const auto out = leftOut();
        // One flag per point keeps the sum below to a single pass, without searching the left-out
        // list for each point.
        std::vector<bool> skip(static_cast<std::size_t>(points_.size()), false);
        for (const auto i : out) {
            if (i >= 0 && i < points_.size()) {
                skip[static_cast<std::size_t>(i)] = true;
            }
        }
        const kmath_vect origin = points_.size() > 0 ? points_[0] : kmath_vect{0.0, 0.0};
        double sx = 0.0, sy = 0.0, n = 0.0;
        for (std::int64_t i = 0; i < points_.size(); ++i) {
            if (!skip[static_cast<std::size_t>(i)]) {
                sx += points_[i].x - origin.x;
                sy += points_[i].y - origin.y;
                n += 1.0;
            }
        }
        // With every point left out, or none added, there is no mean to take, and the first point,
        // or (0, 0), stands in.
        const kmath_vect centroid = n > 0 ? kmath_vect{origin.x + sx / n, origin.y + sy / n} : origin;
        double residual = 0.0;  // s*x - c*y + d: signed distance of the centroid
        kmath_shapeFLine_distanceFrom(&result_.line, &centroid, &residual);
        // Moving by -residual along the normal (s, -c) reaches the line.
        const auto [c, s] = direction();
        // For the line y = 1, with c = 1, s = 0 and distance 1, the centroid (2, 4) has residual 0
        // - 4 + 1 = -3, so the foot is (2, 4 - 3) = (2, 1).
        return {centroid.x - residual * s, centroid.y + residual * c};
    }

    // The line's unit direction (c, s).
    kmath_vect direction() const {
        // Read through the library's accessors in this one place, so that the report, the JSON and
        // the picture agree on the direction.
        kmath_vect d{};
        kmath_shapeFLine_getCosine(&result_.line, &d.x);
        kmath_shapeFLine_getSine(&result_.line, &d.y);
        return d;
    }

    // Given defaults by the constructor, changed by setOption() and passed to fit(); json() prints
    // them as they stand afterwards.
    kmath_lineFitParams params_{};
    kmath_lineFitResult result_{};
    PointVector points_;
};

}  // namespace

std::unique_ptr<Family> makeLineFamily() { return std::make_unique<LineFamily>(); }

}  // namespace korfit_cli
