// What the fit results handed to Python share: small frozen objects with
// named fields.
//
// A result class binds its fields read-only and allows no new attributes;
// every NumPy array it holds is itself read-only, so a result never changes
// after the fit that made it.
#pragma once

#include <initializer_list>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// The result of the transform fits (point-to-point, point-to-line).
struct TransformFit {
    pybind11::array transform; // 3 x 3 homogeneous affine matrix
    double rms = 0.0;
    bool accepted = false;
};

// Registers TransformFit.
void defineTransformFit(pybind11::module_& module);

// Read-only NumPy arrays built from C values.
pybind11::array frozenVector(double x, double y);
pybind11::array frozenTransform(const kmath_xformLinear& transform);
pybind11::array frozenIndices(const kstd_vector32& indices);

// "Name(field=value, ...)" for a result object, arrays shown as nested lists
// so that every number prints at full precision on one line.
std::string reprOf(pybind11::handle self, const char* className, std::initializer_list<const char*> fields);

inline constexpr const char* kIgnoredDoc = "indices of the points left out (NumPy int array; empty when none)";
inline constexpr const char* kAcceptedDoc = "True when rms < threshold";

}  // namespace korfit_python
