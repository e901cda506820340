/*
 * Turns fit values into instances of Python classes that are registered at run time. Registration
 * fills a table indexed by ResultType, and makeResult looks the class up there and calls it with
 * one tuple of values, so the classes must be registered before the first result is made. The
 * remaining functions turn C values into plain tuples for use as such values.
 */
#include "results.h"

#include <string>

namespace py = pybind11;

namespace korfit_python {
namespace {

// Borrowed from korfit._results, which keeps them for the life of the process.
PyObject* resultTypes[static_cast<int>(ResultType::Count)] = {};

void registerResultTypes(py::object line, py::object circle, py::object ellipse, py::object parabola,
                         py::object transform, py::object roundness, py::object straightness) {
    // Must follow the order of ResultType, as the position here becomes the index in makeResult.
    const py::object types[] = {line, circle, ellipse, parabola, transform, roundness, straightness};
    for (int i = 0; i < static_cast<int>(ResultType::Count); ++i) {
        if (!PyType_Check(types[i].ptr())) {
            throw py::type_error("_register_result_types: expected classes");
        }
        // A repeated registration releases the class held before; on the first one the entry is
        // null and nothing happens.
        Py_XDECREF(resultTypes[i]);
        // Takes a reference of its own, so the class outlives the arguments of this call.
        resultTypes[i] = types[i].inc_ref().ptr();
    }
}

}  // namespace

void defineResultRegistry(py::module_& module) {
    module.def("_register_result_types", &registerResultTypes, "Set by korfit._results at import.",
               py::arg("line"), py::arg("circle"), py::arg("ellipse"), py::arg("parabola"), py::arg("transform"),
               py::arg("roundness"), py::arg("straightness"));
}

py::object makeResult(ResultType type, const py::tuple& values) {
    PyObject* cls = resultTypes[static_cast<int>(type)];
    if (cls == nullptr) {
        throw py::import_error("korfit._core used without korfit: import korfit");
    }
    // The classes are tuple subclasses without __new__ or __init__ of their
    // own: this is tuple's constructor.
    PyObject* result = PyObject_CallOneArg(cls, values.ptr());
    if (result == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(result);
}

py::tuple pairOf(double x, double y) { return py::make_tuple(x, y); }

py::tuple affineOf(const kmath_xformLinear& transform) {
    return py::make_tuple(transform.matrix.m00, transform.matrix.m01, transform.translation.x, transform.matrix.m10,
                          transform.matrix.m11, transform.translation.y);
}

py::tuple indicesOf(const kstd_vector32& indices) {
    const int32_t* begin = nullptr;
    int32_t size = 0;
    // A failed read gives an empty tuple, not an exception.
    if (kstd_vector32_getBeginSizeConst(&indices, &begin, &size) < 0) {
        size = 0;
    }
    py::tuple tuple(size);
    for (int32_t i = 0; i < size; ++i) {
        tuple[static_cast<size_t>(i)] = py::int_(begin[i]);
    }
    return tuple;
}

}  // namespace korfit_python
