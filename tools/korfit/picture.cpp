/*
 * Collects the parts of a fit in data coordinates and turns them into one SVG text. Adding a shape
 * only stores it, and point sets alone grow the extent. The view is derived from the final extent
 * when the document is built, so the order of the add calls has no effect on the scale. The groups
 * are written back to front, fit, residuals, dots and then left-out crosses, because SVG paints
 * later elements over earlier ones. The legend goes below the plot, outside its clip area.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace korfit_cli {

namespace {

constexpr double kPlotWidth = 800.0;   // pixels
constexpr double kPlotHeight = 600.0;  // pixels
// Taken off on both sides, which leaves 720 by 520 pixels for the data.
constexpr double kMargin = 40.0;       // pixels between the data's extent and the plot's edge
constexpr double kLegendLine = 18.0;   // pixels per legend line
// Dot and cross sizes are in pixels, not data units, so they look the same at any scale.
constexpr double kDotRadius = 2.5;
constexpr double kCrossHalf = 4.0;

// Reads one character at a time and appends to a new string, so an ampersand it has written is not
// escaped a second time.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
            // negative and turn them into question marks. A newline is replaced too; a tab is
            // kept.
            default:
                // Control bytes are not allowed in XML 1.0 text.
                out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? '?' : c;
        }
    }
    return out;
}

std::string px(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Maps data coordinates onto the plot: the extent's centre onto the plot's
// centre, one scale for both axes, y up. Coordinates are taken relative to
// the centre before scaling, so data far from the origin keeps its detail.
struct View {
    // The centre is in data units, scale in pixels per data unit. With cx = 5 and scale = 72, x =
    // 10 lands at 400 + 5 * 72 = 760, which is 40 pixels from the right edge.
    double cx, cy, scale;

    double x(double dataX) const { return kPlotWidth / 2 + (dataX - cx) * scale; }
    // Subtracted because SVG's y grows downwards.
    double y(double dataY) const { return kPlotHeight / 2 - (dataY - cy) * scale; }
    // Half the plot's diagonal in data units: a line drawn that far either
    // side of a visible point crosses the whole plot.
    double reach() const { return std::hypot(kPlotWidth, kPlotHeight) / scale; }
};

View viewOf(const std::optional<Picture::Box>& box) {
    // Happens when no finite point was added; any fixed view will do then.
    if (!box) {
        return {0.0, 0.0, 1.0};
    }
    const double cx = box->minX / 2 + box->maxX / 2;  // halves first: no overflow near the double range
    const double cy = box->minY / 2 + box->maxY / 2;
    double width = box->maxX - box->minX;
    double height = box->maxY - box->minY;
    if (!(width > 0.0) && !(height > 0.0)) {
        // One point (or all in one place): show a neighbourhood of it
        // proportional to its magnitude, or of unit size at the origin.
        const double size = std::max(std::abs(cx), std::abs(cy));
        // A single point at (200, 50) gets a neighbourhood 0.2 wide, so the scale is 520 / 0.2 =
        // 2600.
        width = height = size > 0.0 ? size * 1e-3 : 1.0;
    }
    // The tighter side decides: 10 by 5 data units give min(72, 104) = 72. If just one side is
    // zero, its quotient is infinite and the other side wins.
    const double scale = std::min((kPlotWidth - 2 * kMargin) / width, (kPlotHeight - 2 * kMargin) / height);
    // An extent so small or so large that the scale becomes infinite or zero falls back to 1.
    return {cx, cy, std::isfinite(scale) && scale > 0.0 ? scale : 1.0};
}

// Tests only that both numbers are finite. A position outside the plot passes and is cut by the
// clip path, while inf or nan must not reach the SVG text, where they are not valid numbers.
bool visible(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

void Picture::widen(const kmath_vect& p) {
    if (!visible(p.x, p.y)) {
        return;
    }
    // The first finite point makes a box of zero size, which viewOf() has to cope with.
    if (!extent_) {
        extent_ = Box{p.x, p.y, p.x, p.y};
        return;
    }
    extent_->minX = std::min(extent_->minX, p.x);
    extent_->minY = std::min(extent_->minY, p.y);
    extent_->maxX = std::max(extent_->maxX, p.x);
    extent_->maxY = std::max(extent_->maxY, p.y);
}

// Division rounded up, so the sampled markers stay within the limit: 20001 points give a stride of
// 2 and 10001 markers.
std::int64_t Picture::strideFor(std::int64_t n) const { return n > kMaxMarkers ? (n + kMaxMarkers - 1) / kMaxMarkers : 1; }

void Picture::addPoints(std::string_view style, std::int64_t n, const PointAt& at,
                        std::span<const std::int32_t> leftOut) {
    // binary_search below needs sorted indices; sorting a copy lets the caller pass them in any
    // order.
    std::vector<std::int32_t> out(leftOut.begin(), leftOut.end());
    std::sort(out.begin(), out.end());
    const std::int64_t stride = strideFor(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const kmath_vect p = at(i);
        // Widening comes before the sampling test, so points that get no marker still count for
        // the extent.
        widen(p);
        const bool isOut = std::binary_search(out.begin(), out.end(), i);
        // Left-out points are kept whatever the stride, so they can push the marker count above
        // kMaxMarkers.
        if (isOut || i % stride == 0) {
            markers_.push_back({std::string(style), p, isOut});
        }
    }
    if (stride > 1) {
        addLegend("1 in " + std::to_string(stride) + " of " + std::to_string(n) + " " + std::string(style) +
                  " markers drawn");
    }
}

void Picture::addSegments(std::string_view style, std::int64_t n, const PointAt& a, const PointAt& b) {
    // Matches the markers of addPoints() only if n is the same in both calls.
    const std::int64_t stride = strideFor(n);
    for (std::int64_t i = 0; i < n; i += stride) {
        segments_.push_back({std::string(style), a(i), b(i)});
    }
}

// The direction must be of unit length: document() projects onto it without normalising.
void Picture::addLine(std::string_view style, const kmath_vect& point, const kmath_vect& direction) {
    lines_.push_back({std::string(style), point, direction});
}

void Picture::addCircle(std::string_view style, const kmath_vect& center, double radius) {
    circles_.push_back({std::string(style), center, radius});
}

void Picture::addPolyline(std::string_view style, std::vector<kmath_vect> points, bool closed) {
    polylines_.push_back({std::string(style), std::move(points), closed});
}

std::string Picture::document() const {
    const View view = viewOf(extent_);
    // Three legend lines make 600 + 3 * 18 + 10 = 664 pixels.
    const double height = kPlotHeight + kLegendLine * static_cast<double>(legend_.size()) + 10.0;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(kPlotWidth) << "\" height=\"" << px(height)
        << "\" viewBox=\"0 0 " << px(kPlotWidth) << " " << px(height) << "\">\n"
        << "  <title>" << escaped(title_) << "</title>\n"
        << "  <style>\n"
        << "    .point, .target { fill: #1f5fa8; } .mapped { fill: #d0661c; } .source { fill: #999999; }\n"
        << "    .left-out { stroke: #c41e1e; stroke-width: 1.5; fill: none; }\n"
        << "    .fit, .band, .target-line { fill: none; stroke: #178a3c; stroke-width: 1.5; }\n"
        << "    .band { stroke-dasharray: 6 4; stroke-width: 1; } .target-line { stroke: #1f5fa8; }\n"
        << "    .residual { stroke: #888888; stroke-width: 0.75; }\n"
        << "    text { font-family: sans-serif; font-size: 13px; }\n"
        << "  </style>\n"
        << "  <defs><clipPath id=\"plot-area\"><rect x=\"0\" y=\"0\" width=\"" << px(kPlotWidth) << "\" height=\""
        << px(kPlotHeight) << "\"/></clipPath></defs>\n"
        << "  <rect x=\"0\" y=\"0\" width=\"" << px(kPlotWidth) << "\" height=\"" << px(height)
        << "\" fill=\"white\"/>\n"
        << "  <g id=\"plot\" clip-path=\"url(#plot-area)\">\n"
        << "    <g id=\"fit\">\n";
    for (const auto& line : lines_) {
        // The point of the line nearest the view's centre, then far enough
        // either way to cross the plot.
        const double dx = line.direction.x;
        const double dy = line.direction.y;
        // The given point may lie far outside the view, so the line is re-anchored near the
        // centre. For centre (5, 0), point (0, 0) and direction (0.6, 0.8), along is 3 and the
        // anchor is (1.8, 2.4).
        const double along = (view.cx - line.point.x) * dx + (view.cy - line.point.y) * dy;
        const double mx = line.point.x + along * dx;
        const double my = line.point.y + along * dy;
        const double r = view.reach();
        const double x1 = view.x(mx - r * dx), y1 = view.y(my - r * dy);
        const double x2 = view.x(mx + r * dx), y2 = view.y(my + r * dy);
        if (visible(x1, y1) && visible(x2, y2)) {
            svg << "      <line class=\"" << line.style << "\" x1=\"" << px(x1) << "\" y1=\"" << px(y1) << "\" x2=\""
                << px(x2) << "\" y2=\"" << px(y2) << "\"/>\n";
        }
    }
    for (const auto& circle : circles_) {
        const double x = view.x(circle.center.x), y = view.y(circle.center.y), r = circle.radius * view.scale;
        if (visible(x, y) && std::isfinite(r)) {
            svg << "      <circle class=\"" << circle.style << "\" cx=\"" << px(x) << "\" cy=\"" << px(y)
                << "\" r=\"" << px(std::abs(r)) << "\"/>\n";
        }
    }
    for (const auto& polyline : polylines_) {
        std::string points;
        for (const auto& p : polyline.points) {
            const double x = view.x(p.x), y = view.y(p.y);
            // A vertex that is not finite is dropped, and its neighbours are joined directly.
            if (visible(x, y)) {
                if (!points.empty()) {
                    points += ' ';
                }
                points += px(x);
                points += ',';
                points += px(y);
            }
        }
        if (!points.empty()) {
            svg << "      <" << (polyline.closed ? "polygon" : "polyline") << " class=\"" << polyline.style
                << "\" points=\"" << points << "\"/>\n";
        }
    }
    svg << "    </g>\n    <g id=\"residuals\">\n";
    for (const auto& segment : segments_) {
        const double x1 = view.x(segment.a.x), y1 = view.y(segment.a.y);
        const double x2 = view.x(segment.b.x), y2 = view.y(segment.b.y);
        if (visible(x1, y1) && visible(x2, y2)) {
            svg << "      <line class=\"" << segment.style << "\" x1=\"" << px(x1) << "\" y1=\"" << px(y1)
                << "\" x2=\"" << px(x2) << "\" y2=\"" << px(y2) << "\"/>\n";
        }
    }
    svg << "    </g>\n    <g id=\"points\">\n";
    for (const auto& m : markers_) {
        const double x = view.x(m.p.x), y = view.y(m.p.y);
        if (!m.leftOut && visible(x, y)) {
            svg << "      <circle class=\"" << m.style << "\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\""
                << px(kDotRadius) << "\"/>\n";
        }
    }
    svg << "    </g>\n    <g id=\"left-out\">\n";
    // A second pass over the same markers puts the crosses above all dots, whatever order they
    // were added in.
    for (const auto& m : markers_) {
        const double x = view.x(m.p.x), y = view.y(m.p.y);
        if (m.leftOut && visible(x, y)) {
            const double h = kCrossHalf;
            svg << "      <path class=\"left-out\" d=\"M " << px(x - h) << " " << px(y - h) << " L " << px(x + h)
                << " " << px(y + h) << " M " << px(x - h) << " " << px(y + h) << " L " << px(x + h) << " "
                << px(y - h) << "\"/>\n";
        }
    }
    svg << "    </g>\n  </g>\n  <g id=\"legend\">\n"
        << "    <line x1=\"0\" y1=\"" << px(kPlotHeight) << "\" x2=\"" << px(kPlotWidth) << "\" y2=\""
        << px(kPlotHeight) << "\" stroke=\"#cccccc\"/>\n";
    // Baselines sit at 618, 636 and so on, so the last one stays 10 pixels above the bottom edge.
    for (std::size_t i = 0; i < legend_.size(); ++i) {
        svg << "    <text x=\"10\" y=\"" << px(kPlotHeight + kLegendLine * static_cast<double>(i + 1)) << "\">"
            << escaped(legend_[i]) << "</text>\n";
    }
    svg << "  </g>\n</svg>\n";
    return svg.str();
}

bool Picture::write(std::ofstream& out) const {
    out << document();
    // Closing flushes the buffer, so an error that shows only then, such as a full disk, still
    // reaches the stream state tested below.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace korfit_cli
