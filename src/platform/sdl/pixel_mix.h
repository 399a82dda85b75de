#pragma once
// Pixels the window's renderer mixes and compares in memory rather than on the rasterizer:
// a kept picture blended at a fading layer's alpha, and the cells where kept pictures differ.
// Pixels are 32 bits, the same byte order in every picture passed.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pr {

// Blends n pixels of two pictures channel by channel, b over a at alpha (of 255), each result
// rounded to the nearest level, into out.
void blend_pair(const uint32_t* a, const uint32_t* b, size_t n, Uint8 alpha, uint32_t* out);

// Blends n pixels of four pictures channel by channel as their bilinear mix at the alphas a and
// b (of 255): p[0] with neither layer, p[1] with the first at full alpha, p[2] with the second,
// p[3] with both; rounded to the nearest level at each of its three steps, so within a level
// of the exact mix. Two layers blended over a picture at alphas a and b give exactly that mix
// of the four (blending is linear in each alpha).
void blend_four(const uint32_t* const p[4], size_t n, Uint8 a, Uint8 b, uint32_t* out);

// The 32-pixel cells of box (from its top-left corner) where the two pictures of it differ,
// merged into rectangles: runs along a row of cells, then equal runs of the rows below.
std::vector<SDL_Rect> differing_cells(const SDL_Rect& box, const std::vector<uint32_t>& a,
                                      const std::vector<uint32_t>& b);

// The same for several pictures: the cells where any of them differs from the first.
std::vector<SDL_Rect> differing_cells(const SDL_Rect& box,
                                      const std::vector<const std::vector<uint32_t>*>& p);

}  // namespace pr
