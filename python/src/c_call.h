// Calling the C interface from the bindings: result records that are
// destructed on every path, and fits run with the GIL released.
#pragma once

#include <utility>

#include <pybind11/pybind11.h>

#include "fit_error.h"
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

// Runs a C call without the GIL, so that fits on other threads run meanwhile.
// The call must touch no Python object; the arrays it reads are kept alive
// by the caller's references.
template <class Call>
kStatus withoutGil(Call&& call) {
    pybind11::gil_scoped_release released;
    return std::forward<Call>(call)();
}

}  // namespace korfit_python
