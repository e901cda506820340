// korfit.fit_many: one family's fit over many point sets held in one (M, 2)
// array with offsets, on a pool of threads without the GIL, into columns.
//
// A family plugs in with a BatchFit: the names and widths of its real-valued
// result columns, whether it reports left-out points, and per thread a
// BatchWorker that fits one set into a row of those columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

struct BatchColumn {
    const char* name;
    int width; // 1: an (S,) column, 2: an (S, 2) column
};

// What one set's fit writes.
struct BatchRow {
    double* values = nullptr;          // the columns' values, in order, widths added up
    bool accepted = false;
    // The thread's store of indices left out: a family that reports them
    // appends the set's (the driver keeps them only when the fit succeeded).
    std::vector<int32_t>* ignored = nullptr;
};

// Fits one set at a time; made with the GIL held, used by one thread without it.
class BatchWorker {
public:
    virtual ~BatchWorker() = default;
    // weights is null for unweighted fits. Returns the fit's status; on
    // success the row holds the result.
    virtual kStatus fit(const kmath_vect* points, int32_t count, const double* weights, BatchRow& row) = 0;
};

class BatchFit {
public:
    virtual ~BatchFit() = default;
    virtual std::vector<BatchColumn> columns() const = 0;
    virtual bool reportsIgnored() const = 0;
    virtual bool takesWeights() const = 0;
    virtual std::unique_ptr<BatchWorker> worker() const = 0;
};

// Reads a family's options from fit_many's keywords; finish() raises
// TypeError naming any keyword no family option took.
class BatchOptions {
public:
    explicit BatchOptions(pybind11::dict options) : options_(std::move(options)) {}
    int64_t integer(const char* name, int64_t fallback);
    double real(const char* name, double fallback);
    bool flag(const char* name, bool fallback);
    std::string text(const char* name, const char* fallback);
    pybind11::object object(const char* name); // None when absent
    void finish(const char* family);

private:
    pybind11::object take(const char* name);
    pybind11::dict options_;
};

// Appends a result's indices left out to a row's store.
void appendIndices(const kstd_vector32& indices, std::vector<int32_t>* out);

// The families (one in each family's binding file).
std::unique_ptr<BatchFit> makeLineBatch(BatchOptions& options);
std::unique_ptr<BatchFit> makeCircleBatch(BatchOptions& options);
std::unique_ptr<BatchFit> makeEllipseBatch(BatchOptions& options);
std::unique_ptr<BatchFit> makeParabolaBatch(BatchOptions& options);

void defineFitMany(pybind11::module_& module);

}  // namespace korfit_python
