#include "platform/sdl/pixel_mix.h"

#include <algorithm>

namespace pr {

void blend_pair(const uint32_t* a, const uint32_t* b, size_t n, Uint8 alpha, uint32_t* out) {
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  auto* po = reinterpret_cast<uint8_t*>(out);
  const uint16_t wb = alpha, wa = 255 - alpha;
  for (size_t i = 0; i < n * 4; ++i) {
    // x / 255 rounded, exact for every x up to 255 * 255, in 16 bits (the sum stays below
    // 65536) so that the compiler makes it eight or sixteen channels at a time.
    uint16_t x = static_cast<uint16_t>(pa[i] * wa + pb[i] * wb + 128);
    po[i] = static_cast<uint8_t>((x + (x >> 8)) >> 8);
  }
}

void blend_four(const uint32_t* const p[4], size_t n, Uint8 a, Uint8 b, uint32_t* out) {
  const auto* p0 = reinterpret_cast<const uint8_t*>(p[0]);
  const auto* p1 = reinterpret_cast<const uint8_t*>(p[1]);
  const auto* p2 = reinterpret_cast<const uint8_t*>(p[2]);
  const auto* p3 = reinterpret_cast<const uint8_t*>(p[3]);
  auto* po = reinterpret_cast<uint8_t*>(out);
  // As blend_pair rounds, in 16 bits: across a, then between the two results across b.
  auto mix = [](uint16_t x, uint16_t y, uint16_t t) {
    uint16_t v = static_cast<uint16_t>(x * (255 - t) + y * t + 128);
    return static_cast<uint16_t>((v + (v >> 8)) >> 8);
  };
  for (size_t i = 0; i < n * 4; ++i)
    po[i] = static_cast<uint8_t>(mix(mix(p0[i], p1[i], a), mix(p2[i], p3[i], a), b));
}

std::vector<SDL_Rect> differing_cells(const SDL_Rect& box, const std::vector<uint32_t>& a,
                                      const std::vector<uint32_t>& b) {
  return differing_cells(box, {&a, &b});
}

std::vector<SDL_Rect> differing_cells(const SDL_Rect& box,
                                      const std::vector<const std::vector<uint32_t>*>& p) {
  constexpr int kCell = 32;
  std::vector<SDL_Rect> out;
  std::vector<SDL_Rect> open;  // the runs of the row of cells above, still growing downwards
  for (int cy = 0; cy < box.h; cy += kCell) {
    int h = std::min(kCell, box.h - cy);
    std::vector<SDL_Rect> row;
    for (int cx = 0; cx < box.w; cx += kCell) {
      int w = std::min(kCell, box.w - cx);
      bool differ = false;
      for (int y = cy; y < cy + h && !differ; ++y) {
        const size_t at = static_cast<size_t>(y) * box.w + cx;
        for (size_t i = 1; i < p.size() && !differ; ++i)
          differ = !std::equal(p[0]->begin() + at, p[0]->begin() + at + w, p[i]->begin() + at);
      }
      if (!differ) continue;
      if (!row.empty() && row.back().x + row.back().w == box.x + cx) row.back().w += w;
      else row.push_back(SDL_Rect{box.x + cx, box.y + cy, w, h});
    }
    std::vector<SDL_Rect> next;
    for (SDL_Rect& r : row) {
      auto same = std::find_if(open.begin(), open.end(), [&](const SDL_Rect& o) {
        return o.x == r.x && o.w == r.w;
      });
      if (same != open.end()) {
        same->h += r.h;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back(r);
      }
    }
    out.insert(out.end(), open.begin(), open.end());
    open = std::move(next);
  }
  out.insert(out.end(), open.begin(), open.end());
  return out;
}

}  // namespace pr
