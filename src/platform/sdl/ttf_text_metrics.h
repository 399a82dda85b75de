#pragma once
// Text measurement with the game's real fonts through SDL_ttf. The window and the
// headless runs both measure with it, so widths are the same on screen and in tests.
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

  // A font's file opened at a pixel size (a TTF_Font*; null when it cannot be opened), for
  // drawing. Every font and size that come to the same file and size share one, measuring
  // included: each holds the file's tables and glyphs, so the window opens each only once.
  // Each open() is answered by a release().
  void* open(FontId font, int pixels);
  void release(void* font);

 private:
  // The loaded font (a TTF_Font*) at the font's scene-unit size, opened on first use.
  void* handle(FontId font);
  // An opened file and size, and how many hold it.
  struct Opened {
    void* font = nullptr;
    int holders = 0;
  };
  std::map<std::pair<std::string, int>, Opened> opened_;
  std::vector<void*> fonts_;
};

}  // namespace pr
