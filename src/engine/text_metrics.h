#pragma once
// Text measurement, a service the backends supply: they measure single lines in the
// game's fonts; breaking at "#" and wrapping are the same for every backend. Layout
// computed from text widths is the same in tests and on screen as long as the backends
// measure with the same fonts.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace pr {

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;

  // Width in scene units of one line of text (no "#" in it).
  virtual double line_width(FontId font, std::string_view line) = 0;
  // Height of one line in scene units.
  virtual double line_height(FontId font) = 0;

  // Width in scene units of the widest line ("#" breaks lines).
  double width(FontId font, std::string_view text);
  // Lines of text after "#" breaks and wrapping at width (width < 0: no wrapping).
  std::vector<std::string> lines(FontId font, std::string_view text, double wrap_width);
  // Height of a block of lines sep apart (sep < 0: the font's line height).
  double height(FontId font, std::string_view text, double sep, double wrap_width);
};

}  // namespace pr
