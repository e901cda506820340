// korfit._core._fit_many: the driver of korfit.fit_many.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include <pybind11/numpy.h>

#include "array_input.h"
#include "batch.h"
#include "fit_error.h"
#include "signal_watch.h"

namespace py = pybind11;

namespace korfit_python {

// Each getter goes through here and removes its option, so that finish() finds just the names
// nobody asked for. The deletion acts on the dict passed in, not on a copy. An absent option and
// an explicit None both come back as None, which the typed getters answer with the fallback.
py::object BatchOptions::take(const char* name) {
    if (!options_.contains(name)) {
        return py::none();
    }
    py::object value = options_[name];
    PyDict_DelItemString(options_.ptr(), name);
    return value;
}

int64_t BatchOptions::integer(const char* name, int64_t fallback) {
    py::object value = take(name);
    if (value.is_none()) {
        return fallback;
    }
    // bool is refused first because it also supports __index__. PyIndex_Check admits NumPy
    // integers and turns away floats, even 3.0.
    if (py::isinstance<py::bool_>(value) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + ": expected an int, got " + py::repr(value).cast<std::string>());
    }
    return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr())).cast<int64_t>();
}

double BatchOptions::real(const char* name, double fallback) {
    py::object value = take(name);
    return value.is_none() ? fallback : toReal(value, name);
}

bool BatchOptions::flag(const char* name, bool fallback) {
    py::object value = take(name);
    if (value.is_none()) {
        return fallback;
    }
    if (!py::isinstance<py::bool_>(value) && !py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
        throw py::type_error(std::string(name) + ": expected True or False, got " +
                             py::repr(value).cast<std::string>());
    }
    return value.cast<bool>();
}

std::string BatchOptions::text(const char* name, const char* fallback) {
    py::object value = take(name);
    if (value.is_none()) {
        return fallback;
    }
    if (!py::isinstance<py::str>(value)) {
        throw py::type_error(std::string(name) + ": expected a str, got " + py::repr(value).cast<std::string>());
    }
    return value.cast<std::string>();
}

py::object BatchOptions::object(const char* name) { return take(name); }

void appendIndices(const kstd_vector32& indices, std::vector<int32_t>* out) {
    const int32_t* begin = nullptr;
    int32_t size = 0;
    // On failure the range becomes empty, so the insert below adds nothing.
    if (kstd_vector32_getBeginSizeConst(&indices, &begin, &size) < 0 || begin == nullptr) {
        size = 0;
    }
    out->insert(out->end(), begin, begin + size);
}

// Call it once the family has read its options: whatever is still in the dict is then an unknown
// name, and the first one is reported.
void BatchOptions::finish(const char* family) {
    if (options_.size() != 0) {
        const std::string name = py::str(*options_.begin()->first).cast<std::string>();
        throw py::type_error(std::string("fit_many: '") + family + "' has no option '" + name + "'");
    }
}

namespace {

struct FamilyName {
    const char* name;
    std::unique_ptr<BatchFit> (*make)(BatchOptions&);
};

// A new family needs a row here and its name in fitMany's error text.
constexpr FamilyName kFamilies[] = {
    {"line", makeLineBatch},
    {"circle", makeCircleBatch},
    {"ellipse", makeEllipseBatch},
    {"parabola", makeParabolaBatch},
};

// Offsets as int64: a 1-D array of S + 1 non-decreasing entries within the points.
std::vector<int64_t> toOffsets(py::handle object, int32_t pointCount) {
    py::array array = py::array::ensure(object);
    if (!array || array.ndim() != 1 || array.size() < 1 ||
        (array.dtype().kind() != 'i' && array.dtype().kind() != 'u')) {
        throw py::type_error("offsets: expected a 1-D array of S + 1 integers (set i is points[offsets[i]:offsets[i + 1]])");
    }
    py::array_t<int64_t, py::array::c_style | py::array::forcecast> values(array);
    std::vector<int64_t> offsets(values.data(), values.data() + values.size());
    // The checks together put each set within the points and keep its size within int32. Offsets
    // [0, 3, 3, 7] over 7 points give sets of 3, 0 and 4 points; an empty set is allowed, as are
    // points before the first or after the last offset.
    if (offsets[0] < 0) {
        throw py::value_error("offsets: entry 0 is " + std::to_string(offsets[0]) + ", below 0");
    }
    for (size_t i = 1; i < offsets.size(); ++i) {
        if (offsets[i] < offsets[i - 1]) {
            throw py::value_error("offsets: entry " + std::to_string(i) + " (" + std::to_string(offsets[i]) +
                                  ") is below entry " + std::to_string(i - 1) + " (" +
                                  std::to_string(offsets[i - 1]) + ")");
        }
    }
    if (offsets.back() > pointCount) {
        throw py::value_error("offsets: the last entry (" + std::to_string(offsets.back()) +
                              ") is past the points (" + std::to_string(pointCount) + ")");
    }
    return offsets;
}

// The columns being filled: raw pointers into the NumPy arrays.
struct ColumnTargets {
    std::vector<double*> data;
    std::vector<int> widths;
    bool* accepted = nullptr;
    int32_t* status = nullptr;
};

// Where each thread's indices left out go: the sets that had some, in the
// order the thread fitted them, their indices one after the other in `indices`.
struct IgnoredStore {
    std::vector<int32_t> indices;
    std::vector<int64_t> sets;
};

// The columns' values lie one after the other in row.values, while a column's array is laid out by
// set: for set 3 a column of width 2 fills elements 6 and 7. After a failed fit the values are not
// read, because the buffer may still hold the previous set's; NaN goes in instead.
void writeRow(const ColumnTargets& targets, int64_t set, kStatus status, const BatchRow& row) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double* value = row.values;
    for (size_t c = 0; c < targets.data.size(); ++c) {
        const int width = targets.widths[c];
        for (int k = 0; k < width; ++k) {
            targets.data[c][set * width + k] = status >= 0 ? value[k] : nan;
        }
        value += width;
    }
    targets.accepted[set] = status >= 0 && row.accepted;
    targets.status[set] = status;
}

// Works in three stages: with the GIL, it checks the input and creates the output arrays and
// workers; without it, the threads fit sets and write straight into those arrays; with the GIL
// again, it raises what went wrong or joins the threads' left-out indices. Threads share the
// arrays without locks because each set is handed to one thread and owns its own elements.
py::dict fitMany(const std::string& family, py::object pointsObject, py::object offsetsObject, int64_t threads,
                 py::dict options) {
    const PointArray points = toPoints(pointsObject, "points");
    const std::vector<int64_t> offsets = toOffsets(offsetsObject, points.count);
    if (threads < 1) {
        throw py::value_error("threads: expected at least 1, got " + std::to_string(threads));
    }
    BatchOptions reader(options);
    // weights is taken out of the options here, whatever the family, so finish() does not report
    // it as unknown.
    const WeightArray weights = toWeights(reader.object("weights"), points.count, "weights");
    std::unique_ptr<BatchFit> fit;
    for (const FamilyName& entry : kFamilies) {
        if (family == entry.name) {
            fit = entry.make(reader);
        }
    }
    if (!fit) {
        throw py::value_error("family: expected 'line', 'circle', 'ellipse' or 'parabola', got '" + family + "'");
    }
    reader.finish(family.c_str());
    if (weights.data != nullptr && !fit->takesWeights()) {
        throw py::type_error("fit_many: '" + family + "' takes no weights");
    }

    const int64_t sets = static_cast<int64_t>(offsets.size()) - 1;
    const std::vector<BatchColumn> columns = fit->columns();
    py::dict result;
    ColumnTargets targets;
    int rowWidth = 0;
    for (const BatchColumn& column : columns) {
        py::array_t<double> array = column.width == 1 ? py::array_t<double>(sets)
                                                      : py::array_t<double>({sets, static_cast<int64_t>(column.width)});
        targets.data.push_back(array.mutable_data());
        targets.widths.push_back(column.width);
        rowWidth += column.width;
        result[column.name] = array;
    }
    py::array_t<bool> accepted(sets);
    py::array_t<int32_t> status(sets);
    targets.accepted = accepted.mutable_data();
    targets.status = status.mutable_data();
    const bool reportsIgnored = fit->reportsIgnored();
    // Per set, the count of its indices left out (then the offsets, in place).
    py::array_t<int64_t> ignoredOffsets(reportsIgnored ? sets + 1 : 0);
    // Set i's count goes to entry i + 1, which lets the running sum below turn counts into offsets
    // in the same array.
    int64_t* const ignoredCounts = reportsIgnored ? ignoredOffsets.mutable_data() : nullptr;

    // No more threads than sets, but at least one: 8 threads for 3 sets make 3 workers, and 0 sets
    // still make 1.
    const int64_t workerCount = std::max<int64_t>(1, std::min<int64_t>(threads, sets));
    std::vector<std::unique_ptr<BatchWorker>> workers;
    for (int64_t w = 0; w < workerCount; ++w) {
        workers.push_back(fit->worker());
    }
    std::vector<IgnoredStore> stores(static_cast<size_t>(workerCount));
    // Enough pieces for the threads to even out, few enough to share one counter.
    const int64_t chunk = std::clamp<int64_t>(sets / (workerCount * 16), 1, 256);
    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};

    std::atomic<bool> outOfMemory{false};
    auto fitSets = [&](BatchWorker& worker, IgnoredStore& store, SignalWatch& watch) {
        std::vector<double> values(static_cast<size_t>(std::max(rowWidth, 1)));
        while (watch.check() >= 0) {
            // fetch_add gives each caller a different range. With 1000 sets and 4 workers chunk is
            // 1000 / 64 = 15, so the ranges start at 0, 15, 30 and so on, and the last, from 990,
            // is cut at 1000. Relaxed order is enough: the counter guards no other data, and the
            // joins make the results visible to the calling thread.
            const int64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= sets) {
                return;
            }
            const int64_t end = std::min(sets, begin + chunk);
            for (int64_t set = begin; set < end; ++set) {
                const int64_t first = offsets[static_cast<size_t>(set)];
                const auto count = static_cast<int32_t>(offsets[static_cast<size_t>(set) + 1] - first);
                const size_t stored = store.indices.size();
                BatchRow row{values.data(), false, reportsIgnored ? &store.indices : nullptr};
                const kStatus fitted = worker.fit(points.data + first, count,
                                                  weights.data != nullptr ? weights.data + first : nullptr, row);
                writeRow(targets, set, fitted, row);
                if (reportsIgnored) {
                    // A failed fit may have appended indices already. They are cut off again so
                    // the store stays in step with the counts; otherwise the later sets of this
                    // store would be copied from the wrong place.
                    if (fitted < 0) {
                        store.indices.resize(stored);
                    }
                    const size_t added = store.indices.size() - stored;
                    ignoredCounts[set + 1] = static_cast<int64_t>(added);
                    if (added > 0) {
                        store.sets.push_back(set);
                    }
                }
            }
        }
    };

    // A store that cannot grow stops every thread; nothing may escape a thread.
    auto work = [&](BatchWorker& worker, IgnoredStore& store, SignalWatch& watch) {
        try {
            fitSets(worker, store, watch);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            stop = true;
        }
    };

    bool interrupted = false;
    {
        py::gil_scoped_release released;
        SignalWatch mainWatch(&stop);
        std::vector<std::thread> pool;
        try {
            // Worker 0 runs on the calling thread, so a single worker starts no thread. The lambda
            // copies w, which the loop changes, and refers to the rest, which outlives the threads
            // because both paths join them.
            for (int64_t w = 1; w < workerCount; ++w) {
                pool.emplace_back([&, w] {
                    SignalWatch watch(&stop);
                    work(*workers[static_cast<size_t>(w)], stores[static_cast<size_t>(w)], watch);
                });
            }
        } catch (...) {
            // Starting a thread can fail. Those already running are told to stop and joined, since
            // destroying a joinable std::thread ends the process.
            stop = true;
            for (std::thread& thread : pool) {
                thread.join();
            }
            throw;
        }
        work(*workers[0], stores[0], mainWatch);
        for (std::thread& thread : pool) {
            thread.join();
        }
        interrupted = mainWatch.interrupted();
    }
    // error_already_set takes over the pending Python error and needs the GIL, so it is thrown
    // after the block above.
    if (interrupted) {
        throw py::error_already_set();
    }
    if (outOfMemory) {
        throw std::bad_alloc();
    }

    result["accepted"] = accepted;
    if (reportsIgnored) {
        int64_t* const bounds = ignoredCounts;
        // Running sum: counts 2, 0, 3 in entries 1 to 3 become the offsets 0, 2, 2, 5. Entry 0 was
        // not written by the threads.
        bounds[0] = 0;
        for (int64_t set = 0; set < sets; ++set) {
            bounds[set + 1] += bounds[set];
        }
        py::array_t<int64_t> flat(bounds[sets]);
        int64_t* const out = flat.mutable_data();
        for (const IgnoredStore& store : stores) {
            const int32_t* from = store.indices.data();
            for (const int64_t set : store.sets) {
                // The difference of two offsets is the set's count again. from walks the store in
                // the order its thread fitted, while bounds[set] fixes the destination, so the
                // result does not depend on which thread fitted which set.
                const int64_t count = bounds[set + 1] - bounds[set];
                std::copy(from, from + count, out + bounds[set]);
                from += count;
            }
        }
        result["ignored"] = flat;
        result["ignored_offsets"] = ignoredOffsets;
    }
    result["status"] = status;
    return result;
}

}  // namespace

void defineFitMany(py::module_& module) {
    // No GIL guard is attached here, because fitMany needs the GIL at its start and releases it
    // itself.
    module.def("_fit_many", &fitMany, "The driver of korfit.fit_many.", py::arg("family"), py::arg("points"),
               py::arg("offsets"), py::arg("threads"), py::arg("options"));
}

}  // namespace korfit_python
