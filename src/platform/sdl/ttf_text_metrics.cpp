/*
 * Finds font files, opens them through SDL_ttf and measures lines with them. Open fonts sit in one
 * map by path and pixel size with a count of holders, so measuring and drawing can share them.
 * Measuring goes through handle(), which takes a hold on first use and keeps it until the
 * destructor closes what is left.
 */
#include "platform/sdl/ttf_text_metrics.h"

#include <SDL_ttf.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace pr {

namespace {
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/truetype",
    "/usr/local/share/fonts",
};
}

std::string font_path(FontId font) {
  const auto& info = font_info(font);
  for (const char* dir : kFontDirs) {
    std::filesystem::path p = std::filesystem::path(dir) / std::string(info.file);
    std::error_code ec;
    // With the error code, a folder that cannot be looked into counts as one without the file
    // instead of throwing.
    if (std::filesystem::exists(p, ec)) return p.string();
  }
  return {};
}

TtfTextMetrics::TtfTextMetrics() {
  if (!TTF_WasInit() && TTF_Init() != 0)
    throw std::runtime_error(std::string("cannot start the font library: ") + TTF_GetError());
  fonts_.assign(kFontCount, nullptr);
}

TtfTextMetrics::~TtfTextMetrics() {
  for (auto& [key, o] : opened_)
    if (o.font) TTF_CloseFont(static_cast<TTF_Font*>(o.font));
}

void* TtfTextMetrics::open(FontId font, int pixels) {
  if (font < 0 || font >= kFontCount) return nullptr;
  std::string path = font_path(font);
  if (path.empty()) return nullptr;
  // The lookup inserts an empty entry when there is none, so a failed opening has to erase it
  // again.
  Opened& o = opened_[{path, pixels}];
  if (!o.font) o.font = TTF_OpenFont(path.c_str(), pixels);
  if (!o.font) {
    opened_.erase({path, pixels});
    return nullptr;
  }
  ++o.holders;
  return o.font;
}

void TtfTextMetrics::release(void* font) {
  if (!font) return;
  for (auto it = opened_.begin(); it != opened_.end(); ++it) {
    if (it->second.font != font) continue;
    // With one hold from measuring and one from drawing, the first release leaves 1 and the font
    // stays open.
    if (--it->second.holders <= 0) {
      TTF_CloseFont(static_cast<TTF_Font*>(font));
      opened_.erase(it);
    }
    return;
  }
}

void* TtfTextMetrics::handle(FontId font) {
  if (font < 0 || font >= kFontCount) throw std::out_of_range("unknown font");
  if (!fonts_[font]) {
    std::string path = font_path(font);
    if (path.empty())
      throw std::runtime_error("font file missing: " + std::string(font_info(font).file) +
                               " (install fonts-paratype)");
    // Sizes round to whole pixels: 23.6 opens at 24.
    void* f = open(font, static_cast<int>(std::lround(font_info(font).size)));
    if (!f) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
    fonts_[font] = f;
  }
  return fonts_[font];
}

double TtfTextMetrics::line_width(FontId font, std::string_view line) {
  if (line.empty()) return 0;
  int w = 0, h = 0;
  // SDL_ttf needs a terminating zero, which a string_view does not promise.
  std::string s(line);
  TTF_SizeUTF8(static_cast<TTF_Font*>(handle(font)), s.c_str(), &w, &h);
  return w;
}

double TtfTextMetrics::line_height(FontId font) {
  return TTF_FontLineSkip(static_cast<TTF_Font*>(handle(font)));
}

}  // namespace pr
