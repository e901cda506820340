/*
 * Turns a raw byte string into a FitInput by drawing fields one after another from a single
 * ByteReader. The parameters come first, then the refusal and flag bytes, the array lengths, and
 * last the arrays' contents. The shared read position is the only state, so the order of the reads
 * is the input format: moving, adding or dropping one changes what every saved input after that
 * point decodes to.
 */
#include "fit_input_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korfit_fuzz {

namespace {

using korfit_hardening::FitEntry;
using korfit_hardening::FitInput;

// The position in this table is part of the format as well. The 64 tags 0x80 to 0xBF wrap around
// its 28 entries, so 0x80 and 0x9C both give 0.0; inserting or reordering entries changes the
// meaning of saved inputs.
constexpr double kSpecialValues[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::epsilon(),
    1e-300,
    1e300,
    -1e300,
    1e150,
    -1e150,
    1e-150,
    1e-8,
    1e8,
    1e16,
    -1e16,
    3.0,
    1e6,
    1e6 + 0.5,
    0.1,
};

constexpr int32_t kDifferentLengthTag = 0xE0;

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Past the end this yields 0 without advancing, so no read can fail and the loops below end by
    // their counts, not by the data.
    uint8_t byte() { return next_ < size_ ? data_[next_++] : 0; }

    template <class T>
    T raw() {
        unsigned char bytes[sizeof(T)];
        for (unsigned char& b : bytes) {
            b = byte();
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Small values dominate: 0x05 gives 5, 0x0E gives -2 and 0xEF gives -1.
    int32_t intField() {
        const uint8_t tag = byte();
        if (tag >= 0xF0) {
            return raw<int32_t>();
        }
        const int32_t small = tag % 16;
        return small >= 14 ? small - 16 : small;
    }

    double realField() {
        const uint8_t tag = byte();
        if (tag < 0x40) {
            return tag / 4.0;
        }
        // Starts at -0.25 for 0x40, so zero is not repeated, and reaches -16 for 0x7F.
        if (tag < 0x80) {
            return -(tag - 0x3F) / 4.0;
        }
        if (tag < 0xC0) {
            return kSpecialValues[(tag - 0x80) % std::size(kSpecialValues)];
        }
        return raw<double>();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;
};

int32_t otherLength(ByteReader& in, int32_t points, int32_t most) {
    const uint8_t tag = in.byte();
    if (tag < kDifferentLengthTag) {
        return points;
    }
    // The clamp keeps the length in 0 to most, so the shift can vanish at the limits. 0xE0 gives
    // +2, 0xE1 gives -2, and 0xE3 leaves the length equal.
    return std::clamp(points + (tag % 5) - 2, 0, most);
}

std::vector<kmath_vect> readPoints(ByteReader& in, int32_t count) {
    std::vector<kmath_vect> points;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t kind = in.byte();
        // The first point has nothing to copy, so it reads coordinates whatever its kind; this
        // also keeps the modulo below from dividing by zero. Once the data has run out, each
        // further point repeats point 0.
        if (kind % 4 == 0 && !points.empty()) {
            points.push_back(points[in.byte() % points.size()]);
        } else {
            const double x = in.realField();
            const double y = in.realField();
            points.push_back({x, y});
        }
    }
    return points;
}

std::vector<kmath_shapeFLine> readLines(ByteReader& in, int32_t count) {
    std::vector<kmath_shapeFLine> lines(static_cast<size_t>(count));
    for (kmath_shapeFLine& line : lines) {
        if (in.byte() % 2 == 1) {
            const double angle = in.realField();
            const double distance = in.realField();
            kmath_shapeFLine_initCosSinDistance(&line, std::cos(angle), std::sin(angle), distance);
        } else {
            // Named locals fix the order of the reads; as call arguments they could be evaluated
            // in any order. The cosine and sine here need not form a unit vector.
            const double c = in.realField();
            const double s = in.realField();
            const double d = in.realField();
            kmath_shapeFLine_initCosSinDistance(&line, c, s, d);
        }
    }
    return lines;
}

}  // namespace

DecodedInput decodeFitInput(const FitEntry& entry, const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    DecodedInput decoded;
    FitInput& input = decoded.input;
    input.params.ignoreCount = in.intField();
    input.params.rmsThreshold = in.realField();
    input.params.mode = in.intField();
    input.params.dof = in.intField();
    input.params.fixedRadius = in.realField();
    input.params.algebraicMethod = in.intField();
    input.params.refine = in.intField();
    input.params.iterations = in.intField();
    decoded.refuseAllocation = in.byte();
    const uint8_t flags = in.byte();

    const int32_t most = entry.fuzzMaxPoints;
    const int32_t points = in.byte() % (most + 1);
    // An array the entry does not read consumes no length byte.
    const int32_t fromPoints = entry.readsFromPoints ? otherLength(in, points, most) : 0;
    const int32_t lines = entry.readsLines ? otherLength(in, points, most) : 0;
    const int32_t weights = entry.readsWeights ? otherLength(in, points, most) : 0;
    if ((flags & 1) != 0) {
        input.arrayCount = in.intField();
    }
    input.points = readPoints(in, points);
    input.fromPoints = readPoints(in, fromPoints);
    input.lines = readLines(in, lines);
    for (int32_t i = 0; i < weights; ++i) {
        input.weights.push_back(in.realField());
    }
    return decoded;
}

}  // namespace korfit_fuzz
