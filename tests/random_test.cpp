// The game's random draws are its own, the same in every build: checked here against GCC's
// library, whose draws seeded desktop runs have always made.
#include <gtest/gtest.h>

#include <random>

#include "engine/random.h"

namespace pr {
namespace {

TEST(Random, DrawsAsTheDesktopsLibraryDrawsForEverySeedAndRange) {
  for (uint64_t seed : {0ull, 1ull, 7ull, 12345ull, 0xFFFFFFFFFFFFFFFFull}) {
    Random mine(seed);
    std::mt19937_64 theirs(seed);
    for (int i = 0; i < 20000; ++i) {
      // Ranges the game uses (a handful of sounds, frames) and awkward ones near powers of two.
      const int n = 2 + (i * 7919) % 70000;
      if (i % 2 == 0) {
        const int expected = std::uniform_int_distribution<int>(0, n - 1)(theirs);
        ASSERT_EQ(mine.index(n), expected) << seed << " " << n;
      } else {
        const double expected = -3 + 8 * std::generate_canonical<double, 53>(theirs);
        ASSERT_EQ(mine.uniform(-3, 5), expected) << seed;
      }
    }
    // A reseed draws its seed from the same sequence.
    mine.reseed();
    theirs.seed(theirs());
    EXPECT_EQ(mine.index(1000), std::uniform_int_distribution<int>(0, 999)(theirs));
  }
}

}  // namespace
}  // namespace pr
