#include "engine/text_metrics.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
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

std::string TextMetrics::font_path(FontId font) {
  const auto& info = font_info(font);
  for (const char* dir : kFontDirs) {
    std::filesystem::path p = std::filesystem::path(dir) / std::string(info.file);
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p.string();
  }
  return {};
}

TextMetrics::TextMetrics() {
  if (!TTF_WasInit() && TTF_Init() != 0)
    throw std::runtime_error(std::string("cannot start the font library: ") + TTF_GetError());
  fonts_.assign(kFontCount, nullptr);
}

TextMetrics::~TextMetrics() {
  for (void* f : fonts_)
    if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
}

void* TextMetrics::handle(FontId font) {
  if (font < 0 || font >= kFontCount) throw std::out_of_range("unknown font");
  if (!fonts_[font]) {
    std::string path = font_path(font);
    if (path.empty())
      throw std::runtime_error("font file missing: " + std::string(font_info(font).file) +
                               " (install fonts-paratype)");
    TTF_Font* f = TTF_OpenFont(path.c_str(), static_cast<int>(std::lround(font_info(font).size)));
    if (!f) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
    fonts_[font] = f;
  }
  return fonts_[font];
}

double TextMetrics::line_width(FontId font, std::string_view line) {
  if (line.empty()) return 0;
  int w = 0, h = 0;
  std::string s(line);
  TTF_SizeUTF8(static_cast<TTF_Font*>(handle(font)), s.c_str(), &w, &h);
  return w;
}

double TextMetrics::line_height(FontId font) {
  return TTF_FontLineSkip(static_cast<TTF_Font*>(handle(font)));
}

std::vector<std::string> TextMetrics::lines(FontId font, std::string_view text, double wrap_width) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t hash = text.find('#', start);
    std::string_view para = text.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
    if (wrap_width < 0) {
      out.emplace_back(para);
    } else {
      // Greedy wrap at spaces; a word wider than the width stands on its own line.
      std::string line;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && line_width(font, candidate) > wrap_width) {
          out.push_back(line);
          line = std::string(word);
        } else {
          line = candidate;
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      out.push_back(line);
    }
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return out;
}

double TextMetrics::width(FontId font, std::string_view text) {
  double w = 0;
  for (const auto& l : lines(font, text, -1)) w = std::max(w, line_width(font, l));
  return w;
}

double TextMetrics::height(FontId font, std::string_view text, double sep, double wrap_width) {
  auto ls = lines(font, text, wrap_width);
  double step = sep < 0 ? line_height(font) : sep;
  return step * static_cast<double>(ls.size() - 1) + line_height(font);
}

}  // namespace pr
