// Calling the C interface from the bindings: result records that are
// destructed on every path, and fits run with the GIL released.
#pragma once

#include <cstring>
#include <utility>

#include <pybind11/pybind11.h>

#include "fit_error.h"
#include "signal_watch.h"
#include "korfit/korfit.h"

namespace korfit_python {

// A constructed C result record, destructed when it goes out of scope. A
// failed construction raises FitError and leaves nothing to destruct.
template <class Record, kStatus (*Construct)(Record*), kStatus (*Destruct)(Record*)>
class ResultRecord {
public:
    explicit ResultRecord(const char* constructName) { raiseIfFailed(Construct(&record_), constructName); }
    ~ResultRecord() { Destruct(&record_); }
    ResultRecord(const ResultRecord&) = delete;
    ResultRecord& operator=(const ResultRecord&) = delete;

    Record* get() { return &record_; }
    const Record& operator*() const { return record_; }
    const Record* operator->() const { return &record_; }

private:
    Record record_{};
};

// A runtime vector holding a copy of a caller's array for one call,
// destructed on every path.
template <class Vector, class Element, kStatus (*Construct)(Vector*, int32_t),
          kStatus (*GetBegin)(Vector*, Element**), kStatus (*Destruct)(Vector*)>
class RuntimeVector {
public:
    RuntimeVector() = default;
    ~RuntimeVector() {
        if (constructed_) {
            Destruct(&vector_);
        }
    }
    RuntimeVector(const RuntimeVector&) = delete;
    RuntimeVector& operator=(const RuntimeVector&) = delete;

    // Constructs the vector with a copy of count elements; returns the
    // runtime's status (a failed construction leaves nothing to destruct).
    kStatus assign(const Element* data, int32_t count) {
        kStatus status = Construct(&vector_, count);
        constructed_ = status >= 0;
        Element* begin = nullptr;
        if (status >= 0 && count > 0) {
            status = GetBegin(&vector_, &begin);
        }
        if (status >= 0 && count > 0) {
            std::memcpy(begin, data, sizeof(Element) * static_cast<size_t>(count));
        }
        return status;
    }

    Vector* get() { return &vector_; }

private:
    Vector vector_{};
    bool constructed_ = false;
};

using PointVector = RuntimeVector<kstd_vector_kmath_vect, kmath_vect, kstd_vector_kmath_vect_construct,
                                  kstd_vector_kmath_vect_getBegin, kstd_vector_kmath_vect_destruct>;
using DoubleVector =
    RuntimeVector<kstd_vectord, double, kstd_vectord_construct, kstd_vectord_getBegin, kstd_vectord_destruct>;

// Runs a C call without the GIL, so that fits on other threads run meanwhile,
// and stoppable by Ctrl-C: when a signal handler raises during the call, the
// fit stops at its next poll, everything it holds released, and that
// exception propagates. The call must touch no Python object; the arrays it
// reads are kept alive by the caller's references.
template <class Call>
kStatus withoutGil(Call&& call) {
    SignalWatch watch;
    kStatus status = 0;
    {
        pybind11::gil_scoped_release released;
        status = std::forward<Call>(call)();
    }
    if (watch.interrupted()) {
        throw pybind11::error_already_set();
    }
    return status;
}

}  // namespace korfit_python
