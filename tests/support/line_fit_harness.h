// Test helpers for the line fit: an RAII result record, parameter records in
// one expression, both fit entries over a std::vector of points, and a
// snapshot of a result for "untouched" checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "korfit/korfit.h"
#include "runtime_vectors.h"

namespace korfit_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A constructed kmath_lineFitResult, destructed at scope exit.
class LineResult {
public:
    LineResult() { EXPECT_EQ(kmath_lineFitResult_construct(&result_), 0); }
    ~LineResult() { kmath_lineFitResult_destruct(&result_); }
    LineResult(const LineResult&) = delete;
    LineResult& operator=(const LineResult&) = delete;

    kmath_lineFitResult* get() { return &result_; }
    const kmath_lineFitResult& operator*() const { return result_; }
    const kmath_lineFitResult* operator->() const { return &result_; }
    std::vector<int32_t> indices() const { return valuesOf(result_.ignoredIndices); }
    // The line's direction through the runtime's getters, its distance member directly.
    double cosine() const {
        double c = kNaN;
        EXPECT_EQ(kmath_shapeFLine_getCosine(&result_.line, &c), 0);
        return c;
    }
    double sine() const {
        double s = kNaN;
        EXPECT_EQ(kmath_shapeFLine_getSine(&result_.line, &s), 0);
        return s;
    }
    double distance() const { return result_.line.distance; }

    // Fills every field with values no fit produces (accepted 7, a line at
    // distance 42, rms 123.25, indices {9, 8, 7}), so that a test can tell
    // which fields a call wrote.
    void scribble() {
        result_.accepted = 7;
        EXPECT_EQ(kmath_shapeFLine_initCosSinDistance(&result_.line, 0.6, 0.8, 42.0), 0);
        result_.rms = 123.25;
        const int32_t marks[] = {9, 8, 7};
        EXPECT_EQ(kstd_vector32_resize(&result_.ignoredIndices, 0), 0);
        for (int32_t mark : marks) {
            EXPECT_EQ(kstd_vector32_pushBack(&result_.ignoredIndices, &mark), 0);
        }
    }

private:
    kmath_lineFitResult result_{};
};

inline kmath_lineFitParams lineParams(int32_t ignoreCount = 0, int32_t mode = 0, double rmsThreshold = kInf) {
    kmath_lineFitParams params;
    EXPECT_EQ(kmath_lineFitParams_init(&params), 0);
    params.ignoreCount = ignoreCount;
    params.mode = mode;
    params.rmsThreshold = rmsThreshold;
    return params;
}

// The two entries over the same points.
enum class Entry { Vector, Array };

inline const char* nameOf(Entry entry) {
    return entry == Entry::Vector ? "vector entry" : "array entry";
}

inline kStatus fitLine(Entry entry, const std::vector<kmath_vect>& points, const kmath_lineFitParams& params,
                       LineResult& result) {
    if (entry == Entry::Array) {
        return kmath_lineFit(points.data(), static_cast<int32_t>(points.size()), &params, result.get());
    }
    PointVector vector(points);
    return kmath_lineFitVector(vector.get(), &params, result.get());
}

inline kStatus fitLine(const std::vector<kmath_vect>& points, const kmath_lineFitParams& params, LineResult& result) {
    return fitLine(Entry::Vector, points, params, result);
}

// Every field of a result, bit for bit (the line as its 48 bytes, rms as its
// bit pattern, so that NaN and -0.0 compare as what they are).
struct ResultSnapshot {
    int32_t accepted = 0;
    unsigned char line[sizeof(kmath_shapeFLine)] = {};
    uint64_t rmsBits = 0;
    std::vector<int32_t> indices;

    explicit ResultSnapshot(const LineResult& result) {
        accepted = result->accepted;
        std::memcpy(line, &result->line, sizeof(line));
        std::memcpy(&rmsBits, &result->rms, sizeof(rmsBits));
        indices = result.indices();
    }
    bool sameLine(const ResultSnapshot& other) const { return std::memcmp(line, other.line, sizeof(line)) == 0; }
};

// Field-by-field comparison of two snapshots, naming the fields that differ.
inline void expectSameFields(const ResultSnapshot& expected, const ResultSnapshot& actual, bool accepted, bool line,
                             bool rms, bool indices) {
    if (accepted) {
        EXPECT_EQ(actual.accepted, expected.accepted) << "accepted changed";
    }
    if (line) {
        EXPECT_TRUE(actual.sameLine(expected)) << "line changed";
    }
    if (rms) {
        EXPECT_EQ(actual.rmsBits, expected.rmsBits) << "rms changed";
    }
    if (indices) {
        EXPECT_EQ(actual.indices, expected.indices) << "ignoredIndices changed";
    }
}

}  // namespace korfit_test
