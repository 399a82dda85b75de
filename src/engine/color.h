#pragma once
#include <cstdint>

namespace pr {

// A colour as the game stores it: blue * 65536 + green * 256 + red.
using Color = int;

constexpr Color make_color(int r, int g, int b) { return b * 65536 + g * 256 + r; }
constexpr int color_red(Color c) { return c & 0xFF; }
constexpr int color_green(Color c) { return (c >> 8) & 0xFF; }
constexpr int color_blue(Color c) { return (c >> 16) & 0xFF; }

// Drawing with this tint leaves a picture's own colours unchanged.
constexpr Color kUntinted = make_color(255, 255, 255);

}  // namespace pr
