// Turning Python array-likes into the C interface's arrays.
//
// Every check raises TypeError (not real numbers, not integers) or ValueError
// (wrong shape, wrong length, a count the C interface cannot hold, a line
// without a unit direction) with a message naming the argument and what was
// expected, before any fit is called. A C-contiguous, aligned array of the
// element type the C function reads (float64; int32 for fixed-point points)
// is used in place; anything else is converted into a new array once.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// (N, 2) real points. `array` keeps the memory alive while the fit runs.
struct PointArray {
    pybind11::array array;
    const kmath_vect* data = nullptr;
    int32_t count = 0;
};

// N real weights.
struct WeightArray {
    pybind11::array array;
    const double* data = nullptr;
    int32_t count = 0;
};

// (N, 2) integer points in the units of the fixed-point entries.
struct IntPointArray {
    pybind11::array array;
    const int32_t* data = nullptr;
    int32_t count = 0;
};

PointArray toPoints(pybind11::handle object, const char* name);
IntPointArray toIntPoints(pybind11::handle object, const char* name);

// Weights for `count` points; None gives an empty WeightArray (data null).
WeightArray toWeights(pybind11::handle object, int32_t count, const char* name);

// (N, 3) lines (c, s, d), each the points with c*y - s*x = d for a unit
// vector (c, s) (to within 1e-9).
struct LineArray {
    pybind11::array array;
    const double* rows = nullptr; // c, s, d of line i at rows[3 * i]
    int32_t count = 0;
};

LineArray toLines(pybind11::handle object, const char* name);

// The C interface's line records of validated lines.
std::vector<kmath_shapeFLine> lineRecords(const LineArray& lines);

// Raises ValueError unless (c, s) is a unit vector (to within 1e-9); `index`
// names the line in an array, -1 a single line.
void requireUnitDirection(double c, double s, const char* name, int64_t index);

// A 1-D array-like of exactly `size` real numbers, as doubles.
std::vector<double> toReals(pybind11::handle object, pybind11::ssize_t size, const char* name);

// A 3 x 3 (or 2 x 3) affine matrix [[m00, m01, tx], [m10, m11, ty], (0, 0, 1)].
kmath_xformLinear toTransform(pybind11::handle object, const char* name);

// A real number (a Python or NumPy number, not a string or a bool).
double toReal(pybind11::handle object, const char* name);

// A count (ignore, iterations) as the C records' int32.
int32_t toInt32(int64_t value, const char* name);

}  // namespace korfit_python
