#pragma once
// Text measurement with the game's real fonts through SDL_ttf. The window and the
// headless runs both measure with it, so widths are the same on screen and in tests.
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_metrics.h"

namespace pr {

// The path of a font's file, searched in the system font folders; empty when missing.
std::string font_path(FontId font);

// Lines measured with the fonts opened at their scene-unit sizes.
class TtfTextMetrics final : public TextMetrics {
 public:
  TtfTextMetrics();
  ~TtfTextMetrics() override;
  TtfTextMetrics(const TtfTextMetrics&) = delete;
  TtfTextMetrics& operator=(const TtfTextMetrics&) = delete;

  double line_width(FontId font, std::string_view line) override;
  double line_height(FontId font) override;

 private:
  // The loaded font (a TTF_Font*), opened on first use.
  void* handle(FontId font);
  std::vector<void*> fonts_;
};

}  // namespace pr
