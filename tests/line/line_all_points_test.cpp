// The least-squares fit of all points (mode 0, ignoreCount 0) against its
// definition written out in tests/support/line_pair_reference.h: the moments
// in four interleaved partial sums, the principal-axis line built from them
// and the rms of the residual sum, bit for bit, through both entries. Sizes
// 2 to 13 reach every remainder of the four-point groups; the large sets
// run the main loop; offsets up to 1e8 check the sums about the first point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "line_fit_harness.h"
#include "line_pair_reference.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

uint64_t bitsOf(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

TEST(LineFitAllPoints, IsTheLineOfTheInterleavedSums) {
    std::vector<int32_t> sizes;
    for (int32_t n = 2; n <= 13; ++n) {
        sizes.push_back(n);
    }
    sizes.insert(sizes.end(), {1000, 4099});
    for (const double offset : {0.0, 1e6, -1e8}) {
        for (const int32_t n : sizes) {
            const uint64_t seed = 4400 + static_cast<uint64_t>(n);
            Random random(seed);
            const Points points =
                noisyLine(random, n, {offset + 20.0, 0.5 * offset - 7.0}, random.uniform(-3.0, 3.0), 60.0, 0.4);
            pairref::Line expected;
            ASSERT_TRUE(pairref::lineOf(pairref::interleavedMoments(points), &expected));
            const double expectedRms =
                std::sqrt(std::fabs(pairref::residualSum(pairref::interleavedMoments(points), expected)) / n);
            for (Entry entry : {Entry::Vector, Entry::Array}) {
                SCOPED_TRACE(testing::Message() << nameOf(entry) << ", " << n << " points at offset " << offset
                                                << ", seed " << seed);
                LineResult result;
                ASSERT_EQ(fitLine(entry, points, lineParams(0), result), 0);
                EXPECT_EQ(bitsOf(result.cosine()), bitsOf(expected.c)) << result.cosine() << " vs " << expected.c;
                EXPECT_EQ(bitsOf(result.sine()), bitsOf(expected.s)) << result.sine() << " vs " << expected.s;
                EXPECT_EQ(bitsOf(result.distance()), bitsOf(expected.distance))
                    << result.distance() << " vs " << expected.distance;
                EXPECT_EQ(bitsOf(result->rms), bitsOf(expectedRms)) << result->rms << " vs " << expectedRms;
                EXPECT_TRUE(result.indices().empty());
                EXPECT_EQ(result->accepted, 1);
            }
        }
    }
}

}  // namespace
}  // namespace korfit_test
