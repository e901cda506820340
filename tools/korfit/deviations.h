// The deviations of the kept points from a fit, as each family measures
// them, and the largest on each side: the peak (above, outside) and the
// valley (below, inside).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korfit_cli {

// A signed deviation of a kept point from the fitted shape: what the
// report's peak and valley and the picture's deviation panel show.
struct Deviation {
    std::int64_t index;  // the record
    double position;     // where along the fit: a length for Along, an angle (radians) for Polar, the index for
                         // PerRecord
    double value;        // in the data's unit
};

// How the deviations are laid out in the picture: along the fitted line or
// curve, as a polar plot about the center, or one per record.
enum class DeviationLayout { Along, Polar, PerRecord };

// A reference drawn among the deviations, as its deviation from the fit at
// each position: offset + a t along the fit, offset + a cos(angle) +
// b sin(angle) about a center (a circle whose center is (a, b) off the
// fit's, to first order in the offsets).
struct ReferenceCurve {
    std::string style;  // "band", "reference-ls", "reference-mz", "reference-mi", "reference-mc"
    double offset = 0.0;
    double a = 0.0;
    double b = 0.0;
};

struct Deviations {
    DeviationLayout layout = DeviationLayout::Along;
    std::string what;           // "from the line", "radial, positive outside", ...
    std::string across;         // what the position is, for the picture's axis
    bool signedValues = true;   // false: distances, peak only
    double reference = 0.0;     // Polar: the fitted shape's mean radius, for the plot's scale
    double zone = 0.0;          // > 0: the half width of a zone about the fit, drawn with the deviations
    std::vector<Deviation> values;
    // Drawn instead of the peak and valley circles (Polar) or the zone
    // (Along) when given.
    std::vector<ReferenceCurve> references;
    std::vector<std::int64_t> contacts;  // records marked as contact points
    std::string baseStyle = "fit";       // the style of the fit's own circle or zero line
};


struct DeviationExtremes {
    double peak = 0.0;    // the largest deviation (positive side)
    double valley = 0.0;  // the smallest (negative side); 0 for unsigned deviations
    std::int64_t peakIndex = -1;
    std::int64_t valleyIndex = -1;

    double range() const { return peak - valley; }
};

// Nothing when there are no deviations.
std::optional<DeviationExtremes> extremesOf(const Deviations& deviations);

}  // namespace korfit_cli
