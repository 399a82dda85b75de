/*
 * Measures, draws and picks fonts for a line of text that may carry a raised exponent. Measuring
 * and drawing advance by the same widths and the same gap, so the two must change together.
 */
#include "core/fitted_text.h"

#include "core/number_format.h"

namespace pr {

namespace {

// The exponent stands this far right of the text it follows.
constexpr double kExponentGap = 5;
// and this far above its line.
constexpr double kExponentRise = 20;

}  // namespace

double raised_width(TextMetrics& m, FontId font, std::string_view head, int exponent,
                    std::string_view tail) {
  double w = m.width(font, head);
  // The exponent is measured in font5 whatever the font of the head, so its share of the width
  // stays fixed as smaller fonts are tried.
  if (exponent > 0) w += kExponentGap + m.width(fnt("font5"), plain_number(exponent));
  return w + m.width(font, tail);
}

void draw_raised(Canvas& cv, TextMetrics& m, FontId font, std::string_view head, int exponent,
                 std::string_view tail, double x, double y, Color color, double alpha) {
  cv.text(font, head, x, y, HAlign::left, VAlign::middle, color, alpha);
  double end = x + m.width(font, head);
  if (exponent > 0) {
    const std::string e = plain_number(exponent);
    cv.text(fnt("font5"), e, end + kExponentGap, y - kExponentRise, HAlign::left, VAlign::middle,
            color, alpha);
    end += kExponentGap + m.width(fnt("font5"), e);
  }
  if (!tail.empty()) cv.text(font, tail, end, y, HAlign::left, VAlign::middle, color, alpha);
}

FontId fit_raised(TextMetrics& m, std::initializer_list<FontId> fonts, std::string_view head,
                  int exponent, double room) {
  // Stays -1 when the list is empty.
  FontId chosen = -1;
  for (FontId f : fonts) {
    chosen = f;
    // No tail is passed, so room must already leave space for one.
    if (raised_width(m, f, head, exponent) <= room) break;
  }
  return chosen;
}

FontId fit_text(TextMetrics& m, std::initializer_list<FontId> fonts, std::string_view text,
                double room) {
  return fit_raised(m, fonts, text, 0, room);
}

}  // namespace pr
