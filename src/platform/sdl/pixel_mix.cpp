/*
 * Mixes and compares pictures held in memory. The blends treat pixels as a plain run of bytes, so
 * alpha is mixed like the colours and the channel order does not matter as long as the pictures
 * share it. The comparison marks a grid of cells, then joins the marked ones into rectangles
 * placed in the box's own coordinates.
 */
#include "platform/sdl/pixel_mix.h"

#include <algorithm>

#include "engine/damage_rects.h"

namespace pr {

namespace {

// x and y mixed at t (of 255): (x * (255 - t) + y * t) / 255 rounded, exact for every sum up to
// 255 * 255, in 16 bits (the sum stays below 65536) so that the compiler makes it eight or
// sixteen channels at a time.
inline uint16_t mix_level(uint16_t x, uint16_t y, uint16_t t) {
  // Adding 128 rounds to nearest, and the shifts stand in for the division by 255. For x = 10, y =
  // 20, t = 100 the sum is 3550, so v = 3678, and (3678 + 14) >> 8 = 14, where 3550 / 255 = 13.9.
  // The largest v is 65025 + 128 = 65153.
  const uint16_t v = static_cast<uint16_t>(x * (255 - t) + y * t + 128);
  return static_cast<uint16_t>((v + (v >> 8)) >> 8);
}

}  // namespace

void blend_pair(const uint32_t* a, const uint32_t* b, size_t n, Uint8 alpha, uint32_t* out) {
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  auto* po = reinterpret_cast<uint8_t*>(out);
  for (size_t i = 0; i < n * 4; ++i) po[i] = static_cast<uint8_t>(mix_level(pa[i], pb[i], alpha));
}

void blend_four(const uint32_t* const p[4], size_t n, Uint8 a, Uint8 b, uint32_t* out) {
  const auto* p0 = reinterpret_cast<const uint8_t*>(p[0]);
  const auto* p1 = reinterpret_cast<const uint8_t*>(p[1]);
  const auto* p2 = reinterpret_cast<const uint8_t*>(p[2]);
  const auto* p3 = reinterpret_cast<const uint8_t*>(p[3]);
  auto* po = reinterpret_cast<uint8_t*>(out);
  // Across a, then between the two results across b.
  for (size_t i = 0; i < n * 4; ++i)
    po[i] = static_cast<uint8_t>(
        mix_level(mix_level(p0[i], p1[i], a), mix_level(p2[i], p3[i], a), b));
}

std::vector<SDL_Rect> differing_cells(const SDL_Rect& box, const std::vector<uint32_t>& a,
                                      const std::vector<uint32_t>& b) {
  return differing_cells(box, {&a, &b});
}

// Each picture holds box.w * box.h pixels, row after row without padding, its first pixel being
// the box's top-left corner. With a single picture nothing is marked.
std::vector<SDL_Rect> differing_cells(const SDL_Rect& box,
                                      const std::vector<const std::vector<uint32_t>*>& p) {
  constexpr int kCell = 32;
  const int cols = (box.w + kCell - 1) / kCell, rows = (box.h + kCell - 1) / kCell;
  std::vector<char> marked(static_cast<size_t>(cols) * rows, 0);
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx < cols; ++cx) {
      // The last column may be narrower: a box 70 wide has 3 columns, the last with w = 6. The
      // loops stop at the first difference, since one is enough to mark the cell.
      const int x = cx * kCell, w = std::min(kCell, box.w - x);
      bool differ = false;
      for (int y = cy * kCell; y < std::min((cy + 1) * kCell, box.h) && !differ; ++y) {
        const size_t at = static_cast<size_t>(y) * box.w + x;
        for (size_t i = 1; i < p.size() && !differ; ++i)
          differ = !std::equal(p[0]->begin() + at, p[0]->begin() + at + w, p[i]->begin() + at);
      }
      marked[static_cast<size_t>(cy) * cols + cx] = differ;
    }
  std::vector<SDL_Rect> out;
  for (const IRect& c : join_cells(marked, cols, rows)) {
    // Cells are cut to the box again here: in a box 70 wide, cells 1 and 2 give x0 = 32 and a
    // width of min(96, 70) - 32 = 38.
    const int x0 = c.x * kCell, y0 = c.y * kCell;
    out.push_back(SDL_Rect{box.x + x0, box.y + y0, std::min((c.x + c.w) * kCell, box.w) - x0,
                           std::min((c.y + c.h) * kCell, box.h) - y0});
  }
  return out;
}

}  // namespace pr
