// Accuracy: each library's error on noise-free data, near the origin and far
// from it, and for small parts in large units. Printed as Markdown tables.
#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "peer_accuracy.h"
#include "peer_data.h"

namespace peers {
namespace {

// Shared by all four tables. With noise-free input, the errors printed come from rounding in the
// data and the fits, not from scatter.
constexpr int64_t kAccuracyPoints = 1000;

struct Placement {
    const char* name;
    double offset;  // distance of the data's centre from the origin, along (1, 1)/sqrt(2) scaled
    double spread;  // half extent of the data
};

// What strains a fit is offset / spread, which runs 0, 1e2, 1e4, 1e6 for the first four rows, then
// 0 and 1e3. The last two rows repeat the test at a tiny scale, where an absolute threshold inside
// a fit would show up.
constexpr Placement kPlacements[] = {
    {"offset 0, spread 100", 0.0, 100.0},     {"offset 1e4, spread 100", 1e4, 100.0},
    {"offset 1e6, spread 100", 1e6, 100.0},   {"offset 1e8, spread 100", 1e8, 100.0},
    {"offset 0, spread 1e-3", 0.0, 1e-3},     {"offset 1, spread 1e-3", 1.0, 1e-3},
};

// The centre is (offset, offset / 2), so its distance from the origin is about 1.118 * offset:
// offset 1e4 gives (10000, 5000), about 11180 away. pointToLineTable repeats this formula for its
// rounding column, so the two must change together.
kmath_vect centreOf(const Placement& p) {
    return kmath_vect{p.offset, 0.5 * p.offset};
}

// The angle between two directions taken as undirected lines, in [0, pi/2].
double lineAngleError(double c1, double s1, double c2, double s2) {
    // atan2 of cross and dot product keeps its precision for tiny angles, where acos of the dot
    // product would lose it, and does not need unit vectors.
    const double angle = std::fabs(std::atan2(c1 * s2 - s1 * c2, c1 * c2 + s1 * s2));
    // A fit may return either sense of a line. For (1, 0) against (-1, 0) the angle is pi, and pi
    // - angle brings it to 0.
    return std::fmin(angle, peers::kPi - angle);
}

std::string format(double value) {
    // The tables start their korfit errors as NaN and overwrite them only after a successful fit,
    // so a failure ends up here as a word instead of a number.
    if (!std::isfinite(value)) {
        return "failed";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1e", value);
    return text;
}

// Writes the Markdown heading and separator rows. The leading "data" column is added here, so
// `columns` names only the values, and each printRow call must pass exactly that many, in the same
// order.
void printHeader(const char* title, const std::vector<std::string>& columns) {
    std::printf("\n%s\n\n| data |", title);
    for (const std::string& c : columns) {
        std::printf(" %s |", c.c_str());
    }
    std::printf("\n|---|");
    for (size_t i = 0; i < columns.size(); ++i) {
        std::printf("---|");
    }
    std::printf("\n");
}

void printRow(const char* name, const std::vector<double>& values) {
    std::printf("| %s |", name);
    for (const double v : values) {
        std::printf(" %s |", format(v).c_str());
    }
    std::printf("\n");
}

void lineTable() {
    printHeader("Line direction error (rad), noise-free points", {"korfit", "cv::fitLine DIST_L2"});
    constexpr double kAngle = 0.6435;
    const double c = std::cos(kAngle);
    const double s = std::sin(kAngle);
    for (const Placement& p : kPlacements) {
        const auto points = linePoints(kAccuracyPoints, centreOf(p), kAngle, p.spread, 0.0, 7);
        // Stays NaN if either the construction or the fit reports a negative status. The result is
        // destructed only when its construction succeeded.
        double ours = NAN;
        kmath_lineFitParams params;
        kmath_lineFitResult result;
        kmath_lineFitParams_init(&params);
        if (kmath_lineFitResult_construct(&result) >= 0) {
            if (kmath_lineFit(points.data(), static_cast<int32_t>(points.size()), &params, &result) >= 0) {
                ours = lineAngleError(result.line.cosine, result.line.sine, c, s);
            }
            kmath_lineFitResult_destruct(&result);
        }
        // The conversion to float is part of OpenCV's error in this table: near 1e8 neighbouring
        // floats are 8 apart, coarse against a spread of 100.
        std::vector<cv::Point2f> floats;
        for (const kmath_vect& q : points) {
            floats.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
        }
        cv::Vec4f line;
        cv::fitLine(floats, line, cv::DIST_L2, 0.0, 0.01, 0.01);
        // The first two entries of `line` are the direction; the last two, a point on the line,
        // are not compared.
        const double theirs = lineAngleError(line[0], line[1], c, s);
        printRow(p.name, {ours, theirs});
    }
}

void similarityTable() {
    printHeader("Similarity transform, noise-free pairs: relative scale error and angle error (rad)",
                {"korfit scale", "korfit angle", "Eigen::umeyama scale", "Eigen::umeyama angle"});
    constexpr double kScale = 1.25;
    constexpr double kAngle = 0.4;
    for (const Placement& p : kPlacements) {
        const kmath_vect centre = centreOf(p);
        // The shift scales with the spread, but the rotation is about the origin, not the data's
        // centre, so an offset moves the `to` points far out as well.
        const auto pairs = similarPairs(kAccuracyPoints, centre, p.spread, kScale, kAngle,
                                        kmath_vect{0.25 * p.spread, -0.5 * p.spread}, 0.0, 11);
        double oursScale = NAN;
        double oursAngle = NAN;
        kmath_pointToPointFitParams params;
        kmath_pointToPointFitResult result;
        kmath_pointToPointFitParams_init(&params);
        // A plane similarity has four parameters: scale, angle and two translations.
        params.dof = 4;
        if (kmath_pointToPointFitResult_construct(&result) >= 0) {
            // Targets go before sources here, while Eigen::umeyama below takes the sources first.
            // Swapping them would yield the inverse, with scale 0.8 instead of 1.25.
            if (kmath_pointToPointFit(&params, pairs.to.data(), pairs.from.data(),
                                      static_cast<int32_t>(pairs.from.size()), &result) >= 0) {
                const kmath_matrix& m = result.transform.matrix;
                // The first column of a scaled rotation is (k cos t, k sin t), so its length is
                // the scale and its atan2 the angle. The angle difference needs no wrapping
                // because 0.4 is far from +-pi.
                oursScale = std::fabs(std::hypot(m.m00, m.m10) / kScale - 1.0);
                oursAngle = std::fabs(std::atan2(m.m10, m.m00) - kAngle);
            }
            kmath_pointToPointFitResult_destruct(&result);
        }
        using Matrix2X = Eigen::Matrix<double, 2, Eigen::Dynamic>;
        // Views the points in place as a 2 x N column-major matrix. This relies on kmath_vect
        // being exactly two adjacent doubles, x then y, and on `pairs` outliving the maps.
        const Eigen::Map<const Matrix2X> from(reinterpret_cast<const double*>(pairs.from.data()), 2, static_cast<Eigen::Index>(pairs.from.size()));
        const Eigen::Map<const Matrix2X> to(reinterpret_cast<const double*>(pairs.to.data()), 2, static_cast<Eigen::Index>(pairs.to.size()));
        const Eigen::Matrix3d t = Eigen::umeyama(from, to, true);
        const double theirScale = std::fabs(std::hypot(t(0, 0), t(1, 0)) / kScale - 1.0);
        const double theirAngle = std::fabs(std::atan2(t(1, 0), t(0, 0)) - kAngle);
        printRow(p.name, {oursScale, oursAngle, theirScale, theirAngle});
    }
}

// Largest error of the linear part's entries against the true matrix.
double matrixError(const kmath_matrix& m, const kmath_matrix& truth) {
    return std::fmax(std::fmax(std::fabs(m.m00 - truth.m00), std::fabs(m.m01 - truth.m01)),
                     std::fmax(std::fabs(m.m10 - truth.m10), std::fabs(m.m11 - truth.m11)));
}

void pointToLineTable() {
    printHeader("Point-to-line affine fit, noise-free correspondences: largest error of the linear part",
                {"korfit", "Eigen normal equations", "rounding of the data (eps * offset / spread)"});
    for (const Placement& p : kPlacements) {
        const kmath_xformLinear truth{{0.03 * p.spread, -0.04 * p.spread}, {1.01, 0.02, -0.03, 0.98}};
        const PointLineSet set = pointLineSet(kAccuracyPoints, centreOf(p), p.spread, truth, 0.0, 13);
        double ours = NAN;
        kmath_pointToLineFitParams params;
        kmath_pointToLineFitResult result;
        kmath_pointToLineFitParams_init(&params);
        if (kmath_pointToLineFitResult_construct(&result) >= 0) {
            if (kmath_pointToLineFit(&params, set.points.data(), set.lines.data(),
                                     static_cast<int32_t>(set.points.size()), &result) >= 0) {
                ours = matrixError(result.transform.matrix, truth.matrix);
            }
            kmath_pointToLineFitResult_destruct(&result);
        }
        Eigen::Matrix<double, 6, 6> ata = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> atb = Eigen::Matrix<double, 6, 1>::Zero();
        for (size_t i = 0; i < set.points.size(); ++i) {
            const kmath_vect& q = set.points[i];
            const kmath_shapeFLine& l = set.lines[i];
            Eigen::Matrix<double, 6, 1> a;
            // A line is c*y - s*x = d. Putting the mapped point in and changing sign gives a . u =
            // -d for u = (m00, m01, tx, m10, m11, ty), which is why atb subtracts distance * a.
            a << l.sine * q.x, l.sine * q.y, l.sine, -l.cosine * q.x, -l.cosine * q.y, -l.cosine;
            ata += a * a.transpose();
            atb -= l.distance * a;
        }
        // The coordinates are deliberately uncentred in this baseline. Forming a * a^T squares the
        // condition number, so its error grows much faster with offset / spread than the rounding
        // column.
        const Eigen::Matrix<double, 6, 1> u = ata.ldlt().solve(atb);
        // Entries 2 and 5 of u are the translation and are skipped.
        const kmath_matrix theirs{u[0], u[1], u[3], u[4]};
        // A yardstick, not a measured error: double epsilon times the centre's distance in
        // spreads, at least 1. Offset 1e6 with spread 100 gives 2.2e-16 * 11180, about 2.5e-12.
        const double floor = 2.220446049250313e-16 * std::fmax(1.0, std::hypot(p.offset, 0.5 * p.offset) / p.spread);
        printRow(p.name, {ours, matrixError(theirs, truth.matrix), floor});
    }
}

// Centre error relative to the minor semi-axis and the semi-axes' relative
// errors, for an ellipse with semi-axes (a, b) = (0.6, 0.25) * spread.
struct EllipseErrors {
    double centre = NAN;
    double major = NAN;
    double minor = NAN;
};

// Expects semi-axes, not full axes, with the larger first in both the fitted and the true pair, so
// callers sort theirs beforehand. The rotation angle is not checked.
EllipseErrors ellipseErrors(kmath_vect centre, double major, double minor, kmath_vect truthCentre, double a,
                            double b) {
    EllipseErrors e;
    e.centre = std::hypot(centre.x - truthCentre.x, centre.y - truthCentre.y) / b;
    e.major = std::fabs(major / a - 1.0);
    e.minor = std::fabs(minor / b - 1.0);
    return e;
}

void ellipseTable() {
    printHeader("Ellipse, noise-free points: centre error / minor semi-axis, relative errors of the semi-axes",
                {"korfit centre", "korfit axes", "fitEllipseDirect centre", "fitEllipseDirect axes",
                 "fitEllipseAMS centre", "fitEllipseAMS axes", "fitEllipse centre", "fitEllipse axes"});
    for (const Placement& p : kPlacements) {
        const kmath_vect centre = centreOf(p);
        const double a = 0.6 * p.spread;
        const double b = 0.25 * p.spread;
        const auto points = ellipsePoints(kAccuracyPoints, centre, a, b, 0.5, 0.0, 17);
        std::vector<double> row;
        EllipseErrors ours;
        kmath_ellipseFitParams params;
        kmath_ellipseFitResult result;
        kmath_ellipseFitParams_init(&params);
        if (kmath_ellipseFitResult_construct(&result) >= 0) {
            if (kmath_ellipseFit(points.data(), static_cast<int32_t>(points.size()), &params, &result) >= 0) {
                const kmath_shapeEllipse& e = result.ellipse;
                // Sorting the radii makes the comparison independent of which one the fit lists
                // first.
                ours = ellipseErrors(e.center, std::fmax(e.radii[0], e.radii[1]), std::fmin(e.radii[0], e.radii[1]),
                                     centre, a, b);
            }
            kmath_ellipseFitResult_destruct(&result);
        }
        row.push_back(ours.centre);
        row.push_back(std::fmax(ours.major, ours.minor));
        std::vector<cv::Point2f> floats;
        for (const kmath_vect& q : points) {
            floats.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
        }
        // The three functions share one signature, which lets the list deduce a single pointer
        // type. Their order must match the header: two korfit values plus three pairs fill its
        // eight columns.
        for (auto fit : {&cv::fitEllipseDirect, &cv::fitEllipseAMS, &cv::fitEllipse}) {
            const cv::RotatedRect box = fit(floats);
            // RotatedRect sizes are full axes.
            const double w = 0.5 * box.size.width;
            const double h = 0.5 * box.size.height;
            const EllipseErrors theirs =
                ellipseErrors(kmath_vect{box.center.x, box.center.y}, std::fmax(w, h), std::fmin(w, h), centre, a, b);
            row.push_back(theirs.centre);
            row.push_back(std::fmax(theirs.major, theirs.minor));
        }
        printRow(p.name, row);
    }
}

}  // namespace

// Each table generates its own data from a fixed seed, so the order here affects only the layout
// of the output.
void printAccuracyTables() {
    lineTable();
    similarityTable();
    pointToLineTable();
    ellipseTable();
}

}  // namespace peers
