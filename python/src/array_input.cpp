/*
 * Turns Python arguments into the contiguous arrays, records and scalars that the C fits read, and
 * raises an error naming the argument when one does not qualify. An array argument becomes a NumPy
 * array, is checked by dtype and shape, and is used in place or converted once to the element type
 * wanted. The array structs returned hold a reference to that NumPy array beside a raw pointer
 * into it, so the pointer is good for as long as the struct lives. Conversion and checks go
 * through Python calls and need the GIL.
 */
#include "array_input.h"

#include <cmath>
#include <limits>
#include <string>

namespace py = pybind11;

namespace korfit_python {
namespace {

// A line's direction must be a unit vector; this admits the rounding of any
// cos/sin pair or normalised vector while rejecting an unnormalised one.
constexpr double kUnitTolerance = 1e-9;

std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis) {
        text += std::to_string(array.shape(axis));
        // The comma follows Python's tuples: (5,) for one axis, (4, 3) for two, and () for an
        // array without axes.
        text += (array.ndim() == 1) ? "," : (axis + 1 < array.ndim() ? ", " : "");
    }
    return text + ")";
}

std::string dtypeText(const py::array& array) {
    return py::str(array.dtype()).cast<std::string>();
}

// numpy.asarray(object), with its failures (ragged nesting, objects that are
// no sequence of numbers) reported against the argument.
py::array asArray(py::handle object, const char* name, const char* expected) {
    // an ndarray as it is: numpy.asarray would hand back the same object
    if (Py_TYPE(object.ptr()) == py::detail::npy_api::get().PyArray_Type_) {
        return py::reinterpret_borrow<py::array>(object);
    }
    try {
        return py::module_::import("numpy").attr("asarray")(object);
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_ValueError)) {
            throw py::value_error(std::string(name) + ": expected " + expected + " (" + error.what() + ")");
        }
        if (error.matches(PyExc_TypeError)) {
            throw py::type_error(std::string(name) + ": expected " + expected + " (" + error.what() + ")");
        }
        throw;
    }
}

// Goes by dtype kind, so floats and integers of any width pass, while bool, complex, string and
// object arrays do not; numpy.require could otherwise turn strings such as "1.5" into numbers.
bool isReal(const py::array& array) {
    const char kind = array.dtype().kind();
    return kind == 'f' || kind == 'i' || kind == 'u';
}

bool isInteger(const py::array& array) {
    const char kind = array.dtype().kind();
    return kind == 'i' || kind == 'u';
}

void requireRows(const py::array& array, py::ssize_t columns, const char* name, const char* expected) {
    // The number of axes is tested first because shape(1) throws its own index error on a 1-D
    // array.
    if (array.ndim() != 2 || array.shape(1) != columns) {
        throw py::value_error(std::string(name) + ": expected " + expected + ", got shape " + shapeText(array));
    }
}

int32_t checkedCount(py::ssize_t count, const char* name) {
    if (count > std::numeric_limits<int32_t>::max()) {
        throw py::value_error(std::string(name) + ": at most 2147483647 entries, got " + std::to_string(count));
    }
    return static_cast<int32_t>(count);
}

// The array itself when it already is C-contiguous and aligned with
// elements of type T, else one converted copy.
template <class T>
py::array inPlaceOrConverted(const py::array& array) {
    // check_ covers element type and memory order but not alignment, hence the separate flag. A
    // slice such as points[::2] is not contiguous and gets copied.
    const bool aligned = (array.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_) != 0;
    if (aligned && py::array_t<T, py::array::c_style>::check_(array)) {
        return array;
    }
    py::list requirements;
    requirements.append("C");
    requirements.append("A");
    return py::module_::import("numpy").attr("require")(array, py::dtype::of<T>(), requirements);
}

// The dtype is judged before any conversion to double. An empty list becomes a float64 array of
// shape (0,), passes here and is left to the callers' shape checks.
py::array realArray(py::handle object, const char* name, const char* expected) {
    py::array array = asArray(object, name, expected);
    if (!isReal(array)) {
        throw py::type_error(std::string(name) + ": expected " + expected + " holding real numbers, got dtype " +
                             dtypeText(array));
    }
    return array;
}

}  // namespace

PointArray toPoints(py::handle object, const char* name) {
    constexpr const char* expected = "an (N, 2) array of points";
    py::array array = realArray(object, name, expected);
    requireRows(array, 2, name, expected);
    PointArray points;
    points.count = checkedCount(array.shape(0), name);
    points.array = inPlaceOrConverted<double>(array);
    // Each row of two doubles is read as one kmath_vect, which relies on that type being exactly
    // two doubles. The pointer must come from points.array, not from array, which may be a
    // different buffer.
    points.data = static_cast<const kmath_vect*>(points.array.data());
    return points;
}

IntPointArray toIntPoints(py::handle object, const char* name) {
    constexpr const char* expected = "an (N, 2) array of integer points";
    py::array array = asArray(object, name, expected);
    // Floating-point input is refused even when its values are whole, instead of being truncated;
    // that includes an empty list, which NumPy makes float64.
    if (!isInteger(array)) {
        throw py::type_error(std::string(name) + ": expected " + expected + ", got dtype " + dtypeText(array));
    }
    requireRows(array, 2, name, expected);
    IntPointArray points;
    points.count = checkedCount(array.shape(0), name);
    // min and max fail on an empty array, and integers of one or two bytes always fit, so both
    // cases skip the scan. A uint32 value of 3000000000 is caught here; converted unchecked it
    // would wrap to -1294967296.
    if (array.size() > 0 && array.dtype().itemsize() >= 4) {
        // Every value must survive the conversion to int32 unchanged.
        const py::object low = array.attr("min")();
        const py::object high = array.attr("max")();
        if (low < py::int_(std::numeric_limits<int32_t>::min()) ||
            high > py::int_(std::numeric_limits<int32_t>::max())) {
            throw py::value_error(std::string(name) + ": values must fit in int32, got the range [" +
                                  py::str(low).cast<std::string>() + ", " + py::str(high).cast<std::string>() +
                                  "]");
        }
    }
    points.array = inPlaceOrConverted<int32_t>(array);
    points.data = static_cast<const int32_t*>(points.array.data());
    return points;
}

WeightArray toWeights(py::handle object, int32_t count, const char* name) {
    WeightArray weights;
    if (object.is_none()) {
        return weights;
    }
    constexpr const char* expected = "a 1-D array of weights, one per point";
    py::array array = realArray(object, name, expected);
    if (array.ndim() != 1) {
        throw py::value_error(std::string(name) + ": expected " + expected + ", got shape " + shapeText(array));
    }
    if (array.shape(0) != count) {
        throw py::value_error(std::string(name) + ": expected " + std::to_string(count) +
                              " weights (one per point), got " + std::to_string(array.shape(0)));
    }
    weights.count = count;
    weights.array = inPlaceOrConverted<double>(array);
    weights.data = static_cast<const double*>(weights.array.data());
    return weights;
}

LineArray toLines(py::handle object, const char* name) {
    constexpr const char* expected = "an (N, 3) array of lines (c, s, d) with c*y - s*x = d";
    py::array array = realArray(object, name, expected);
    requireRows(array, 3, name, expected);
    LineArray lines;
    lines.count = checkedCount(array.shape(0), name);
    lines.array = inPlaceOrConverted<double>(array);
    lines.rows = static_cast<const double*>(lines.array.data());
    // The check reads the converted doubles, the same values the C side gets. Only the direction
    // is tested; d is taken as it is.
    for (int32_t i = 0; i < lines.count; ++i) {
        requireUnitDirection(lines.rows[3 * i], lines.rows[3 * i + 1], name, i);
    }
    return lines;
}

std::vector<kmath_shapeFLine> lineRecords(const LineArray& lines) {
    std::vector<kmath_shapeFLine> records(static_cast<size_t>(lines.count));
    for (int32_t i = 0; i < lines.count; ++i) {
        const double* row = lines.rows + 3 * i;
        kmath_shapeFLine_initCosSinDistance(&records[static_cast<size_t>(i)], row[0], row[1], row[2]);
    }
    return records;
}

void requireUnitDirection(double c, double s, const char* name, int64_t index) {
    // A NaN makes this comparison false and so reaches the throw. For example (0.6, 0.8) has
    // length 1 and passes, while (1, 1) has length 1.414 and is refused.
    if (std::abs(std::hypot(c, s) - 1.0) <= kUnitTolerance) {
        return;
    }
    const std::string which = index < 0 ? std::string(name) : std::string(name) + ": line " + std::to_string(index);
    throw py::value_error(which + " needs a unit direction (c, s), got (" + py::repr(py::float_(c)).cast<std::string>() +
                          ", " + py::repr(py::float_(s)).cast<std::string>() + ")");
}

std::vector<double> toReals(py::handle object, py::ssize_t size, const char* name) {
    const std::string expected = std::to_string(size) + " real numbers";
    py::array array = inPlaceOrConverted<double>(realArray(object, name, expected.c_str()));
    if (array.ndim() != 1 || array.shape(0) != size) {
        throw py::value_error(std::string(name) + ": expected " + expected + ", got shape " + shapeText(array));
    }
    const double* data = static_cast<const double*>(array.data());
    // The returned vector is a copy, since this function's hold on the NumPy array ends with it.
    return std::vector<double>(data, data + size);
}

kmath_xformLinear toTransform(py::handle object, const char* name) {
    constexpr const char* expected = "a 3 x 3 (or 2 x 3) affine matrix";
    py::array array = inPlaceOrConverted<double>(realArray(object, name, expected));
    if (array.ndim() != 2 || array.shape(1) != 3 || (array.shape(0) != 2 && array.shape(0) != 3)) {
        throw py::value_error(std::string(name) + ": expected " + expected + ", got shape " + shapeText(array));
    }
    const double* m = static_cast<const double*>(array.data());
    kmath_xformLinear transform;
    // Row-major: m[0..2] is the first row and m[3..5] the second, so [[1, 0, 5], [0, 1, 7]] gives
    // the identity matrix and the translation (5, 7). Both accepted shapes share these six
    // entries; a third row is not read.
    transform.matrix = kmath_matrix{m[0], m[1], m[3], m[4]};
    transform.translation = kmath_vect{m[2], m[5]};
    return transform;
}

double toReal(py::handle object, const char* name) {
    py::detail::make_caster<double> caster;
    // bool has to be excluded by name: Python's bool is a kind of int and would load as 1.0 or
    // 0.0. The load comes last, and the cast below is valid only after it succeeded.
    if (py::isinstance<py::str>(object) || py::isinstance<py::bool_>(object) || !caster.load(object, true)) {
        throw py::type_error(std::string(name) + ": expected a real number, got " + py::repr(object).cast<std::string>());
    }
    return py::detail::cast_op<double>(caster);
}

int32_t toInt32(int64_t value, const char* name) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throw py::value_error(std::string(name) + ": must fit in int32, got " + std::to_string(value));
    }
    return static_cast<int32_t>(value);
}

}  // namespace korfit_python
