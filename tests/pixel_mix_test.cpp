#include "platform/sdl/pixel_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace pr {
namespace {

uint8_t channel(uint32_t p, int i) { return static_cast<uint8_t>(p >> (8 * i)); }

// Every channel of every alpha pair: blend_pair rounds exactly, blend_four stays within a level
// of the exact bilinear mix and meets its corners exactly (no overflow of its 16-bit sums).
TEST(PixelMix, BlendsRoundToTheNearestLevelOfTheExactMix) {
  std::mt19937 rng(7);
  std::vector<uint32_t> p[4];
  for (auto& v : p)
    for (int i = 0; i < 64; ++i) v.push_back(static_cast<uint32_t>(rng()));
  p[0].push_back(0xFFFFFFFFu);  // the extremes, where a sum could overflow
  p[1].push_back(0xFFFFFFFFu);
  p[2].push_back(0);
  p[3].push_back(0xFFFFFFFFu);
  const size_t n = p[0].size();
  const uint32_t* four[4] = {p[0].data(), p[1].data(), p[2].data(), p[3].data()};
  std::vector<uint32_t> out(n);
  int worst = 0;
  for (int a = 0; a <= 255; a += 5)
    for (int b = 0; b <= 255; b += 15) {
      blend_four(four, n, static_cast<Uint8>(a), static_cast<Uint8>(b), out.data());
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) {
          const double ta = a / 255.0, tb = b / 255.0;
          const double exact =
              (channel(p[0][i], c) * (1 - ta) + channel(p[1][i], c) * ta) * (1 - tb) +
              (channel(p[2][i], c) * (1 - ta) + channel(p[3][i], c) * ta) * tb;
          const int off = static_cast<int>(std::lround(std::abs(channel(out[i], c) - exact) * 2));
          worst = std::max(worst, off);  // in half levels
          if ((a == 0 || a == 255) && (b == 0 || b == 255))
            ASSERT_EQ(channel(out[i], c), channel(p[(a ? 1 : 0) + (b ? 2 : 0)][i], c));
        }
    }
  EXPECT_LE(worst, 2) << "more than a level from the exact mix";

  for (int t : {0, 1, 127, 128, 254, 255}) {
    blend_pair(p[0].data(), p[1].data(), n, static_cast<Uint8>(t), out.data());
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) {
        const double exact = (channel(p[0][i], c) * (255.0 - t) + channel(p[1][i], c) * t) / 255;
        EXPECT_EQ(channel(out[i], c), std::lround(exact)) << "alpha " << t;
      }
  }
}

// Cells are compared whole and joined into as few rectangles as rows and equal runs allow;
// a partial cell at the box's edge counts.
TEST(PixelMix, DifferingCellsJoinRunsAndRowsAndReachTheEdge) {
  const SDL_Rect box{100, 50, 70, 40};  // cells of 32: columns 0-31, 32-63, 64-69
  std::vector<uint32_t> a(static_cast<size_t>(box.w) * box.h, 0x11223344u), b = a;
  auto set = [&](int x, int y) { b[static_cast<size_t>(y) * box.w + x] = 0; };
  set(0, 0);    // first cell
  set(40, 10);  // the cell beside it: one run of two
  set(69, 39);  // the last, partial cell
  const std::vector<SDL_Rect> cells = differing_cells(box, a, b);
  ASSERT_EQ(cells.size(), 2u);
  auto has = [&](SDL_Rect r) {
    return std::any_of(cells.begin(), cells.end(), [&](const SDL_Rect& c) {
      return c.x == r.x && c.y == r.y && c.w == r.w && c.h == r.h;
    });
  };
  EXPECT_TRUE(has({100, 50, 64, 32}));
  EXPECT_TRUE(has({164, 82, 6, 8}));
  EXPECT_TRUE(differing_cells(box, a, a).empty());
  // A third picture that differs from the first where the second does not adds its cell.
  std::vector<uint32_t> c = a;
  c[static_cast<size_t>(35) * box.w + 0] = 0;  // column 0, row of cells 1
  EXPECT_EQ(differing_cells(box, {&a, &b, &c}).size(), 3u);
}

}  // namespace
}  // namespace pr
