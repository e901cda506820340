/*
 * Turns C results into the read-only NumPy arrays and the repr texts shared by the fit bindings,
 * and registers the TransformFit class. The array builders allocate, fill and then freeze, in that
 * order, because a frozen array no longer gives out a writable pointer. All of this handles Python
 * objects and needs the GIL.
 */
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// The parameter is another handle to the same NumPy array, so clearing the flag affects the
// caller's array too. A read-only attribute alone would only stop the array from being replaced,
// not its elements from being changed.
py::array frozen(py::array array) {
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

}  // namespace

py::array frozenVector(double x, double y) {
    py::array_t<double> array(2);
    double* data = array.mutable_data();
    data[0] = x;
    data[1] = y;
    return frozen(array);
}

py::array frozenTransform(const kmath_xformLinear& transform) {
    py::array_t<double> array({3, 3});
    // Listed row by row to match the default C order of the new array, where element (i, j) lies
    // at 3 * i + j; the y translation is at index 5. The constant last row makes the matrix usable
    // on (x, y, 1).
    const double values[9] = {transform.matrix.m00, transform.matrix.m01, transform.translation.x,
                              transform.matrix.m10, transform.matrix.m11, transform.translation.y,
                              0.0,                  0.0,                  1.0};
    double* data = array.mutable_data();
    for (int i = 0; i < 9; ++i) {
        data[i] = values[i];
    }
    return frozen(array);
}

py::array frozenIndices(const kstd_vector32& indices) {
    const int32_t* begin = nullptr;
    int32_t size = 0;
    // If the vector cannot be read, the size is put back to 0 and the result is an empty array, so
    // begin is never followed.
    if (kstd_vector32_getBeginSizeConst(&indices, &begin, &size) < 0) {
        size = 0;
    }
    // The 32-bit indices are widened to the pointer-sized integer NumPy uses for indexing.
    py::array_t<py::ssize_t> array(size);
    py::ssize_t* data = array.mutable_data();
    for (int32_t i = 0; i < size; ++i) {
        data[i] = begin[i];
    }
    return frozen(array);
}

std::string reprOf(py::handle self, const char* className, std::initializer_list<const char*> fields) {
    std::string text = std::string(className) + "(";
    const char* separator = "";
    for (const char* field : fields) {
        py::object value = self.attr(field);
        if (py::isinstance<py::array>(value)) {
            // Nested lists keep the text on one line, as in LineFit(direction=[1.0, 0.0],
            // distance=2.0), where the repr of a matrix would break over several.
            value = value.attr("tolist")();
        }
        text += separator + std::string(field) + "=" + py::repr(value).cast<std::string>();
        separator = ", ";
    }
    return text + ")";
}

void defineTransformFit(py::module_& module) {
    py::class_<TransformFit>(module, "TransformFit",
                             "Result of fit_point_to_point and fit_point_to_line: the transform and its residual.")
        .def_readonly("transform", &TransformFit::transform,
                      "3 x 3 NumPy matrix [[m00, m01, tx], [m10, m11, ty], [0, 0, 1]]: (x, y) maps to\n"
                      "(m00*x + m01*y + tx, m10*x + m11*y + ty)")
        .def_readonly("rms", &TransformFit::rms, "RMS distance after mapping (weighted when weights are given)")
        .def_readonly("accepted", &TransformFit::accepted, kAcceptedDoc)
        .def("__repr__",
             [](py::handle self) { return reprOf(self, "TransformFit", {"transform", "rms", "accepted"}); });
}

}  // namespace korfit_python
