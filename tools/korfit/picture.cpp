/*
 * Collects the points, segments, lines, circles, polylines and deviations of a fit and renders
 * them as one SVG text. The add methods store the shapes in data coordinates, and addPoints also
 * grows the extent that later sets the scale, so everything must be added before document() or
 * write() runs. document() fixes the page height from the legend, writes the styles and clip
 * areas, then calls the fit panel, the deviation panel and the legend in turn. The panels convert
 * data to pixels themselves and leave the stored data unchanged. Both write() overloads send that
 * same text to a stream and report its state.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "report.h"

namespace korfit_cli {

namespace {

// The page: a title, the fit panel, the deviation panel, then the legend.
constexpr double kWidth = 900.0;         // pixels
constexpr double kFrameLeft = 110.0;     // room for the y tick labels
constexpr double kFrameRight = 880.0;
constexpr double kFitTop = 40.0;
constexpr double kFitBottom = 470.0;
constexpr double kDeviationTop = 530.0;
constexpr double kDeviationBottom = 790.0;
constexpr double kLegendTop = 856.0;
constexpr double kPadding = 24.0;        // pixels between the data and the frame
constexpr double kLegendLine = 18.0;     // pixels per legend line
// heading() cuts the page title to this same length, so a change here affects both the title and
// the legend.
constexpr std::size_t kLegendChars = 118;  // characters per legend line at 13 px before it wraps
constexpr double kDotRadius = 2.5;
// Larger than kDotRadius, so that a ring stays visible around a filled dot at the same place.
constexpr double kHollowRadius = 4.5;
constexpr double kCrossHalf = 4.0;
constexpr double kTickLength = 5.0;
constexpr int kTicks = 6;                // about this many ticks per axis

// Makes text fit for element content and for double-quoted attributes. A newline also becomes '?',
// since tab is the one control byte let through. The cast to unsigned char matters: where char is
// signed, the bytes of a UTF-8 letter would otherwise compare as negative and be replaced too.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control bytes are not allowed in XML 1.0 text.
                out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? '?' : c;
        }
    }
    return out;
}

// Formats a page coordinate to a hundredth of a pixel. Infinity or NaN would come out as a word
// that SVG cannot read as a number, which is why data positions are tested with visible() before
// they are drawn as markers.
std::string px(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Tests that both coordinates are finite, not that they lie inside a frame. Points outside the
// frame are still written, and the clip path of the panel cuts them off.
bool visible(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// A rectangle of the page.
struct Frame {
    // Page pixels with y growing downwards, so top must be less than bottom for height() to be
    // positive.
    double left, top, right, bottom;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double centerX() const { return (left + right) / 2; }
    double centerY() const { return (top + bottom) / 2; }
};

// This frame is 770 by 430 pixels and the one below it 770 by 260; the worked numbers in later
// comments use these sizes.
constexpr Frame kFitFrame{kFrameLeft, kFitTop, kFrameRight, kFitBottom};
constexpr Frame kDeviationFrame{kFrameLeft, kDeviationTop, kFrameRight, kDeviationBottom};

// Maps data coordinates into a frame: the data's center onto the frame's,
// a scale per axis, y up. Coordinates are taken relative to the center
// before scaling, so data far from the origin keeps its detail.
struct View {
    Frame frame;
    // The data point shown at the frame's center, and the pixels per data unit on each axis. Both
    // scales must be positive, because dataX(), dataY() and reach() divide by them.
    double cx, cy, sx, sy;

    double x(double dataX) const { return frame.centerX() + (dataX - cx) * sx; }
    double y(double dataY) const { return frame.centerY() - (dataY - cy) * sy; }
    // Inverse of x(). writeFitPanel applies it and dataY() to the frame's edges to learn which
    // data range the axes cover.
    double dataX(double pageX) const { return cx + (pageX - frame.centerX()) / sx; }
    double dataY(double pageY) const { return cy - (pageY - frame.centerY()) / sy; }
    // A length that crosses the whole frame from any point inside it.
    double reach() const { return std::hypot(frame.width(), frame.height()) / std::min(sx, sy); }
};

// Uses one scale for both axes, so that a circle in the data stays a circle on the page. Without a
// box, the origin goes to the center at one pixel per unit.
View equalView(const std::optional<Picture::Box>& box, const Frame& frame) {
    if (!box) {
        return {frame, 0.0, 0.0, 1.0, 1.0};
    }
    const double cx = box->minX / 2 + box->maxX / 2;  // halves first: no overflow near the double range
    const double cy = box->minY / 2 + box->maxY / 2;
    double width = box->maxX - box->minX;
    double height = box->maxY - box->minY;
    if (!(width > 0.0) && !(height > 0.0)) {
        // One point (or all in one place): show a neighbourhood of it
        // proportional to its magnitude, or of unit size at the origin.
        const double size = std::max(std::abs(cx), std::abs(cy));
        // For example, points all at (200, 50) give a size of 200 and so a window 0.2 units wide
        // and high.
        width = height = size > 0.0 ? size * 1e-3 : 1.0;
    }
    // The tighter axis decides. A box 10 wide and 4 high in the fit frame gives min(722 / 10, 382
    // / 4) = 72.2 pixels per unit. If one side is zero, its quotient is infinite and the other
    // side wins.
    double scale = std::min((frame.width() - 2 * kPadding) / width, (frame.height() - 2 * kPadding) / height);
    // A box so wide that its width overflows to infinity gives a scale of zero, and a tiny one can
    // give infinity. Falling back to 1 keeps the divisions in View valid.
    scale = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    return {frame, cx, cy, scale, scale};
}

// 1, 2 or 5 times a power of ten, at most `value`.
double niceBelow(double value) {
    // Zero, negative, infinite and NaN input yields 1, so callers can divide by the result or take
    // its logarithm.
    if (!(value > 0.0) || !std::isfinite(value)) {
        return 1.0;
    }
    // For 0.037 the logarithm is about -1.43, its floor -2 and the power 0.01. Then 0.05 is too
    // large and 0.02 is returned.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {5.0, 2.0, 1.0}) {
        // The small tolerance lets a value that rounding left just under a nice number still
        // return that number, instead of dropping to the next lower step.
        if (step * power <= value * (1 + 1e-12)) {
            return step * power;
        }
    }
    // Reached when rounding leaves even one times the power above the value.
    return power;
}

// A tick label with the digits the step needs.
std::string tickLabel(double value, double step) {
    // A step of 0.02 has a floored logarithm of -2 and so gets two decimals; a step of 50 would
    // give -1, which the clamp turns into 0. The added 1e-9 keeps a step such as 0.001 from
    // gaining a digit when its logarithm lands slightly below -3.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 15);
    char text[64];
    // Values that are zero but for rounding print as plain zero. This also removes the minus sign
    // of a negative zero, which the std::ceil in ticks() can produce from a low end just below
    // zero.
    const double shown = std::abs(value) < step * 1e-6 ? 0.0 : value;
    // Very large values, and tiny ones with many decimals, switch to the short form, which keeps
    // labels narrow and within the buffer.
    if (std::abs(shown) >= 1e15 || (shown != 0.0 && std::abs(shown) < 1e-4 && decimals > 12)) {
        std::snprintf(text, sizeof text, "%.6g", shown);
    } else {
        std::snprintf(text, sizeof text, "%.*f", decimals, shown);
    }
    return text;
}

// Tick values in [low, high] at a nice step; nothing for an empty range.
std::vector<double> ticks(double low, double high, double& step) {
    std::vector<double> out;
    // The step is also a result: callers pass it to tickLabel() to choose the digits. Rounding it
    // down makes more ticks than kTicks rather than fewer: a range from 0 to 10 asks for 1.67,
    // gets 1 and yields 11 ticks.
    step = niceBelow((high - low) / kTicks);
    if (!(high > low) || !std::isfinite(step) || step <= 0.0) {
        return out;
    }
    const double first = std::ceil(low / step);
    // Each tick is a multiple of the step rather than a running sum, so rounding errors do not
    // build up. The cap of 24 also ends the loop where k is so large that adding 1 no longer
    // changes it.
    for (double k = first; k * step <= high && out.size() < 4 * kTicks; k += 1.0) {
        out.push_back(k * step);
    }
    return out;
}

// The axes of a frame: the box, then x ticks below and y ticks on the left
// for the data ranges given, with an axis label each.
void writeAxes(std::ostream& svg, const Frame& f, const std::string& id, double xLow, double xHigh, double yLow,
               double yHigh, std::string_view xLabel, std::string_view yLabel) {
    // The id is written as it is, unlike the labels, so it must be a plain name.
    svg << "  <rect id=\"" << id << "\" class=\"frame\" x=\"" << px(f.left) << "\" y=\"" << px(f.top)
        << "\" width=\"" << px(f.width()) << "\" height=\"" << px(f.height()) << "\"/>\n";
    svg << "  <g class=\"axes\">\n";
    double step = 0.0;
    // An empty range yields no ticks, so the division by xHigh - xLow in the body is not reached
    // with a zero width. The call also sets the step that the labels below use; the y loop then
    // overwrites it.
    for (const double t : ticks(xLow, xHigh, step)) {
        const double x = f.left + (t - xLow) / (xHigh - xLow) * f.width();
        svg << "    <line class=\"tick\" x1=\"" << px(x) << "\" y1=\"" << px(f.bottom) << "\" x2=\"" << px(x)
            << "\" y2=\"" << px(f.bottom + kTickLength) << "\"/>\n"
            << "    <text class=\"tick-label\" x=\"" << px(x) << "\" y=\"" << px(f.bottom + 17)
            << "\" text-anchor=\"middle\">" << tickLabel(t, step) << "</text>\n";
    }
    for (const double t : ticks(yLow, yHigh, step)) {
        // Measured up from the bottom edge, because the page's y grows downwards while the data's
        // grows upwards.
        const double y = f.bottom - (t - yLow) / (yHigh - yLow) * f.height();
        svg << "    <line class=\"tick\" x1=\"" << px(f.left - kTickLength) << "\" y1=\"" << px(y) << "\" x2=\""
            << px(f.left) << "\" y2=\"" << px(y) << "\"/>\n"
            << "    <text class=\"tick-label\" x=\"" << px(f.left - 8) << "\" y=\"" << px(y + 4)
            << "\" text-anchor=\"end\">" << tickLabel(t, step) << "</text>\n";
    }
    svg << "    <text class=\"axis-label\" x=\"" << px(f.right) << "\" y=\"" << px(f.bottom + 32)
        << "\" text-anchor=\"end\">" << escaped(xLabel) << "</text>\n"
        << "    <text class=\"axis-label\" x=\"" << px(f.left + 4) << "\" y=\"" << px(f.top - 6) << "\">"
        << escaped(yLabel) << "</text>\n"
        << "  </g>\n";
}

// Defines the area that a group refers to as url(#id). The ids given in document() must match
// those in the panels, or the drawing is not limited to its frame.
void writeClip(std::ostream& svg, const std::string& id, const Frame& f) {
    svg << "    <clipPath id=\"" << id << "\"><rect x=\"" << px(f.left) << "\" y=\"" << px(f.top) << "\" width=\""
        << px(f.width()) << "\" height=\"" << px(f.height()) << "\"/></clipPath>\n";
}

void writeDot(std::ostream& svg, std::string_view style, double x, double y) {
    // These two styles have no fill in the stylesheet of document(), and writeFitPanel tests for
    // the same two to draw them first. A new hollow style has to be added in all three places.
    const bool hollow = style == "target" || style == "contact";
    svg << "      <circle class=\"" << style << "\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\""
        << px(hollow ? kHollowRadius : kDotRadius) << "\"/>\n";
}

void writeCross(std::ostream& svg, double x, double y) {
    // Both strokes go into one path, with a second move command between them, so a cross is a
    // single element.
    const double h = kCrossHalf;
    svg << "      <path class=\"left-out\" d=\"M " << px(x - h) << " " << px(y - h) << " L " << px(x + h) << " "
        << px(y + h) << " M " << px(x - h) << " " << px(y + h) << " L " << px(x + h) << " " << px(y - h)
        << "\"/>\n";
}

// Appends "x,y" to an SVG points list, piece by piece (GCC 12 at -O3 warns
// falsely, -Wrestrict, about a literal + std::string temporary).
void appendPoint(std::string& points, double x, double y) {
    if (!points.empty()) {
        points += ' ';
    }
    points += px(x);
    points += ',';
    points += px(y);
}

// Room for a legend key: its symbol and its text at 13 px (wide letters
// counted generously, so that keys never overlap).
double keyWidth(std::string_view text) { return 40.0 + 7.6 * static_cast<double>(text.size()); }

// The title as the page shows it: a long one loses the middle of its file
// name, so that it fits the page (the <title> keeps it whole).
std::string heading(const std::string& title) {
    if (title.size() <= kLegendChars) {
        return title;
    }
    const std::size_t keep = kLegendChars - 3;
    // Of the 118 characters, 3 go to the dots, 57 to the start and 58 to the end. The end gets the
    // odd one.
    return title.substr(0, keep / 2) + "..." + title.substr(title.size() - (keep - keep / 2));
}

// Splits a legend text into lines of at most kLegendChars, at blanks.
void wrapInto(std::vector<std::string>& lines, const std::string& text) {
    std::string_view rest = text;
    while (rest.size() > kLegendChars) {
        // The search starts at index 118, one past a full line, so a blank right after 118
        // characters still allows a full line.
        std::size_t cut = rest.rfind(' ', kLegendChars);
        // With no blank in reach, or only a leading one, the text is cut hard at the limit.
        // Cutting at 0 would give an empty line. A single word of 130 characters becomes lines of
        // 118 and 12.
        if (cut == std::string_view::npos || cut == 0) {
            cut = kLegendChars;
        }
        lines.emplace_back(rest.substr(0, cut));
        // The blank at the cut is dropped, since the line break replaces it; after a hard cut no
        // character is lost. Each round removes at least one character, so the loop ends.
        rest.remove_prefix(std::min(rest.size(), cut + (rest[cut] == ' ' ? 1 : 0)));
    }
    // The remainder is added even when it is empty, so every legend text takes at least one line.
    lines.emplace_back(rest);
}

}  // namespace

// Grows the extent that equalView fits into the frame. A point with a NaN or infinite coordinate
// is skipped, as it would spoil the scale for all others. addPoints calls this, while the methods
// that add segments, lines, circles and polylines do not, so those shapes do not shrink the view.
void Picture::widen(const kmath_vect& p) {
    if (!visible(p.x, p.y)) {
        return;
    }
    if (!extent_) {
        extent_ = Box{p.x, p.y, p.x, p.y};
        return;
    }
    extent_->minX = std::min(extent_->minX, p.x);
    extent_->minY = std::min(extent_->minY, p.y);
    extent_->maxX = std::max(extent_->maxX, p.x);
    extent_->maxY = std::max(extent_->maxY, p.y);
}

// Rounds the division up, so that taking every stride-th item gives at most kMaxMarkers items. If
// the limit were 1000, then 2500 items would give a stride of 3 and 834 markers.
std::int64_t Picture::strideFor(std::int64_t n) const { return n > kMaxMarkers ? (n + kMaxMarkers - 1) / kMaxMarkers : 1; }

// Every point widens the extent, even one whose marker is thinned out, so the view covers the
// whole data set. Left-out points are kept whatever the stride, so the markers stored can exceed
// kMaxMarkers.
void Picture::addPoints(std::string_view style, std::int64_t n, const PointAt& at,
                        std::span<const std::int32_t> leftOut) {
    std::vector<std::int32_t> out(leftOut.begin(), leftOut.end());
    // binary_search below needs sorted input, and the caller's span is read-only, hence the sorted
    // copy.
    std::sort(out.begin(), out.end());
    const std::int64_t stride = strideFor(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const kmath_vect p = at(i);
        widen(p);
        const bool isOut = std::binary_search(out.begin(), out.end(), i);
        if (isOut || i % stride == 0) {
            markers_.push_back({std::string(style), p, isOut});
        }
    }
    if (!out.empty()) {
        addKey("left-out", "left out by the fit");
    }
    if (stride > 1) {
        addLegend("1 in " + std::to_string(stride) + " of " + std::to_string(n) + " " + std::string(style) +
                  " markers drawn");
    }
}

// Uses the same stride as addPoints, so for equal n the segments kept belong to the indices whose
// markers are kept.
void Picture::addSegments(std::string_view style, std::int64_t n, const PointAt& a, const PointAt& b) {
    const std::int64_t stride = strideFor(n);
    for (std::int64_t i = 0; i < n; i += stride) {
        segments_.push_back({std::string(style), a(i), b(i)});
    }
}

// The direction must have unit length: writeFitPanel uses a plain dot product to find the point of
// the line nearest the view's center.
void Picture::addLine(std::string_view style, const kmath_vect& point, const kmath_vect& direction) {
    lines_.push_back({std::string(style), point, direction});
}

void Picture::addCircle(std::string_view style, const kmath_vect& center, double radius) {
    circles_.push_back({std::string(style), center, radius});
}

void Picture::addPolyline(std::string_view style, std::vector<kmath_vect> points, bool closed) {
    polylines_.push_back({std::string(style), std::move(points), closed});
}

// document() calls this once and uses the result both for the page height and for writeLegend, so
// the two agree on the number of lines.
std::vector<std::string> Picture::legendLines() const {
    std::vector<std::string> lines;
    for (const auto& text : legend_) {
        wrapInto(lines, text);
    }
    return lines;
}

// SVG paints in document order, so the order of the groups decides what covers what: segments
// lowest, then markers, crosses and the fit on top.
void Picture::writeFitPanel(std::ostream& svg) const {
    const View view = equalView(extent_, kFitFrame);
    // The bottom edge gives the low end of the y range, because View turns y upwards.
    writeAxes(svg, kFitFrame, "fit-frame", view.dataX(kFitFrame.left), view.dataX(kFitFrame.right),
              view.dataY(kFitFrame.bottom), view.dataY(kFitFrame.top), "x", "y");
    svg << "  <g id=\"plot\" clip-path=\"url(#fit-area)\">\n";
    svg << "    <g id=\"residuals\">\n";
    for (const auto& segment : segments_) {
        const double x1 = view.x(segment.a.x), y1 = view.y(segment.a.y);
        const double x2 = view.x(segment.b.x), y2 = view.y(segment.b.y);
        if (visible(x1, y1) && visible(x2, y2)) {
            svg << "      <line class=\"" << segment.style << "\" x1=\"" << px(x1) << "\" y1=\"" << px(y1)
                << "\" x2=\"" << px(x2) << "\" y2=\"" << px(y2) << "\"/>\n";
        }
    }
    // Hollow markers under the filled ones, so that a filled dot on a
    // hollow ring shows both.
    svg << "    </g>\n    <g id=\"points\">\n";
    for (const bool hollowPass : {true, false}) {
        for (const auto& m : markers_) {
            const double x = view.x(m.p.x), y = view.y(m.p.y);
            if (!m.leftOut && visible(x, y) && (m.style == "target" || m.style == "contact") == hollowPass) {
                writeDot(svg, m.style, x, y);
            }
        }
    }
    svg << "    </g>\n    <g id=\"left-out\">\n";
    for (const auto& m : markers_) {
        const double x = view.x(m.p.x), y = view.y(m.p.y);
        if (m.leftOut && visible(x, y)) {
            writeCross(svg, x, y);
        }
    }
    // The fit over the markers, so that a line through dense points shows.
    svg << "    </g>\n    <g id=\"fit\">\n";
    for (const auto& line : lines_) {
        // The point of the line nearest the view's center, then far enough
        // either way to cross the frame.
        const double dx = line.direction.x;
        const double dy = line.direction.y;
        // Projects the view's center onto the line. For a line through (0, 0) along (1, 0) and a
        // center of (5, 3) this gives 5 and the midpoint (5, 0). Starting there, rather than at
        // the stored point, makes the segment cross the frame even if that point is far away.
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
        // One scale serves for the radius because equalView sets sx and sy to the same value.
        const double x = view.x(circle.center.x), y = view.y(circle.center.y), r = circle.radius * view.sx;
        if (visible(x, y) && std::isfinite(r)) {
            // SVG does not allow a negative radius, so the magnitude is drawn.
            svg << "      <circle class=\"" << circle.style << "\" cx=\"" << px(x) << "\" cy=\"" << px(y)
                << "\" r=\"" << px(std::abs(r)) << "\"/>\n";
        }
    }
    for (const auto& polyline : polylines_) {
        std::string points;
        for (const auto& p : polyline.points) {
            const double x = view.x(p.x), y = view.y(p.y);
            // A point that is not finite is dropped, and its two neighbours are then joined
            // directly.
            if (visible(x, y)) {
                points += points.empty() ? "" : " ";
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
    svg << "    </g>\n  </g>\n";
}

void Picture::writeDeviationPanel(std::ostream& svg) const {
    svg << "  <g id=\"deviations\">\n";
    const Frame& f = kDeviationFrame;
    // Returning here guarantees the two layout methods at least one value, which they need for
    // front() and back().
    if (!deviations_ || deviations_->values.empty()) {
        svg << "    <rect id=\"deviation-frame\" class=\"frame\" x=\"" << px(f.left) << "\" y=\"" << px(f.top)
            << "\" width=\"" << px(f.width()) << "\" height=\"" << px(f.height()) << "\"/>\n"
            << "    <text x=\"" << px(f.centerX()) << "\" y=\"" << px(f.centerY())
            << "\" text-anchor=\"middle\">no deviations: the fit did not succeed</text>\n  </g>\n";
        return;
    }
    const Deviations& d = *deviations_;
    std::vector<Deviation> values = d.values;
    // The layouts rely on this order: the first and last values give the range, the line joins
    // neighbours, and the polar gap compares adjacent angles. The copy leaves the stored order
    // alone.
    std::sort(values.begin(), values.end(),
              [](const Deviation& a, const Deviation& b) { return a.position < b.position; });
    // Starting from the zone keeps its limits in view even if all deviations are smaller. A NaN
    // deviation does not change the maximum, because std::max keeps its first argument then.
    double largest = d.zone;
    for (const auto& v : values) {
        largest = std::max(largest, std::abs(v.value));
    }
    if (!(largest > 0.0)) {
        largest = 1.0;  // exact data: any scale shows the zeros
    }
    if (d.layout == DeviationLayout::Polar) {
        writePolarDeviations(svg, d, values, largest);
    } else {
        writeLinearDeviations(svg, d, values, largest);
    }
    svg << "  </g>\n";
}

namespace {

// Looks up the record's own index, not its place in the sorted values, which sorting has changed.
bool isContact(const Deviations& d, std::int64_t index) {
    return std::find(d.contacts.begin(), d.contacts.end(), index) != d.contacts.end();
}

void writeContact(std::ostream& svg, double x, double y) {
    svg << "    <circle class=\"contact\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"" << px(kHollowRadius + 1)
        << "\"/>\n";
}

}  // namespace

// Draws deviations as radial offsets from a base circle, with the position as an angle in radians,
// counterclockwise from the right. Reference curves, points and the scale bar share the factor k,
// so they can be compared directly.
void Picture::writePolarDeviations(std::ostream& svg, const Deviations& d,
                                   const std::vector<Deviation>& values, double largest) const {
    const Frame& f = kDeviationFrame;
    for (const auto& r : d.references) {
        // The sum is the largest magnitude that offset + a cos + b sin can reach. For offset 1, a
        // 3 and b 4 it is 1 + 5 = 6.
        largest = std::max(largest, std::abs(r.offset) + std::hypot(r.a, r.b));
    }
    const double base = 0.3 * std::min(f.width(), f.height());  // the reference circle, pixels
    // The base circle has a radius of 78 pixels here. With a reference of 39 units the own scale
    // is 2 pixels per unit; a largest deviation of 0.01 then gives 46.8 / 0.01 / 2 = 2340, rounded
    // down to a magnification of 2000 and a k of 4000.
    const double ownScale = d.reference > 0.0 ? base / d.reference : 1.0;
    // Pixels per unit of deviation: the largest reaches 0.6 of the base
    // radius; the magnification over the reference's own scale is rounded
    // down to 1, 2 or 5 times a power of ten.
    const double magnification = niceBelow(0.6 * base / largest / ownScale);
    const double k = magnification * ownScale;
    const double cx = f.centerX(), cy = f.centerY();
    const auto at = [&](double angle, double value, double& x, double& y) {
        // A deviation further inwards than the base radius stops at the center; a negative radius
        // would put it on the opposite side.
        const double r = std::max(0.0, base + k * value);
        x = cx + r * std::cos(angle);
        y = cy - r * std::sin(angle);
        return visible(x, y);
    };
    svg << "    <rect id=\"deviation-frame\" class=\"frame\" x=\"" << px(f.left) << "\" y=\"" << px(f.top)
        << "\" width=\"" << px(f.width()) << "\" height=\"" << px(f.height()) << "\"/>\n"
        << "    <g clip-path=\"url(#deviation-area)\">\n"
        << "    <circle class=\"" << d.baseStyle << "\" cx=\"" << px(cx) << "\" cy=\"" << px(cy) << "\" r=\""
        << px(base) << "\"/>\n";
    std::vector<ReferenceCurve> references = d.references;
    // Without reference curves, two circles at the peak and the valley take their place, and the
    // caption further down explains them.
    if (references.empty()) {
        const auto e = extremesOf(d);
        references = {{"band", e->peak, 0.0, 0.0}, {"band", e->valley, 0.0, 0.0}};
    }
    constexpr int kSamples = 180;
    for (const auto& r : references) {
        std::string points;
        for (int s = 0; s < kSamples; ++s) {
            // Samples lie 2 degrees apart; the polygon closes itself, so the full turn is not
            // repeated as a last point.
            const double angle = 2 * std::numbers::pi * s / kSamples;
            double x = 0.0, y = 0.0;
            if (at(angle, r.offset + r.a * std::cos(angle) + r.b * std::sin(angle), x, y)) {
                appendPoint(points, x, y);
            }
        }
        svg << "    <polygon class=\"" << r.style << "\" points=\"" << points << "\"/>\n";
    }
    const std::int64_t stride = strideFor(static_cast<std::int64_t>(values.size()));
    std::string points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        double x = 0.0, y = 0.0;
        const bool contact = isContact(d, values[i].index);
        // Contacts are drawn whatever the stride. The call to at() comes last because it also
        // fills x and y, which the code below needs.
        if ((!contact && i % static_cast<std::size_t>(stride) != 0) || !at(values[i].position, values[i].value, x, y)) {
            continue;
        }
        appendPoint(points, x, y);
        svg << "    <circle class=\"deviation\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"" << px(kDotRadius)
            << "\"/>\n";
        if (contact) {
            writeContact(svg, x, y);
        }
    }
    // Closed when the points go all the way round (no gap of a quarter turn).
    double gap = values.empty() ? 0.0 : values.front().position + 2 * std::numbers::pi - values.back().position;
    // The gap starts as the one from the last angle round to the first and grows to the widest
    // between neighbours. Angles 0, 1, 2 and 3 leave 2π - 3, about 3.28, which exceeds a quarter
    // turn, so the line stays open. All values count here, not just those drawn.
    for (std::size_t i = 1; i < values.size(); ++i) {
        gap = std::max(gap, values[i].position - values[i - 1].position);
    }
    svg << "    <" << (gap < std::numbers::pi / 2 ? "polygon" : "polyline") << " class=\"deviation-line\" points=\""
        << points << "\"/>\n    </g>\n";
    // The scale bar: a nice deviation drawn about 80 pixels long.
    const double bar = niceBelow(80.0 / k);
    const double barX = f.left + 16, barY = f.bottom - 16;
    // The length on the page is k times the rounded value. With a k of 4000 the bar stands for
    // 0.02 and is 80 pixels long; rounding down can shorten it to about 32.
    svg << "    <line class=\"scale-bar\" x1=\"" << px(barX) << "\" y1=\"" << px(barY) << "\" x2=\""
        << px(barX + k * bar) << "\" y2=\"" << px(barY) << "\"/>\n"
        << "    <text class=\"tick-label\" x=\"" << px(barX) << "\" y=\"" << px(barY - 6) << "\">"
        << tickLabel(bar, bar) << " (radial deviation, the data's unit)</text>\n";
    svg << "    <text class=\"magnification\" x=\"" << px(f.left + 8) << "\" y=\"" << px(f.top + 18)
        << "\">radial deviations magnified x" << number(magnification)
        << (d.references.empty() ? "; dashed: peak and valley circles" : "") << "</text>\n"
        << "    <text class=\"axis-label\" x=\"" << px(f.left + 4) << "\" y=\"" << px(f.top - 6) << "\">"
        << escaped("deviations, " + d.what) << "</text>\n";
}

// Draws deviations over a straight position axis. The Along layout ties the vertical scale to the
// horizontal one by a round magnification, while the others simply fill the height.
void Picture::writeLinearDeviations(std::ostream& svg, const Deviations& d,
                                    const std::vector<Deviation>& values, double largest) const {
    const Frame& f = kDeviationFrame;
    double low = values.front().position, high = values.back().position;
    // If all values share one position, the range is opened to one unit, so that the division for
    // the horizontal scale is defined.
    if (!(high > low)) {
        low -= 0.5;
        high += 0.5;
    }
    std::vector<ReferenceCurve> references = d.references;
    if (references.empty() && d.zone > 0.0) {
        references = {{"band", d.zone, 0.0, 0.0}, {"band", -d.zone, 0.0, 0.0}};
    }
    for (const auto& r : references) {
        // A reference is a straight line here, so its largest magnitude lies at one of the two
        // ends and no samples between are needed.
        largest = std::max({largest, std::abs(r.offset + r.a * low), std::abs(r.offset + r.a * high)});
    }
    const double across = (f.width() - 2 * kPadding) / (high - low);  // pixels per unit of position
    // Signed deviations about a middle zero line; distances up from a zero
    // line near the bottom.
    const double zeroY = d.signedValues ? f.centerY() : f.bottom - kPadding / 2;
    // Half the padding stays free at the outer edge. For signed values in this frame the largest
    // one gets 118 pixels.
    double up = (d.signedValues ? f.height() / 2 - kPadding / 2 : f.height() - kPadding) / largest;
    double magnification = 0.0;
    if (d.layout == DeviationLayout::Along) {
        // With 2 pixels per unit of position and a largest deviation of 0.01, up is 11800 and the
        // ratio 5900. It becomes 5000, so up drops to 10000 and the largest deviation takes 100
        // pixels. Rounding down means the data still fits.
        magnification = niceBelow(up / across);
        up = magnification * across;
    }
    // The padding in units of position, so that low - margin falls exactly on the frame's left
    // edge and high + margin on the right one.
    const double margin = kPadding / across;
    // The y limits invert Y() at the frame's edges. They must use the final value of up, after the
    // rounding for Along, or the ticks would not match the points.
    writeAxes(svg, f, "deviation-frame", low - margin, high + margin, (zeroY - f.bottom) / up, (zeroY - f.top) / up,
              d.across, "deviations, " + d.what);
    const auto X = [&](double position) { return f.left + kPadding + (position - low) * across; };
    const auto Y = [&](double value) { return zeroY - value * up; };
    svg << "    <g clip-path=\"url(#deviation-area)\">\n"
        << "    <line class=\"" << d.baseStyle << "\" x1=\"" << px(f.left) << "\" y1=\"" << px(Y(0)) << "\" x2=\""
        << px(f.right)
        << "\" y2=\"" << px(Y(0)) << "\"/>\n";
    for (const auto& r : references) {
        const double t0 = low - margin, t1 = high + margin;
        svg << "    <line class=\"" << r.style << "\" x1=\"" << px(X(t0)) << "\" y1=\"" << px(Y(r.offset + r.a * t0))
            << "\" x2=\"" << px(X(t1)) << "\" y2=\"" << px(Y(r.offset + r.a * t1)) << "\"/>\n";
    }
    const std::int64_t stride = strideFor(static_cast<std::int64_t>(values.size()));
    std::string points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = X(values[i].position), y = Y(values[i].value);
        const bool contact = isContact(d, values[i].index);
        if ((!contact && i % static_cast<std::size_t>(stride) != 0) || !visible(x, y)) {
            continue;
        }
        // Each record gets its own stem from the zero line, because neighbouring records are not
        // joined. The points list then stays empty, and the polyline after the loop is skipped.
        if (d.layout == DeviationLayout::PerRecord) {
            svg << "    <line class=\"deviation-line\" x1=\"" << px(x) << "\" y1=\"" << px(Y(0)) << "\" x2=\"" << px(x)
                << "\" y2=\"" << px(y) << "\"/>\n";
        } else {
            appendPoint(points, x, y);
        }
        svg << "    <circle class=\"deviation\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"" << px(kDotRadius)
            << "\"/>\n";
        if (contact) {
            writeContact(svg, x, y);
        }
    }
    if (!points.empty()) {
        svg << "    <polyline class=\"deviation-line\" points=\"" << points << "\"/>\n";
    }
    svg << "    </g>\n"
        << "    <text class=\"magnification\" x=\"" << px(f.left + 8) << "\" y=\"" << px(f.top + 18) << "\">"
        << (d.layout == DeviationLayout::Along
                ? "deviations magnified x" + number(magnification) + " against the position" +
                      (d.zone > 0.0 && d.references.empty() ? "; dashed: the zone" : "")
                : std::string("one deviation per record, in the data's unit"))
        << "</text>\n";
}

// The row breaks here must follow the same rule as the count in document(), which sets the page
// height; change both together.
void Picture::writeLegend(std::ostream& svg, const std::vector<std::string>& lines) const {
    svg << "  <g id=\"legend\">\n";
    double y = kLegendTop;
    // The keys in one row or more, each a symbol and its text.
    double x = 14.0;
    for (const auto& key : keys_) {
        const double width = keyWidth(key.text);
        // The second condition keeps a key wider than the page on the row it starts, instead of
        // leaving an empty row before it.
        if (x + width > kWidth && x > 14.0) {
            x = 14.0;
            y += kLegendLine;
        }
        // The y of a text is its baseline, so the symbol is raised by 4 pixels to sit beside the
        // middle of the letters.
        const double sy = y - 4;
        // The style chooses the symbol: a short line for these, then a cross or a ring, and a dot
        // for whatever remains. A new style drawn as a line must be listed here, or its key shows
        // a dot.
        if (key.style == "fit" || key.style == "band" || key.style == "target-line" || key.style == "deviation-line" ||
            key.style.starts_with("reference-")) {
            svg << "    <line class=\"" << key.style << "\" x1=\"" << px(x) << "\" y1=\"" << px(sy) << "\" x2=\""
                << px(x + 18) << "\" y2=\"" << px(sy) << "\"/>\n";
        } else if (key.style == "left-out") {
            writeCross(svg, x + 9, sy);
        } else if (key.style == "contact") {
            svg << "    <circle class=\"contact\" cx=\"" << px(x + 9) << "\" cy=\"" << px(sy) << "\" r=\""
                << px(kHollowRadius + 1) << "\"/>\n";
        } else {
            writeDot(svg, key.style, x + 9, sy);
        }
        svg << "    <text x=\"" << px(x + 24) << "\" y=\"" << px(y) << "\">" << escaped(key.text) << "</text>\n";
        x += width;
    }
    // Moves past the last row of keys; without keys the text lines start at the top of the legend.
    if (!keys_.empty()) {
        y += kLegendLine;
    }
    for (const auto& line : lines) {
        svg << "    <text x=\"10\" y=\"" << px(y) << "\">" << escaped(line) << "</text>\n";
        y += kLegendLine;
    }
    svg << "  </g>\n";
}

std::string Picture::document() const {
    const std::vector<std::string> lines = legendLines();
    // The height stands in the opening svg tag, so the rows are counted before anything is
    // written. One row of keys and two text lines give 856 + 18 * 3 + 4 = 914 pixels.
    double keyRows = keys_.empty() ? 0.0 : 1.0;
    {
        double x = 14.0;
        for (const auto& key : keys_) {
            const double width = keyWidth(key.text);
            if (x + width > kWidth && x > 14.0) {
                x = 14.0;
                keyRows += 1.0;
            }
            x += width;
        }
    }
    const double height = kLegendTop + kLegendLine * (keyRows + static_cast<double>(lines.size())) + 4.0;
    std::ostringstream svg;
    // The class names in the stylesheet must match the style strings that the shapes carry. Order
    // counts too: the single rules for .band and .target-line follow the shared rule so that they
    // override it.
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(kWidth) << "\" height=\"" << px(height)
        << "\" viewBox=\"0 0 " << px(kWidth) << " " << px(height) << "\">\n"
        << "  <title>" << escaped(title_) << "</title>\n"
        << "  <style>\n"
        << "    .point { fill: #1f5fa8; } .mapped { fill: #d0661c; } .source { fill: #999999; }\n"
        << "    .target { fill: none; stroke: #1f5fa8; stroke-width: 1.5; }\n"
        << "    .left-out { stroke: #c41e1e; stroke-width: 1.5; fill: none; }\n"
        << "    .fit, .band, .target-line { fill: none; stroke: #178a3c; stroke-width: 1.5; }\n"
        << "    .band { stroke-dasharray: 6 4; stroke-width: 1; } .target-line { stroke: #1f5fa8; }\n"
        << "    .residual { stroke: #888888; stroke-width: 0.75; }\n"
        << "    .contact { fill: none; stroke: #111111; stroke-width: 1.5; }\n"
        << "    .reference-ls, .reference-mz, .reference-mi, .reference-mc { fill: none; stroke-width: 1.5; }\n"
        << "    .reference-ls { stroke: #178a3c; } .reference-mz { stroke: #c41e1e; stroke-dasharray: 6 3; }\n"
        << "    .reference-mi { stroke: #1f5fa8; stroke-dasharray: 2 2; } .reference-mc { stroke: #d0661c; }\n"
        << "    .deviation { fill: #7a1fa2; } .deviation-line { fill: none; stroke: #7a1fa2; stroke-width: 1; }\n"
        << "    .frame { fill: none; stroke: #333333; stroke-width: 1; } .tick, .scale-bar { stroke: #333333; }\n"
        << "    .scale-bar { stroke-width: 2; }\n"
        << "    text { font-family: sans-serif; font-size: 13px; fill: #222222; }\n"
        << "    .tick-label { font-size: 11px; } .magnification { font-weight: bold; }\n"
        << "  </style>\n"
        << "  <defs>\n";
    writeClip(svg, "fit-area", kFitFrame);
    writeClip(svg, "deviation-area", kDeviationFrame);
    svg << "  </defs>\n"
        << "  <rect x=\"0\" y=\"0\" width=\"" << px(kWidth) << "\" height=\"" << px(height) << "\" fill=\"white\"/>\n"
        << "  <text x=\"10\" y=\"20\">" << escaped(heading(title_)) << "</text>\n";
    writeFitPanel(svg);
    writeDeviationPanel(svg);
    writeLegend(svg, lines);
    svg << "</svg>\n";
    return svg.str();
}

// Closing before the test matters, because buffered text may reach the file only then and a full
// disk would show up no earlier. The result is also false if the file was not open to begin with.
// The stream is closed afterwards.
bool Picture::write(std::ofstream& out) const {
    out << document();
    out.close();
    return static_cast<bool>(out);
}

// For streams that the caller goes on using: flushing brings out write errors, but the stream
// stays open.
bool Picture::write(std::ostream& out) const {
    out << document();
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace korfit_cli
