// What the fit results handed to Python share.
//
// A result is an instance of one of the classes of korfit._results (tuple
// subclasses: frozen, comparable, hashable and picklable). The bindings build
// it from the tuple of its stored values, in the order the class documents;
// arrays are made from those values only when an attribute is read, so a fit
// pays for no NumPy array it does not hand out.
#pragma once

#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// The result classes, in the order korfit._results registers them.
enum class ResultType { Line, Circle, Ellipse, Parabola, Transform, Roundness, Straightness, Count };

// Registers _core._register_result_types(line, circle, ellipse, parabola, transform,
// roundness, straightness).
void defineResultRegistry(pybind11::module_& module);

// An instance of the class of `type` holding `values`.
pybind11::object makeResult(ResultType type, const pybind11::tuple& values);

// Stored forms of the C values.
pybind11::tuple pairOf(double x, double y);
// (m00, m01, tx, m10, m11, ty)
pybind11::tuple affineOf(const kmath_xformLinear& transform);
pybind11::tuple indicesOf(const kstd_vector32& indices);

}  // namespace korfit_python
