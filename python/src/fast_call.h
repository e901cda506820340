// The fit functions' calling convention: CPython's vectorcall (positional
// arguments in an array, keyword names in a tuple), parsed here without
// building argument tuples or dictionaries, so that a call costs little more
// than the C fit it makes. The data arguments may be given by position or by
// name, every option only by name.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <pybind11/pybind11.h>

namespace korfit_python {

class CallArguments {
public:
    static constexpr size_t kMaxArguments = 8;

    // Raises TypeError (as Python does) for too many positional arguments, an
    // unknown or repeated keyword, or a missing data argument.
    CallArguments(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  size_t dataCount, std::initializer_list<const char*> names);

    // Argument i (in the order of `names`), or a null handle when not given.
    pybind11::handle operator[](size_t i) const { return values_[i]; }

private:
    std::array<PyObject*, kMaxArguments> values_{};
};

// Options as the fits read them, each raising TypeError naming the option.
int64_t integerOption(pybind11::handle value, const char* name); // an int, not a bool or a float
bool flagOption(pybind11::handle value, const char* name);       // True or False (also NumPy's)
double realOption(pybind11::handle value, const char* name);     // a real number
std::string textOption(pybind11::handle value, const char* name);

// The option or its default when not given.
inline int64_t integerOr(pybind11::handle value, const char* name, int64_t fallback) {
    return value ? integerOption(value, name) : fallback;
}
inline bool flagOr(pybind11::handle value, const char* name, bool fallback) {
    return value ? flagOption(value, name) : fallback;
}
inline double realOr(pybind11::handle value, const char* name, double fallback) {
    return value ? realOption(value, name) : fallback;
}

using FastFunction = pybind11::object (*)(const CallArguments&);

// The vectorcall entry of `Function`: C++ exceptions become Python ones.
PyObject* callFast(FastFunction function, const char* name, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, size_t dataCount, std::initializer_list<const char*> names);

using FastEntry = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// The method table entry of a vectorcall function.
inline PyMethodDef fastMethod(const char* name, FastEntry entry, const char* doc) {
    return PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry)),
                       METH_FASTCALL | METH_KEYWORDS, doc};
}

// Adds the function of `definition` (which must outlive the module) to it.
void defineFast(pybind11::module_& module, PyMethodDef* definition);

}  // namespace korfit_python

// Defines `PyObject* entryName(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)`
// calling `function` with its arguments parsed by `names` (the first
// `dataCount` of them data arguments).
#define KORFIT_FAST_ENTRY(entryName, function, pythonName, dataCount, ...)                                     \
    PyObject* entryName(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {              \
        return ::korfit_python::callFast(function, pythonName, args, nargs, kwnames, dataCount, {__VA_ARGS__}); \
    }
