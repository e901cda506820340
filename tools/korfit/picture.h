// An SVG picture of a fit in two panels and a legend. The upper panel holds
// the input points, the fitted shape and the points the fit left out, in
// data coordinates with axes and ticks in the data's unit (one scale for
// both axes, so circles stay round, y pointing up). The lower panel holds
// the deviations of the kept points magnified: along the fit for lines and
// curves, as a polar plot about the center for circles and ellipses, or
// one per record for transforms; the magnification is written on it. The
// scaling works for any coordinate range: far from the origin, tiny or huge.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <korfit/korfit.h>

#include "deviations.h"

namespace korfit_cli {

// At most this many markers per point set; larger sets draw every k-th
// point (the legend says so) so that the file stays viewable.
inline constexpr std::int64_t kMaxMarkers = 20000;

class Picture {
public:
    using PointAt = std::function<kmath_vect(std::int64_t)>;

    explicit Picture(std::string title) : title_(std::move(title)) {}

    // A point set of n points drawn as dots of `style` ("point", "target",
    // "mapped", "source"); the points at the indices `leftOut` are drawn as
    // crosses instead. Every point counts for the picture's extent.
    void addPoints(std::string_view style, std::int64_t n, const PointAt& at,
                   std::span<const std::int32_t> leftOut = {});
    // Thin segments from a(i) to b(i) for the points a point set drew
    // (the same sampling), e.g. residuals. They do not widen the extent.
    void addSegments(std::string_view style, std::int64_t n, const PointAt& a, const PointAt& b);
    // The fitted shape. None of them widens the extent, except shapes of
    // addPolyline with `extends` set.
    void addLine(std::string_view style, const kmath_vect& point, const kmath_vect& direction);
    void addCircle(std::string_view style, const kmath_vect& center, double radius);
    void addPolyline(std::string_view style, std::vector<kmath_vect> points, bool closed);
    void addLegend(std::string text) { legend_.push_back(std::move(text)); }
    // A legend entry with the symbol of `style` ("point", "target", "mapped",
    // "source", "left-out", "fit", "band", "target-line") drawn beside it.
    void addKey(std::string_view style, std::string text) { keys_.push_back({std::string(style), std::move(text)}); }
    // The deviations drawn in the lower panel.
    void setDeviations(Deviations deviations) {
        deviations_ = std::move(deviations);
        addKey("deviation", deviations_->layout == DeviationLayout::PerRecord
                                ? "deviation of a record (lower panel)"
                                : "deviation of a kept point, magnified (lower panel)");
    }

    // The extent of every point added so far, or nothing before the first.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    std::optional<Box> extent() const { return extent_; }

    // Writes the SVG document (a file opened for it is closed); returns
    // false (errno set) when writing failed.
    bool write(std::ofstream& out) const;
    bool write(std::ostream& out) const;
    std::string document() const;

private:
    struct Marker {
        std::string style;
        kmath_vect p;
        bool leftOut;
    };
    struct Segment {
        std::string style;
        kmath_vect a, b;
    };
    struct Line {
        std::string style;
        kmath_vect point, direction;
    };
    struct Circle {
        std::string style;
        kmath_vect center;
        double radius;
    };
    struct Polyline {
        std::string style;
        std::vector<kmath_vect> points;
        bool closed;
    };

    struct Key {
        std::string style;
        std::string text;
    };

    void widen(const kmath_vect& p);
    std::int64_t strideFor(std::int64_t n) const;
    void writeFitPanel(std::ostream& svg) const;
    void writeDeviationPanel(std::ostream& svg) const;
    void writePolarDeviations(std::ostream& svg, const Deviations& d, const std::vector<Deviation>& values,
                              double largest) const;
    void writeLinearDeviations(std::ostream& svg, const Deviations& d, const std::vector<Deviation>& values,
                               double largest) const;
    void writeLegend(std::ostream& svg, const std::vector<std::string>& lines) const;
    std::vector<std::string> legendLines() const;

    std::string title_;
    std::optional<Box> extent_;
    std::vector<Marker> markers_;
    std::vector<Segment> segments_;
    std::vector<Line> lines_;
    std::vector<Circle> circles_;
    std::vector<Polyline> polylines_;
    std::vector<std::string> legend_;
    std::vector<Key> keys_;
    std::optional<Deviations> deviations_;
};

}  // namespace korfit_cli
