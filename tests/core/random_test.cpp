// The seeded random generator.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <map>

#include "engine/core/random.h"

namespace horde {
namespace {

// Seeds 42 and 42 must agree on each of 100 draws, while for 43 one differing draw is enough,
// since unrelated sequences may share single values.
TEST(Random, SameSeedGivesTheSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.nextU32();
    EXPECT_EQ(x, b.nextU32());
    differs |= x != c.nextU32();
  }
  EXPECT_TRUE(differs);
  // After 100 draws, reseeding must discard all progress: the state equals that of a new
  // generator, and so do the next integer and float draws.
  a.reseed(42);
  Random fresh(42);
  EXPECT_EQ(a.state(), fresh.state());
  EXPECT_EQ(a.range(0, 1000), fresh.range(0, 1000));
  EXPECT_EQ(a.value(), fresh.value());
}

TEST(Random, ZeroSeedStillDraws) {
  Random r(0);
  bool nonZero = false;
  // A generator stuck in an all-zero state would return zero for each draw, so one nonzero value
  // in ten rules that out.
  for (int i = 0; i < 10; ++i) nonZero |= r.nextU32() != 0;
  EXPECT_TRUE(nonZero);
}

TEST(Random, IntegerRangeCoversEveryValueButTheUpperBound) {
  const struct { int lo, hi; } cases[] = {{0, 3}, {-2, 1}, {5, 6}, {-1000000, -999998}};
  Random r(7);
  for (const auto& c : cases) {
    std::map<int, int> seen;
    // With at most three possible values, 3000 draws make a missed one practically impossible. The
    // map is sorted, so its ends are the smallest and largest results: {-2, 1} must give the keys
    // -2, -1 and 0.
    for (int i = 0; i < 3000; ++i) ++seen[r.range(c.lo, c.hi)];
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << c.lo << ".." << c.hi;
    EXPECT_EQ(seen.begin()->first, c.lo);
    EXPECT_EQ(seen.rbegin()->first, c.hi - 1);
  }
}

TEST(Random, IntegerRangeOverTheWholeIntStaysInside) {
  Random r(3);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    // The width here is 4294967295, which overflows an int, so it can't be computed in signed
    // 32-bit arithmetic.
    const int v = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, EmptyOrReversedRangeReturnsLo) {
  Random r(9);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(r.range(4, 4), 4);
    EXPECT_EQ(r.range(4, -10), 4);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(r.range(2.5f, -1.0f), 2.5f);
  }
}

TEST(Random, FloatDrawsStayWithinTheirClosedRange) {
  Random r(11);
  // Starting each extreme at the opposite end lets the draws pull it across. Unlike the integer
  // range, the upper end is allowed here.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 10000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    const float w = r.range(-3.0f, 8.0f);
    ASSERT_GE(w, -3.0f);
    ASSERT_LE(w, 8.0f);
  }
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(highest, 0.99f);
}

TEST(Random, ExtremeRawDrawsMapExactlyOntoBothEnds) {
  EXPECT_EQ(Random::unitFromRaw(0), 0.0f);
  EXPECT_EQ(Random::unitFromRaw(UINT32_MAX), 1.0f);
  // Plain lo + (hi - lo) * unit can miss hi through rounding, and for -FLT_MAX to FLT_MAX the
  // difference itself overflows to infinity.
  const struct {
    float lo, hi;
  } cases[] = {{0, 1}, {0.1f, 0.7f}, {-5, 3}, {1e-7f, 1e7f}, {-FLT_MAX, FLT_MAX}, {0.3f, 0.9f}};
  for (const auto& c : cases) {
    EXPECT_EQ(Random::rangeFromRaw(c.lo, c.hi, 0), c.lo) << c.lo << ".." << c.hi;
    EXPECT_EQ(Random::rangeFromRaw(c.lo, c.hi, UINT32_MAX), c.hi) << c.lo << ".." << c.hi;
    const float mid = Random::rangeFromRaw(c.lo, c.hi, UINT32_MAX / 2);
    EXPECT_GT(mid, c.lo);
    EXPECT_LT(mid, c.hi);
  }
}

}  // namespace
}  // namespace horde
