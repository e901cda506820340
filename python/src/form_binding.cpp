// korfit.roundness and korfit.straightness over the form-evaluation library
// (kform_roundnessFit, kform_roundnessFitWeighted, kform_straightnessFit).
#include <cmath>
#include <cstdint>
#include <string>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "failure_detail.h"
#include "fast_call.h"
#include "korform/korform.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// One row serves both directions: referenceOf maps the Python spelling to the C value, and nameOf
// maps the value in a result back.
struct ReferenceName {
    const char* name;
    int32_t reference;
};

constexpr ReferenceName kRoundnessReferences[] = {
    {"ls", kform_lsci}, {"mz", kform_mzci}, {"mi", kform_mici}, {"mc", kform_mcci}};
constexpr ReferenceName kStraightnessReferences[] = {{"ls", kform_lsli}, {"mz", kform_mzli}};

// Count is deduced from the table, so the loop covers exactly its rows. An argument that was not
// given arrives as a null handle and becomes "ls", which means that each table needs an "ls" row.
// The comparison is exact: 'LS' raises ValueError. The text in `expected` serves the message only
// and has to be kept in step with the table by hand.
template <size_t Count>
int32_t referenceOf(py::handle value, const ReferenceName (&names)[Count], const char* expected) {
    const std::string name = value ? textOption(value, "reference") : std::string("ls");
    for (const ReferenceName& entry : names) {
        if (name == entry.name) {
            return entry.reference;
        }
    }
    throw py::value_error(std::string("reference: expected ") + expected + ", got '" + name + "'");
}

// Gives "unknown" for a value outside the table instead of throwing, so a finished fit is still
// returned.
template <size_t Count>
const char* nameOf(int32_t reference, const ReferenceName (&names)[Count]) {
    for (const ReferenceName& entry : names) {
        if (reference == entry.reference) {
            return entry.name;
        }
    }
    return "unknown";
}

// A count of 0 gives an empty tuple. The count must not be negative, since the cast to size_t
// would turn it into a huge length.
py::tuple intsOf(const int32_t* values, int32_t count) {
    py::tuple tuple(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        tuple[static_cast<size_t>(i)] = py::int_(values[i]);
    }
    return tuple;
}

// The tuple is flat: a 3 x 3 covariance comes out as 9 numbers in a row, not as nested rows.
py::tuple realsOf(const double* values, size_t count) {
    py::tuple tuple(count);
    for (size_t i = 0; i < count; ++i) {
        tuple[i] = py::float_(values[i]);
    }
    return tuple;
}

// The indices 0, 1 and 2 follow the name list of roundnessEntry below; reordering that list means
// renumbering here.
py::object roundness(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    kform_roundnessParams params;
    kform_roundnessParams_init(&params);
    params.reference = referenceOf(arguments[1], kRoundnessReferences, "'ls', 'mz', 'mi' or 'mc'");
    // An omitted argument is a null handle, replaced by None here so that omitting weights and
    // passing None take the same path. The null data pointer that stands for no weights then
    // selects the C function.
    const WeightArray weights = toWeights(arguments[2] ? arguments[2] : py::none(), points.count, "weights");

    kform_roundnessResult result;
    kform_roundnessResult_construct(&result);
    // Makes the same test as the lambda below, so an error names the function that was really
    // called. Weights combined with another reference than 'ls' are not refused here; they go to
    // the weighted function, whose status decides.
    const char* function = weights.data == nullptr ? "kform_roundnessFit" : "kform_roundnessFitWeighted";
    // The GIL is released while the lambda runs, so it may touch only the raw arrays and C
    // structs, no Python object. The status is turned into an exception after the call, once
    // Python can be used again.
    const kStatus status = withoutGil([&] {
        return weights.data == nullptr
                   ? kform_roundnessFit(points.data, points.count, &params, &result)
                   : kform_roundnessFitWeighted(points.data, weights.data, points.count, &params, &result);
    });
    // The record owns nothing: no destruct is needed on the way out.
    raiseIfFailed(status, function,
                  FitInput{points.data, points.count, "points", weights.data,
                           params.reference == kform_lsci ? 4 : 3, params.reference == kform_mcci ? 2 : 3});
    // The values are positional, in the order in which kRoundnessDoc lists the fields, so a value
    // added or moved here shifts those after it. Both contact tuples are cut to contactCount, so
    // that entry i of one belongs to entry i of the other.
    return makeResult(ResultType::Roundness,
                      py::make_tuple(nameOf(result.reference, kRoundnessReferences),
                                     pairOf(result.center.x, result.center.y), result.radius, result.innerRadius,
                                     result.outerRadius, result.ront, result.ronp, result.ronv, result.ronq,
                                     intsOf(result.contacts, result.contactCount),
                                     intsOf(result.contactSides, result.contactCount),
                                     pairOf(result.uCenterX, result.uCenterY), result.uRadius,
                                     realsOf(result.covariance, 9), result.pointCount, result.iterations));
}

// Follows the same course as roundness, but has no weights: its entry does not list that name, so
// passing weights raises TypeError during argument parsing.
py::object straightness(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    kform_straightnessParams params;
    kform_straightnessParams_init(&params);
    params.reference = referenceOf(arguments[1], kStraightnessReferences, "'ls' or 'mz'");

    kform_straightnessResult result;
    kform_straightnessResult_construct(&result);
    const kStatus status = withoutGil([&] { return kform_straightnessFit(points.data, points.count, &params, &result); });
    // The count that depends on the reference is the least number of points, 3 for 'ls' and 2 for
    // 'mz', as kStraightnessDoc states for kform_errTooFewPoints.
    raiseIfFailed(status, "kform_straightnessFit",
                  FitInput{points.data, points.count, "points", nullptr, params.reference == kform_lsli ? 3 : 2, 2});
    // The starting values are themselves a unit direction, along x.
    double c = 1.0;
    double s = 0.0;
    kmath_shapeFLine_getCosine(&result.line, &c);
    kmath_shapeFLine_getSine(&result.line, &s);
    // Positional like the roundness tuple, in the order of kStraightnessDoc. The 4 numbers of the
    // covariance are the 2 x 2 matrix of angle and offset, laid flat.
    return makeResult(ResultType::Straightness,
                      py::make_tuple(nameOf(result.reference, kStraightnessReferences), pairOf(c, s), result.offset,
                                     result.angle, result.strt, result.strp, result.strv, result.strq,
                                     intsOf(result.contacts, result.contactCount),
                                     intsOf(result.contactSides, result.contactCount), result.uAngle, result.uOffset,
                                     realsOf(result.covariance, 4), result.pointCount));
}

constexpr const char* kRoundnessDoc = R"(roundness(points, *, reference='ls', weights=None) -> RoundnessFit

The roundness of a profile against a reference circle.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  reference  'ls' least-squares circle (LSCI, default), 'mz' minimum-zone circles
             (MZCI), 'mi' maximum inscribed circle (MICI), 'mc' minimum
             circumscribed circle (MCCI)
  weights    N relative weights >= 0, one per point (default None); 'ls' only

Returns a RoundnessFit: reference, center, radius (MZCI: the mean of the two),
inner_radius and outer_radius (MZCI: the zone's circles; otherwise the least and
largest distance of a point from center), ront (RONt, peak to valley), ronp,
ronv, ronq (the deepest peak and valley and the RMS of the radial deviations
from radius), contacts and contact_sides (the indices of the points that fix
the reference, counterclockwise, +1 on the outer circle, -1 on the inner; none
for 'ls'), u_center, u_radius and covariance (the standard uncertainties and
the 3 x 3 covariance of (cx, cy, r) from the residuals, 'ls' only; 0
otherwise), point_count (the points evaluated) and iterations (the search's
work). The minimum-zone, inscribed and circumscribed references carry a
certificate of optimality that the library checks before it reports them.

Raises FitError: kform_errTooFewPoints (fewer than 4 points for 'ls', 3
otherwise), kform_errNonFinite, kform_errCoincident, kform_errCollinear (points
on one line, except 'mc'), kform_errNotSurrounding ('mi' on points that
surround no centre), kform_errWeightsNotSupported (weights with another
reference than 'ls'), kform_errNegativeWeight, kform_errOutOfRange,
kform_errNotCertified. TypeError or ValueError when points is not an (N, 2)
array of real numbers, the weights do not match, or reference is unknown.)";

constexpr const char* kStraightnessDoc = R"(straightness(points, *, reference='ls') -> StraightnessFit

The straightness of a profile against a reference line.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  reference  'ls' least-squares line (LSLI, default) or 'mz' minimum-zone line
             pair (MZLI)

Returns a StraightnessFit: reference, direction (c, s) and offset d of the line
c*y - s*x = d, angle (of the direction, radians in (-pi, pi]), strt (STRt), strp,
strv, strq (the highest peak on the normal's side and the deepest valley on the
other, and the RMS of the deviations), contacts and contact_sides (the points on the
minimum zone's two lines, in order along the line; none for 'ls'), u_angle,
u_offset and covariance (the standard uncertainties and the 2 x 2 covariance of
(angle, offset), 'ls' only; 0 otherwise) and point_count. Both references
point the way the profile runs, from its first point towards its last (x
positive, then y positive, when the two lie at one position along the line),
so the normal (-s, c) is on the left of the direction of travel.

Raises FitError: kform_errTooFewPoints (fewer than 3 points for 'ls', 2 for
'mz'), kform_errNonFinite, kform_errCoincident, kform_errOutOfRange,
kform_errNotCertified, kmath_errDegenerate (a scatter without a principal
direction). TypeError or ValueError when points is not an (N, 2) array of real
numbers or reference is unknown.)";

// The 1 makes points the only data argument, so roundness(p, reference='mz') works while
// roundness(p, 'mz') raises TypeError. The order of the names sets the indices that the functions
// above use.
KORFIT_FAST_ENTRY(roundnessEntry, roundness, "roundness", 1, "points", "reference", "weights")
KORFIT_FAST_ENTRY(straightnessEntry, straightness, "straightness", 1, "points", "reference")

}  // namespace

void defineFormEvaluation(py::module_& module) {
    // Static because CPython's function objects keep a pointer to the PyMethodDef, not a copy; an
    // ordinary local would be gone once this function returns.
    static PyMethodDef roundnessMethod = fastMethod("roundness", roundnessEntry, kRoundnessDoc);
    static PyMethodDef straightnessMethod = fastMethod("straightness", straightnessEntry, kStraightnessDoc);
    defineFast(module, &roundnessMethod);
    defineFast(module, &straightnessMethod);
}

}  // namespace korfit_python
