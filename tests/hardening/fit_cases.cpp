/*
 * Builds the table of test cases that fitCases() returns, where each case joins a name, a fit
 * entry looked up by name and a complete FitInput. Small generators make repeatable point sets
 * without random numbers, and path tables pair them with parameters that aim at ordinary,
 * degenerate or rejected input. Helper functions, or loops in fitCases() itself, then cross each
 * path table with the entries that share it. Nothing is fitted or checked here. The form library's
 * cases come ready made from formFitCases() and go last.
 */
#include "fit_cases.h"

#include "form_families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace korfit_hardening {

namespace {

// Twelve points near y = 0.5 x + 1 with a small deterministic wobble and two
// far outliers (indices 3 and 8), so that every search has a clear winner.
std::vector<kmath_vect> lineWithOutliers() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 12; ++i) {
        const double x = i;
        // Cycles through -0.02, 0, 0.02, -0.01, 0.01, so the offsets of any five neighbours
        // cancel.
        const double wobble = 0.01 * ((i * 7) % 5 - 2);
        points.push_back({x, 0.5 * x + 1.0 + wobble});
    }
    // Point 3 lands at y = 7.49 instead of 2.49 and point 8 at 0.99 instead of 4.99, far beyond
    // the 0.02 wobble.
    points[3].y += 5.0;
    points[8].y -= 4.0;
    return points;
}

// 48 points near a line with a few off it: enough for the layered
// minimum-zone search.
std::vector<kmath_vect> longProfile() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 48; ++i) {
        const double x = 0.5 * i;
        // The remainder gives steps of 0.02 between -0.06 and 0.06. The second term lifts the
        // points at i = 5, 18, 31 and 44 by 3.
        const double wobble = 0.02 * ((i * 11) % 7 - 3) + (i % 13 == 5 ? 3.0 : 0.0);
        points.push_back({x, -0.25 * x + 2.0 + wobble});
    }
    return points;
}

// lineWithOutliers with `count` points made non-finite.
std::vector<kmath_vect> withNonFinite(int count) {
    std::vector<kmath_vect> points = lineWithOutliers();
    for (int i = 0; i < count; ++i) {
        // Hits indices 1, 5 and 9, which miss the outliers at 3 and 8. With twelve points, count
        // must not exceed 3. Only x turns into NaN; y stays finite.
        points[static_cast<size_t>(4 * i + 1)].x = std::numeric_limits<double>::quiet_NaN();
    }
    return points;
}

std::vector<kmath_vect> coincident() {
    // Six copies of one point have zero scatter, so no line direction is better than another.
    return std::vector<kmath_vect>(6, kmath_vect{2.5, -1.5});
}

std::vector<kmath_vect> squareCorners() {
    // About the centre (0.5, 0.5) both variances sum to 1 and the mixed term to 0, so the scatter
    // has no principal direction.
    return {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
}

std::vector<kmath_vect> scaledBy(std::vector<kmath_vect> points, double scale) {
    for (kmath_vect& p : points) {
        // Works on the by-value copy. The scales in use are powers of two, which change only the
        // exponents, so the shape is kept without rounding.
        p = kmath_vect{p.x * scale, p.y * scale};
    }
    return points;
}

struct LinePath {
    const char* name;
    int32_t ignoreCount;
    int32_t mode;
    std::vector<kmath_vect> points;
    // Infinite unless a row names a limit, which only exclude3 and negativeThreshold do.
    double rmsThreshold = std::numeric_limits<double>::infinity();
};

std::vector<LinePath> linePaths() {
    // Columns are name, ignoreCount, mode, points and the optional threshold. Several rows depend
    // on the count left over: 7 out of 12 keeps 5 points, and 2 out of 3 keeps a single one. For
    // the scaled rows, 2^400 makes scatter terms near 2^800, whose squares overflow, while 2^-465
    // makes terms near 2^-930, whose squares underflow to zero.
    return {
        {"allPoints", 0, 0, lineWithOutliers()},
        {"exclude1", 1, 0, lineWithOutliers()},
        {"exclude2", 2, 0, lineWithOutliers()},
        {"exclude3", 3, 0, lineWithOutliers(), 0.05},
        {"sortedWindows4", 4, 0, lineWithOutliers()},
        // Regression: with more points left out than kept (k > N - k) the
        // sliding window wrote past the end of its point vector.
        {"sortedWindowsMoreLeftOutThanKept", 7, 0, lineWithOutliers()},
        {"minimumZone", 0, 1, lineWithOutliers()},
        {"minimumZoneExclude2", 2, 1, lineWithOutliers()},
        {"nothingSearched", 3, 0, {{0.0, 0.0}, {1.0, 1.0}}},
        {"onePointDegenerate", 0, 0, {{1.0, 2.0}}},
        {"isotropicDegenerate", 0, 0, squareCorners()},
        {"subsetOfOneDegenerate", 2, 0, {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}},
        {"sortedWindowsCoincident", 4, 0, coincident()},
        {"minimumZoneCoincident", 1, 1, coincident()},
        {"badMode", 0, 2, lineWithOutliers()},
        {"negativeThreshold", 0, 0, lineWithOutliers(), -1.0},
        {"negativeIgnoreCount", -1, 0, lineWithOutliers()},
        {"minimumZoneLayered", 0, 1, longProfile()},
        {"minimumZoneLayeredExclude3", 3, 1, longProfile()},
        {"exclude2NonFinite", 2, 0, withNonFinite(1)},
        {"sortedWindowsNonFinite", 5, 0, withNonFinite(2)},
        {"minimumZoneNonFinite", 1, 1, withNonFinite(1)},
        {"tooManyNonFinite", 1, 0, withNonFinite(2)},
        // Scatter terms whose squares leave the double range.
        {"allPointsHugeSpread", 0, 0, scaledBy(lineWithOutliers(), 0x1p400)},
        {"exclude1HugeSpread", 1, 0, scaledBy(lineWithOutliers(), 0x1p400)},
        {"exclude2TinySpread", 2, 0, scaledBy(lineWithOutliers(), 0x1p-465)},
    };
}

// ---- ellipse ------------------------------------------------------------

// n points near the ellipse with semi-axes 4 and 2.5 about (20, -10), with
// a deterministic wobble, and far outliers at the given indices.
std::vector<kmath_vect> ellipseWithOutliers(int n, std::initializer_list<int> outliers) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        // Evaluated from the left in double, so i / n is never an integer division. The points
        // cover one full turn without repeating the first.
        const double t = 6.283185307179586 * i / n;
        // One factor between 0.98 and 1.02 scales both semi-axes, so a point moves along its ray
        // from the centre.
        const double wobble = 1.0 + 0.01 * ((i * 7) % 5 - 2);
        points.push_back({20.0 + 4.0 * wobble * std::cos(t), -10.0 + 2.5 * wobble * std::sin(t)});
    }
    // Each outlier is pushed further than the one before: {0, 4, 8} moves those points by 6, 9 and
    // 12 in x. The indices must be below n.
    double push = 6.0;
    for (const int index : outliers) {
        points[static_cast<std::size_t>(index)].x += push;
        push += 3.0;
    }
    return points;
}

struct EllipsePath {
    const char* name;
    int32_t ignoreCount;
    std::vector<kmath_vect> points;
    double rmsThreshold = std::numeric_limits<double>::infinity();
};

std::vector<EllipsePath> ellipsePaths() {
    std::vector<kmath_vect> collinear;
    std::vector<kmath_vect> withNan = ellipseWithOutliers(9, {});
    // One bad point out of nine; the row that uses it leaves out one, so eight finite points can
    // remain.
    withNan[4].y = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 8; ++i) {
        // These lie on y = 3 - 0.5 x. The coordinates are multiples of a quarter, so they are
        // exact in binary and rounding adds no spread.
        collinear.push_back({0.5 * i, 3.0 - 0.25 * i});
    }
    // Beyond the fixed-point range: coordinates of 5000 units.
    std::vector<kmath_vect> huge;
    for (int i = 0; i < 8; ++i) {
        // Angles run from 0 to 5.6, less than a full turn, so the eight points are distinct.
        huge.push_back({5000.0 * std::cos(0.8 * i), 4000.0 * std::sin(0.8 * i)});
    }
    // Five points determine a conic. fewestPoints keeps exactly 7 - 2 = 5, while tooFewPoints
    // keeps only 5 - 1 = 4.
    return {
        {"allPoints", 0, ellipseWithOutliers(12, {})},
        {"exclude1", 1, ellipseWithOutliers(9, {3})},
        {"exclude2", 2, ellipseWithOutliers(9, {1, 6})},
        {"exclude3", 3, ellipseWithOutliers(10, {0, 4, 8}), 0.05},
        {"fewestPoints", 2, ellipseWithOutliers(7, {})},
        {"tooFewPoints", 1, ellipseWithOutliers(5, {})},
        {"collinearDegenerate", 0, collinear},
        {"collinearSearchDegenerate", 2, collinear},
        {"nanPointLeftOut", 1, withNan},
        {"outOfFixedPointRange", 0, huge},
        {"negativeThreshold", 0, ellipseWithOutliers(8, {}), -1.0},
        {"negativeIgnoreCount", -1, ellipseWithOutliers(8, {})},
    };
}

// ---- pairwise fits ------------------------------------------------------

kmath_vect mapped(const kmath_xformLinear& t, const kmath_vect& p) {
    // Matrix first, translation second. The pairwise inputs are built with this, so it fixes the
    // direction of the transform: from the source point to its image.
    return {t.matrix.m00 * p.x + t.matrix.m01 * p.y + t.translation.x,
            t.matrix.m10 * p.x + t.matrix.m11 * p.y + t.translation.y};
}

kmath_xformLinear rotation(double angle, double sx, double sy, double tx, double ty) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The factors sit on the columns, so a point is scaled along x and y first, then turned, then
    // shifted. The order matters only when sx and sy differ, as in axisScaled.
    return {{tx, ty}, {c * sx, -s * sy, s * sx, c * sy}};
}

// Eight points in general position.
std::vector<kmath_vect> generalPoints() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 8; ++i) {
        // Different frequencies in x and y plus a slow drift keep the points off a common line and
        // away from symmetry.
        points.push_back({3.0 * std::cos(0.9 * i) + 0.1 * i, 2.0 * std::sin(1.3 * i)});
    }
    return points;
}

std::vector<double> weightsFor(std::size_t count, double first, double step) {
    std::vector<double> weights;
    for (std::size_t i = 0; i < count; ++i) {
        // A negative step runs through zero: weightsFor(10, 1.0, -0.2) goes from 1.0 down to -0.8,
        // yet its sum is still 1. A step of 0 gives equal weights.
        weights.push_back(first + step * static_cast<double>(i));
    }
    return weights;
}

// Holds a whole FitInput, since these rows alter parallel arrays and not just a few parameters.
struct PairwisePath {
    const char* name;
    FitInput input;
};

FitInput pointToPointInput(int32_t dof, const kmath_xformLinear& t, std::size_t count = 8) {
    FitInput input;
    input.params.dof = dof;
    std::vector<kmath_vect> from = generalPoints();
    // Keeps the first count points. More than 8 would append filler points that are not part of
    // the set.
    from.resize(count);
    input.fromPoints = from;
    for (const kmath_vect& p : from) {
        // Exact images apart from rounding, so a fit whose model includes t can reach a residual
        // near zero.
        input.points.push_back(mapped(t, p));
    }
    input.weights = weightsFor(count, 1.0, 0.1);
    return input;
}

std::vector<PairwisePath> pointToPointPaths() {
    // The determinant is 1.2 * 0.9 + 0.3 * 0.4 = 1.2: orientation is kept, but the columns are
    // neither perpendicular nor of equal length.
    const kmath_xformLinear affine{{2.0, -1.0}, {1.2, -0.3, 0.4, 0.9}};
    // The determinant is -1, so this is a reflection that no pure rotation can reproduce.
    const kmath_xformLinear mirror{{0.5, 0.25}, {std::cos(0.3), std::sin(0.3), std::sin(0.3), -std::cos(0.3)}};
    // The dof matches the freedom of the transform that made the data: 3 rigid, 4 with one scale,
    // 5 with two, 6 affine. Each pair gives two equations, so two pairs just settle the four
    // unknowns of a similarity but leave an affine fit two short.
    std::vector<PairwisePath> paths = {
        {"rigid", pointToPointInput(3, rotation(0.3, 1.0, 1.0, 2.0, -1.0))},
        {"rigidReflection", pointToPointInput(3, mirror)},
        {"similarity", pointToPointInput(4, rotation(0.3, 1.5, 1.5, 2.0, -1.0))},
        {"similarityTwoPairs", pointToPointInput(4, rotation(-0.7, 0.5, 0.5, 1.0, 1.0), 2)},
        {"axisScaled", pointToPointInput(5, rotation(0.3, 1.5, 0.7, 2.0, -1.0))},
        {"affine", pointToPointInput(6, affine)},
        {"tooFewPairs", pointToPointInput(6, affine, 2)},
        {"badDof", pointToPointInput(7, affine)},
    };
    FitInput coincident = pointToPointInput(6, affine);
    // Only the source points collapse; their images stay spread out, so the sources do not
    // determine a matrix.
    std::fill(coincident.fromPoints.begin(), coincident.fromPoints.end(), kmath_vect{1.0, 2.0});
    paths.push_back({"coincidentFromPoints", coincident});
    FitInput negativeThreshold = pointToPointInput(6, affine);
    negativeThreshold.params.rmsThreshold = -1.0;
    paths.push_back({"negativeThreshold", negativeThreshold});
    FitInput mismatch = pointToPointInput(6, affine);
    // Seven source points now face eight targets and eight weights.
    mismatch.fromPoints.pop_back();
    paths.push_back({"sizeMismatch", mismatch});
    FitInput zeroWeights = pointToPointInput(6, affine);
    zeroWeights.weights = weightsFor(zeroWeights.points.size(), 0.0, 0.0);
    paths.push_back({"zeroWeightSum", zeroWeights});
    FitInput negativeWeights = pointToPointInput(5, rotation(0.3, 1.5, 0.7, 2.0, -1.0));
    // Weights fall from 2.0 to -0.1. Only the last is negative and the sum stays positive at 7.6,
    // unlike the zero-sum row above.
    negativeWeights.weights = weightsFor(negativeWeights.points.size(), 2.0, -0.3);
    paths.push_back({"someNegativeWeights", negativeWeights});
    FitInput negativeCount = pointToPointInput(6, affine);
    // Overrides just the count handed over; the arrays themselves keep all eight elements.
    negativeCount.arrayCount = -1;
    paths.push_back({"negativeCount", negativeCount});
    return paths;
}

// Lines through the images of the points under an affine transform, at
// varied angles: the fit recovers the transform.
FitInput pointToLineInput(const std::vector<double>& angles, double offset = 0.0) {
    const kmath_xformLinear t{{2.0, -1.0}, {1.2, -0.3, 0.4, 0.9}};
    FitInput input;
    input.points = generalPoints();
    for (std::size_t i = 0; i < input.points.size(); ++i) {
        const kmath_vect q = mapped(t, input.points[i]);
        // Angles are reused in turn, so a list of one makes every line parallel. The list must not
        // be empty, or the modulo divides by zero.
        const double angle = angles[i % angles.size()];
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        kmath_shapeFLine line;
        // The cross product of the direction (c, s) with q puts the line through q; for angle 0 it
        // is simply q.y. The offset then shifts the lines by 0, 1 or 2 times its value in turn, so
        // noisy moves them by 0, 0.01 and 0.02.
        kmath_shapeFLine_initCosSinDistance(&line, c, s, c * q.y - s * q.x + offset * static_cast<double>(i % 3));
        input.lines.push_back(line);
    }
    input.weights = weightsFor(input.points.size(), 1.0, 0.25);
    return input;
}

std::vector<PairwisePath> pointToLinePaths() {
    // One angle for each of the eight points, all different and below pi, so no two lines are
    // parallel.
    const std::vector<double> varied = {0.0, 0.7, 1.4, 2.1, 2.8, 0.35, 1.05, 1.75};
    std::vector<PairwisePath> paths = {
        {"exact", pointToLineInput(varied)},
        {"noisy", pointToLineInput(varied, 0.01)},
        {"parallelLinesSingular", pointToLineInput({0.4})},
    };
    FitInput tooFew = pointToLineInput(varied);
    // All three arrays shrink together; otherwise the row would test a size mismatch. Two lines
    // give only two equations.
    tooFew.points.resize(2);
    tooFew.lines.resize(2);
    tooFew.weights.resize(2);
    paths.push_back({"tooFewSingular", tooFew});
    FitInput zeroWeights = pointToLineInput(varied);
    zeroWeights.weights = weightsFor(zeroWeights.points.size(), 0.0, 0.0);
    paths.push_back({"zeroWeights", zeroWeights});
    FitInput badDof = pointToLineInput(varied);
    // pointToLineInput leaves dof at its default, so this is the only row here that sets it.
    badDof.params.dof = 5;
    paths.push_back({"badDof", badDof});
    FitInput negativeThreshold = pointToLineInput(varied);
    negativeThreshold.params.rmsThreshold = -1.0;
    paths.push_back({"negativeThreshold", negativeThreshold});
    FitInput mismatch = pointToLineInput(varied);
    mismatch.lines.pop_back();
    paths.push_back({"sizeMismatch", mismatch});
    FitInput negativeCount = pointToLineInput(varied);
    negativeCount.arrayCount = -1;
    paths.push_back({"negativeCount", negativeCount});
    return paths;
}

// ---- parabola --------------------------------------------------------------

// Points near a tilted parabola (own frame y = 0.3 x^2, turned 0.6, vertex
// (2, -1)) with a small deterministic wobble.
std::vector<kmath_vect> nearParabola(int count) {
    std::vector<kmath_vect> points;
    const double c = std::cos(0.6);
    const double s = std::sin(0.6);
    for (int i = 0; i < count; ++i) {
        // Spreads u evenly from -3 to 4, so the vertex at u = 0 is not in the middle. The count
        // must be at least 2, since 1 would give 0 / 0.
        const double u = -3.0 + 7.0 * i / (count - 1);
        const double v = 0.3 * u * u + 0.02 * ((i * 7) % 5 - 2);
        // Turns the own-frame point (u, v) by 0.6 and then moves the vertex to (2, -1).
        points.push_back({2.0 + c * u - s * v, -1.0 + s * u + c * v});
    }
    return points;
}

FitInput parabolaInput(std::vector<kmath_vect> points, int32_t iterations) {
    FitInput input;
    input.params.iterations = iterations;
    // The weights must be sized before the next line moves the points away, because points.size()
    // is not reliable after that.
    input.weights = weightsFor(points.size(), 1.0, 0.1);
    input.points = std::move(points);
    return input;
}

std::vector<PairwisePath> parabolaPaths() {
    std::vector<kmath_vect> exact;  // symmetric about the axis: the interpolated jump at once
    for (int i = -4; i <= 4; ++i) {
        // Nine points on y = 0.5 x^2 + 1, paired as -i and i, so the odd moments cancel under
        // equal weights.
        exact.push_back({static_cast<double>(i), 0.5 * i * i + 1.0});
    }
    std::vector<kmath_vect> collinear;
    for (int i = 0; i < 8; ++i) {
        collinear.push_back({1.0 + i, 2.0 + 0.5 * i});
    }
    std::vector<PairwisePath> paths = {
        {"onePass", parabolaInput(nearParabola(12), 1)},
        {"search", parabolaInput(nearParabola(12), 12)},
        {"exactSymmetric", parabolaInput(exact, 3)},
        {"iterationsZero", parabolaInput(nearParabola(12), 0)},
        {"onePointDegenerate", parabolaInput({{1.0, 2.0}}, 1)},
        {"twoPointsSingular", parabolaInput({{0.0, 0.0}, {1.0, 1.0}}, 1)},
        {"collinearSingular", parabolaInput(collinear, 2)},
    };
    std::vector<kmath_vect> withNaN = nearParabola(12);
    // A single NaN among twelve points; no ignoreCount is set here to leave it out.
    withNaN[4].y = std::numeric_limits<double>::quiet_NaN();
    paths.push_back({"nonFiniteDegenerate", parabolaInput(withNaN, 1)});
    FitInput fewerWeights = parabolaInput(nearParabola(12), 2);
    // Eleven weights for twelve points; the row after it has thirteen, so both directions of
    // mismatch occur.
    fewerWeights.weights.pop_back();
    paths.push_back({"fewerWeights", fewerWeights});
    FitInput moreWeights = parabolaInput(nearParabola(12), 2);
    moreWeights.weights.push_back(5.0);
    paths.push_back({"moreWeights", moreWeights});
    return paths;
}

// Crosses every entry with every path. The case name joins both, so a path shared by several
// entries still gets distinct names.
void addCases(std::vector<FitCase>& cases, std::initializer_list<const char*> entries,
              const std::vector<PairwisePath>& paths) {
    for (const char* entryName : entries) {
        const FitEntry* entry = findFitEntry(entryName);
        // A misspelt entry name stops the run at once instead of storing a null entry in the
        // cases.
        if (entry == nullptr) {
            std::fprintf(stderr, "fit case table: no entry %s\n", entryName);
            std::abort();
        }
        for (const PairwisePath& path : paths) {
            cases.push_back({std::string(entryName) + "_" + path.name, entry, path.input});
        }
    }
}

// ---- circle ---------------------------------------------------------------

// Ten points near a circle of radius 3 about (1, -2), with an outlier inside
// (index 2) and one outside (index 7).
std::vector<kmath_vect> circleWithOutliers() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 10; ++i) {
        // Angles run from 0.3 to 5.7, most of a full turn, so the arc pins down both centre and
        // radius.
        const double a = 0.3 + 0.6 * i;
        const double r = 3.0 + 0.01 * ((i * 7) % 5 - 2);
        points.push_back({1.0 + r * std::cos(a), -2.0 + r * std::sin(a)});
    }
    // Replaces the points outright: (1.5, -1.5) is about 0.71 from the centre and (9, 4) is
    // exactly 10, against a radius near 3.
    points[2] = {1.5, -1.5};
    points[7] = {9.0, 4.0};
    return points;
}

std::vector<kmath_vect> collinearPoints() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 7; ++i) {
        // Seven points on y = 1 - 0.5 x, which no circle of finite radius fits exactly.
        points.push_back({0.5 * i, 1.0 - 0.25 * i});
    }
    return points;
}

struct CirclePath {
    const char* name;
    FitParams params;
    std::vector<kmath_vect> points;
    std::vector<double> weights;  // empty: weight 1 for every point
    std::optional<int32_t> arrayCount = std::nullopt;
};

// Fields not set here keep the FitParams defaults; callers change mode, radius, refinement or
// threshold on the returned copy.
FitParams circleParams(int32_t ignoreCount, int32_t algebraicMethod = 0) {
    FitParams p;
    p.ignoreCount = ignoreCount;
    p.algebraicMethod = algebraicMethod;
    return p;
}

// The paths of the four circle entries; rows whose ignoreCount is not 0
// are failure rows of the weighted entries.
std::vector<CirclePath> circlePaths() {
    // An empty weight list is filled in later by addCirclePaths. The negativeWeight row has four
    // negative weights but a sum of 1, so it differs from zeroWeights, where the sum itself
    // vanishes.
    std::vector<CirclePath> paths = {
        {"allPoints", circleParams(0), circleWithOutliers(), {}},
        {"search1", circleParams(1), circleWithOutliers(), {}},
        {"search2", circleParams(2), circleWithOutliers(), {}},
        {"pratt", circleParams(0, 1), circleWithOutliers(), {}},
        {"taubin", circleParams(0, 2), circleWithOutliers(), {}},
        {"augmentedTaubin", circleParams(0, 3), circleWithOutliers(), {}},
        {"correctedTaubin", circleParams(0, 4), circleWithOutliers(), {}},
        {"collinearDegenerate", circleParams(0), collinearPoints(), {}},
        {"collinearSearchDegenerate", circleParams(2), collinearPoints(), {}},
        {"collinearAlgebraicDegenerate", circleParams(0, 3), collinearPoints(), {}},
        {"tooFewPoints", circleParams(0), {{0.0, 0.0}, {1.0, 1.0}}, {}},
        {"paramCombination", circleParams(1, 2), circleWithOutliers(), {}},
        {"zeroWeights", circleParams(0), circleWithOutliers(), std::vector<double>(10, 0.0)},
        {"negativeWeight", circleParams(0), circleWithOutliers(), weightsFor(10, 1.0, -0.2)},
        {"negativeCount", circleParams(0), circleWithOutliers(), {}, -1},
    };
    // The fixed-radius path and the refinement (mode, fixedRadius, refine).
    struct Variant {
        const char* name;
        int32_t ignoreCount;
        int32_t algebraicMethod;
        int32_t mode;
        double fixedRadius;
        int32_t refine;
        std::vector<kmath_vect> points;
    };
    // Rows with mode 1 use fixedRadius; the mode 0 rows carry 1.0 in that column. With ten points,
    // search4 has 2k = 8 and still selects, while search5Sorted reaches 10 and sorts.
    const Variant variants[] = {
        {"fixedRadius", 0, 0, 1, 3.0, 0, circleWithOutliers()},
        {"fixedRadiusSearch2", 2, 0, 1, 3.0, 0, circleWithOutliers()},
        {"fixedRadiusZero", 0, 0, 1, 0.0, 0, circleWithOutliers()},
        {"fixedRadiusCollinearDegenerate", 1, 0, 1, 3.0, 0, collinearPoints()},
        {"refine", 0, 0, 0, 1.0, 1, circleWithOutliers()},
        {"refineSearch2", 2, 0, 0, 1.0, 1, circleWithOutliers()},
        {"refineTaubin", 0, 2, 0, 1.0, 1, circleWithOutliers()},
        {"refineFixedRadius", 0, 0, 1, 2.5, 1, circleWithOutliers()},
        {"refineFixedRadiusSearch2", 2, 0, 1, 3.0, 1, circleWithOutliers()},
        {"refineFixedRadiusPratt", 0, 1, 1, 3.0, 1, circleWithOutliers()},
        // The outlier searches' selection of the nearest and farthest points
        // (k = 3, 4), their whole sort when 2k reaches the point count
        // (k = 5, 7), and both radius modes.
        {"search3", 3, 0, 0, 1.0, 0, circleWithOutliers()},
        {"search4", 4, 0, 0, 1.0, 0, circleWithOutliers()},
        {"search5Sorted", 5, 0, 0, 1.0, 0, circleWithOutliers()},
        {"fixedRadiusSearch1", 1, 0, 1, 3.0, 0, circleWithOutliers()},
        {"fixedRadiusSearch4", 4, 0, 1, 3.0, 0, circleWithOutliers()},
        {"fixedRadiusSearch7Sorted", 7, 0, 1, 3.0, 0, circleWithOutliers()},
    };
    for (const Variant& v : variants) {
        FitParams p = circleParams(v.ignoreCount, v.algebraicMethod);
        p.mode = v.mode;
        p.fixedRadius = v.fixedRadius;
        p.refine = v.refine;
        paths.push_back({v.name, p, v.points, {}});
    }
    // Built by hand because neither circleParams nor Variant carries a threshold.
    FitParams badThreshold = circleParams(0);
    badThreshold.rmsThreshold = -1.0;
    paths.push_back({"negativeThreshold", badThreshold, circleWithOutliers(), {}});
    return paths;
}

// The algebraic fit's constraint is the parameters' algebraicMethod.
std::vector<CirclePath> algebraicCirclePaths() {
    std::vector<CirclePath> paths;
    // The position in this array is the constraint number, so the order must follow the method
    // numbers that circlePaths passes to circleParams.
    const char* names[] = {"kasa", "pratt", "taubin", "augmentedTaubin", "correctedTaubin"};
    for (int32_t constraint = 0; constraint <= 4; ++constraint) {
        paths.push_back({names[constraint], circleParams(0, constraint), circleWithOutliers(), weightsFor(10, 0.5, 0.1)});
    }
    // 5 is the first number past the loop's range.
    paths.push_back({"badConstraint", circleParams(0, 5), circleWithOutliers(), {}});
    paths.push_back({"noPoints", circleParams(0, 2), {}, {}});
    paths.push_back({"zeroWeights", circleParams(0, 1), circleWithOutliers(), std::vector<double>(10, 0.0)});
    paths.push_back({"collinearDegenerate", circleParams(0, 4), collinearPoints(), {}});
    // Eight weights for ten points. The list is not empty, so addCirclePaths passes it on without
    // filling it up.
    paths.push_back({"fewerWeights", circleParams(0, 2), circleWithOutliers(), weightsFor(8, 1.0, 0.0)});
    return paths;
}

// The fixed-radius centre refinement: the start centre is the first
// from-point, the radius the parameters' fixedRadius.
std::vector<FitCase> centreRefinementCases() {
    const FitEntry* entry = findFitEntry("kmath_refineCircleFixedRadiusCenterPosition");
    struct Path {
        const char* name;
        std::vector<kmath_vect> points;
        kmath_vect start;
        double radius;
        std::optional<int32_t> arrayCount = std::nullopt;
    };
    std::vector<kmath_vect> inliers = circleWithOutliers();
    // The higher index goes first; erasing index 2 first would move the outlier at 7 to 6 and
    // remove the wrong point. Eight points remain.
    inliers.erase(inliers.begin() + 7);
    inliers.erase(inliers.begin() + 2);
    // The start (1.2, -1.9) lies about 0.22 from the true centre. In twoPoints the start is the
    // midpoint, equally far from the two centres whose unit circles pass through both points.
    const Path paths[] = {
        {"refine", inliers, {1.2, -1.9}, 3.0},
        {"negativeRadius", inliers, {1.2, -1.9}, -3.0},
        {"twoPoints", {{0.0, 0.0}, {1.0, 1.0}}, {0.5, 0.5}, 1.0},
        {"zeroRadius", inliers, {1.2, -1.9}, 0.0},
        {"nanPoint", {{0.0, 0.0}, {std::nan(""), 1.0}, {1.0, 0.0}}, {0.5, 0.5}, 1.0},
        {"negativeCount", inliers, {1.2, -1.9}, 3.0, -1},
    };
    std::vector<FitCase> cases;
    for (const Path& path : paths) {
        FitInput input;
        input.points = path.points;
        // A single from-point beside eight points is intended here: the field carries the start
        // centre, not a paired array.
        input.fromPoints = {path.start};
        input.params.fixedRadius = path.radius;
        input.arrayCount = path.arrayCount;
        cases.push_back({std::string(entry->name) + "_" + path.name, entry, input});
    }
    return cases;
}

void addCirclePaths(std::vector<FitCase>& cases, std::initializer_list<const char*> entries,
                    const std::vector<CirclePath>& paths) {
    for (const char* entryName : entries) {
        const FitEntry* entry = findFitEntry(entryName);
        if (entry == nullptr) {
            std::fprintf(stderr, "fit case table: no entry %s\n", entryName);
            std::abort();
        }
        for (const CirclePath& path : paths) {
            FitInput input;
            input.params = path.params;
            input.points = path.points;
            // Unit weights take the size of the point list, so noPoints gets no weights either. An
            // empty list in a row therefore cannot stand for missing weights.
            input.weights = path.weights.empty() ? std::vector<double>(path.points.size(), 1.0) : path.weights;
            input.arrayCount = path.arrayCount;
            cases.push_back({std::string(entryName) + "_" + path.name, entry, input});
        }
    }
}

}  // namespace

// Appends the groups in a fixed order, so the sequence of cases is the same on each call. Cases
// hold a pointer to their entry but own a copy of their input, so the path tables may be
// temporaries.
std::vector<FitCase> fitCases() {
    std::vector<FitCase> cases;
    for (const char* entryName : {"kmath_lineFit", "kmath_lineFitVector"}) {
        const FitEntry* entry = findFitEntry(entryName);
        for (const LinePath& path : linePaths()) {
            FitInput input;
            input.params.ignoreCount = path.ignoreCount;
            input.params.mode = path.mode;
            input.params.rmsThreshold = path.rmsThreshold;
            input.points = path.points;
            cases.push_back({std::string(entryName) + "_" + path.name, entry, input});
        }
    }
    // The array entry with a count of 0 and below fits an empty set.
    FitInput negativeCount;
    negativeCount.points = lineWithOutliers();
    // The vector still holds twelve points; only the count passed on is below zero.
    negativeCount.arrayCount = -3;
    cases.push_back({"kmath_lineFit_negativeCount", findFitEntry("kmath_lineFit"), negativeCount});

    for (const char* entryName : {"kmath_ellipseFit", "kmath_ellipseFitVector", "kmath_ellipseFit32_8"}) {
        const FitEntry* entry = findFitEntry(entryName);
        for (const EllipsePath& path : ellipsePaths()) {
            FitInput input;
            input.params.ignoreCount = path.ignoreCount;
            input.params.rmsThreshold = path.rmsThreshold;
            input.points = path.points;
            cases.push_back({std::string(entryName) + "_" + path.name, entry, input});
        }
    }
    // kmath_ellipseFitVector is left out of this list, so the negative count goes to the other two
    // entries only.
    for (const char* entryName : {"kmath_ellipseFit", "kmath_ellipseFit32_8"}) {
        FitInput ellipseNegativeCount;
        ellipseNegativeCount.points = ellipseWithOutliers(8, {});
        ellipseNegativeCount.arrayCount = -2;
        cases.push_back({std::string(entryName) + "_negativeCount", findFitEntry(entryName), ellipseNegativeCount});
    }

    // Both entries get the same rows, including those whose weight count differs from the point
    // count.
    addCases(cases, {"kmath_parabolaFitVector", "kmath_parabolaFitWeightedVector"}, parabolaPaths());
    addCases(cases,
             {"kmath_pointToPointFit", "kmath_pointToPointFitWeighted", "kmath_pointToPointFitVector",
              "kmath_pointToPointFitWeightedVector"},
             pointToPointPaths());
    addCases(cases,
             {"kmath_pointToLineFit", "kmath_pointToLineFitWeighted", "kmath_pointToLineFitVector",
              "kmath_pointToLineFitWeightedVector", "kmath_pointToLineFit6Dof_"},
             pointToLinePaths());
    addCirclePaths(cases,
                   {"kmath_circleFit", "kmath_circleFitVector", "kmath_circleFitWeighted",
                    "kmath_circleFitWeightedVector"},
                   circlePaths());
    // These use their own table, since here algebraicMethod alone picks the constraint and no
    // outlier search is set.
    addCirclePaths(cases, {"kf_algebraicCircleFitWeighted", "kf_algebraicCircleFitWeightedVector"},
                   algebraicCirclePaths());
    // The returned temporary lives until the loop ends, so its cases can be moved out instead of
    // copying their point lists.
    for (FitCase& c : centreRefinementCases()) {
        cases.push_back(std::move(c));
    }
    for (FitCase& c : formFitCases()) {
        cases.push_back(std::move(c));
    }
    return cases;
}

}  // namespace korfit_hardening
