#pragma once
// Texts drawn to fit their place: the largest of a few fonts that keeps a text within its
// room, and amounts whose raised exponent is set from the measured width of what it follows.
#include <initializer_list>
#include <string_view>

#include "engine/assets.h"
#include "engine/canvas.h"
#include "engine/text_metrics.h"

namespace pr {

// Width of an amount drawn with draw_raised.
double raised_width(TextMetrics& m, FontId font, std::string_view head, int exponent,
                    std::string_view tail = {});

// Draws `head` left-aligned at (x, y), vertically centred; when `exponent` > 0 the exponent in
// font5 just after it, 20 units higher; then `tail` after the exponent.
void draw_raised(Canvas& cv, TextMetrics& m, FontId font, std::string_view head, int exponent,
                 std::string_view tail, double x, double y, Color color, double alpha = 1);

// The first of `fonts` (largest first) in which the amount is at most `room` wide; the last
// one when none is.
FontId fit_raised(TextMetrics& m, std::initializer_list<FontId> fonts, std::string_view head,
                  int exponent, double room);

// The first of `fonts` (largest first) in which `text` is at most `room` wide; the last one
// when none is.
FontId fit_text(TextMetrics& m, std::initializer_list<FontId> fonts, std::string_view text,
                double room);

}  // namespace pr
