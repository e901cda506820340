/*
 * Carries calls from Python's fast-call convention to the binding functions and back. callFast
 * sorts the raw argument vector into a CallArguments, runs the function on it and turns C++
 * exceptions into Python errors. The option readers each convert one value and raise an error that
 * names the option when it does not fit. defineFast puts the finished function into the module.
 */
#include "fast_call.h"

#include <new>
#include <stdexcept>

#include "array_input.h"

namespace py = pybind11;

namespace korfit_python {

// Puts each value in the slot of its name. Python passes positional values first, then keyword
// values in the order of kwnames. For fit_circle(p, radius=2), args is p, 2 with nargs 1, so p
// goes to slot 0 and the 2, at args[1], to slot 3.
CallArguments::CallArguments(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                             size_t dataCount, std::initializer_list<const char*> names) {
    const size_t positional = static_cast<size_t>(nargs);
    if (positional > dataCount) {
        throw py::type_error(std::string(function) + "() takes " + std::to_string(dataCount) +
                             " positional argument" + (dataCount == 1 ? "" : "s") + " but " +
                             std::to_string(positional) + " were given (its options are keyword-only)");
    }
    for (size_t i = 0; i < positional; ++i) {
        values_[i] = args[i];
    }
    const Py_ssize_t keywords = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        size_t index = 0;
        for (const char* name : names) {
            if (PyUnicode_CompareWithASCIIString(keyword, name) == 0) {
                break;
            }
            ++index;
        }
        if (index == names.size()) {
            throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                                 py::str(keyword).cast<std::string>() + "'");
        }
        // Also catches an argument given both by position and by name, as in fit_circle(p,
        // points=q), since the positional values are already in their slots.
        if (values_[index] != nullptr) {
            throw py::type_error(std::string(function) + "() got multiple values for argument '" +
                                 py::str(keyword).cast<std::string>() + "'");
        }
        values_[index] = args[positional + static_cast<size_t>(k)];
    }
    size_t index = 0;
    for (const char* name : names) {
        // Only the first dataCount names are required. An option left out keeps its null slot,
        // which tells the binding function to use the default.
        if (index < dataCount && values_[index] == nullptr) {
            throw py::type_error(std::string(function) + "() missing required argument '" + name + "'");
        }
        ++index;
    }
}

// Accepts whatever has __index__, so NumPy integers pass and floats do not. A bool is refused
// explicitly, because Python's bool is a subclass of int. The overflow test is for 64 bits:
// 3000000000 is returned unchanged, and the fits narrow it with toInt32.
int64_t integerOption(py::handle value, const char* name) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + ": expected an int, got " + py::repr(value).cast<std::string>());
    }
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    int overflow = 0;
    const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0) {
        throw py::value_error(std::string(name) + ": " + py::repr(value).cast<std::string>() +
                              " does not fit in int32");
    }
    return result;
}

bool flagOption(py::handle value, const char* name) {
    if (PyBool_Check(value.ptr())) {
        return value.ptr() == Py_True;
    }
    // NumPy's bool, and nothing else that merely has a truth value
    const py::handle type = reinterpret_cast<PyObject*>(Py_TYPE(value.ptr()));
    if (py::str(type.attr("__name__")).cast<std::string>() == "bool_" &&
        py::str(type.attr("__module__")).cast<std::string>() == "numpy") {
        return PyObject_IsTrue(value.ptr()) == 1;
    }
    throw py::type_error(std::string(name) + ": expected True or False, got " + py::repr(value).cast<std::string>());
}

// An exact float takes the short way; other values, float subclasses included, go through toReal.
double realOption(py::handle value, const char* name) {
    if (PyFloat_CheckExact(value.ptr())) {
        return PyFloat_AS_DOUBLE(value.ptr());
    }
    return toReal(value, name);
}

std::string textOption(py::handle value, const char* name) {
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(name) + ": expected a str, got " + py::repr(value).cast<std::string>());
    }
    return value.cast<std::string>();
}

// No C++ exception may pass into the interpreter's C code, so each handler sets a Python error and
// the function returns null. The specific handlers must stay ahead of std::exception, which would
// otherwise turn their errors into RuntimeError. On success release() hands the reference over to
// the caller.
PyObject* callFast(FastFunction function, const char* name, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, size_t dataCount, std::initializer_list<const char*> names) {
    try {
        const CallArguments arguments(name, args, nargs, kwnames, dataCount, names);
        return function(arguments).release().ptr();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

// The definition is not copied, so it must live as long as the function does. PyCFunction_NewEx
// returns a new reference, which reinterpret_steal takes over without adding another.
void defineFast(py::module_& module, PyMethodDef* definition) {
    PyObject* function = PyCFunction_NewEx(definition, nullptr, module.attr("__name__").ptr());
    if (function == nullptr) {
        throw py::error_already_set();
    }
    module.attr(definition->ml_name) = py::reinterpret_steal<py::object>(function);
}

}  // namespace korfit_python
