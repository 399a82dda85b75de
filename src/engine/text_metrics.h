#pragma once
// Text measurement with the game's real fonts, the same in every backend, so
// layout computed from text widths is the same in tests and on screen.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace pr {

class TextMetrics {
 public:
  TextMetrics();
  ~TextMetrics();
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  // Width in scene units of the widest line ("#" breaks lines).
  double width(FontId font, std::string_view text);
  // Height of one line in scene units.
  double line_height(FontId font);
  // Lines of text after "#" breaks and wrapping at width (width < 0: no wrapping).
  std::vector<std::string> lines(FontId font, std::string_view text, double wrap_width);
  // Height of a block of lines sep apart (sep < 0: the font's line height).
  double height(FontId font, std::string_view text, double sep, double wrap_width);

  // The path of a font's file, searched in the system font folders; empty when missing.
  static std::string font_path(FontId font);
  // The loaded font, for renderers (a TTF_Font*).
  void* handle(FontId font);

 private:
  double line_width(FontId font, std::string_view line);
  std::vector<void*> fonts_;
};

}  // namespace pr
