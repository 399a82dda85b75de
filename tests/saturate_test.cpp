// Saturating arithmetic of amounts and the clamped conversion of reals to integers.
#include "engine/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pr {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two operands and the result an operation must give.
struct BinaryCase {
  double a, b, expected;
};

TEST(Saturate, SumsStopAtTheLargestFiniteDoubleOfEitherSign) {
  const BinaryCase cases[] = {
      {1, 2, 3},
      {-1.5, 0.5, -1},
      {kMax, kMax, kMax},
      {kMax, 1e308, kMax},
      {1e308, 1e308, kMax},
      {-kMax, -kMax, -kMax},
      {-1e308, -1e308, -kMax},
      {kMax, -kMax, 0},
      {kMax, -1e308, kMax - 1e308},
      {kMax, 1, kMax},  // below the spacing of doubles there: unchanged, as ordinary sums are
      {kMax, kInf, kMax},
      {-kMax, -kInf, -kMax},
      {kInf, -kInf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sat_add(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(Saturate, ProductsStopAtTheLargestFiniteDoubleOfEitherSign) {
  const BinaryCase cases[] = {
      {3, 4, 12},
      {1e308, 2, kMax},
      {kMax, 1.05, kMax},
      {1e200, 1e200, kMax},
      {-1e200, 1e200, -kMax},
      {-1e200, -1e200, kMax},
      {kMax, -2, -kMax},
      {kMax, 0, 0},
      {kMax, 0.5, kMax / 2},
      {1e-200, 1e-200, 0},  // underflow is an ordinary zero
      {0, kInf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sat_mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(Saturate, OnlyNonFiniteValuesChange) {
  EXPECT_EQ(saturate(kInf), kMax);
  EXPECT_EQ(saturate(-kInf), -kMax);
  EXPECT_EQ(saturate(kNaN), 0);
  for (double v : {0.0, -0.0, 1e-310, -2.5, 1e308, kMax, -kMax}) EXPECT_EQ(saturate(v), v) << v;
  EXPECT_TRUE(std::signbit(saturate(-0.0)));
}

TEST(Saturate, RealsAreClampedBeforeTheyBecomeIntegers) {
  struct Case {
    double v;
    int lo, hi, expected;
  };
  const Case cases[] = {
      {3e9, 0, 0xFFFFFF, 0xFFFFFF},  // a colour far above the int range: white, not black
      {-3e9, 0, 0xFFFFFF, 0},
      {3e9, 1, 10, 10},  // an achievement index beyond its bound: the last threshold
      {-3e9, 1, 10, 1},
      {kMax, 1, 10, 10},
      {-kMax, 1, 10, 1},
      {kInf, 0, 5, 5},
      {-kInf, 0, 5, 0},
      {kNaN, 0, 5, 0},
      {4.99, 0, 5, 4},  // inside the range: truncated, as a cast does
      {2147483647.0, 0, 2147483647, 2147483647},
      {-2147483648.0, -2147483647 - 1, 0, -2147483647 - 1},
      {1e10, -2147483647 - 1, 2147483647, 2147483647},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clamped_int(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
}

}  // namespace
}  // namespace pr
