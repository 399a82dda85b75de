#include "engine/table_text_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pr {

namespace {

constexpr char32_t kReplacement = 0xfffd;

// The code points of UTF-8 text; a byte that starts no well-formed sequence reads as U+FFFD.
std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      ok = (t >> 6) == 2;
      c = (c << 6) | (t & 0x3f);
    }
    if (ok) {
      out.push_back(c);
      i += len;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

// FreeType's 16.16 fixed-point product, rounded half away from zero.
std::int64_t mul_fix(std::int64_t a, std::int64_t b) {
  std::int64_t c = a * b;
  return c < 0 ? -((-c + 0x8000) >> 16) : (c + 0x8000) >> 16;
}
// FreeType's 16.16 quotient, rounded.
std::int64_t div_fix(std::int64_t a, std::int64_t b) { return (a * 65536 + b / 2) / b; }
// 26.6 pixels rounded up to whole ones.
int ceil_pixels(std::int64_t v) { return static_cast<int>(((v + 63) & -64) / 64); }

// FreeType's FT_FLOOR: whole pixels of a 26.6 distance, rounded down.
int floor_px(std::int64_t v) { return static_cast<int>((v & -64) / 64); }

// The glyphs of a text: at each place the first ligature that matches, else the character's
// glyph; -1 for a character the tables lack.
// With starts, also the place in the text where each glyph's characters begin.
std::vector<int> glyphs_of(const TextMetricTables& t, const FontFileTables& file,
                           const std::vector<char32_t>& text, std::vector<size_t>* starts = nullptr) {
  const int chars = static_cast<int>(t.chars.size());
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    if (starts) starts->push_back(i);
    int found = -1;
    for (size_t k = 0; k < file.ligatures.size() && found < 0; ++k) {
      const Ligature& l = file.ligatures[k];
      size_t n = 0;
      while (n < 4 && l.chars[n] && i + n < text.size() && text[i + n] == l.chars[n]) ++n;
      if (n == 4 || (n > 0 && !l.chars[n])) {
        found = chars + static_cast<int>(k);
        i += n;
      }
    }
    if (found < 0) {
      auto it = std::lower_bound(t.chars.begin(), t.chars.end(), text[i]);
      found = it != t.chars.end() && *it == text[i] ? static_cast<int>(it - t.chars.begin()) : -1;
      ++i;
    }
    out.push_back(found);
  }
  return out;
}

// The kerning between two glyphs in 1/64 px, scaled from font units as HarfBuzz scales them.
std::int64_t kerning(const SizedFont& font, int left, int right) {
  const FontFileTables& f = *font.file_tables;
  int units = f.values[f.left[left] * f.right_count + f.right[right]];
  if (!units) return 0;
  std::int64_t mult = (static_cast<std::int64_t>(font.x_scale) << 16) / f.units_per_em;
  return (units * mult + 32768) >> 16;
}

}  // namespace

const SizedFont* find_sized_font(const TextMetricTables& tables, std::string_view file, int pixels) {
  for (const SizedFont& f : tables.fonts)
    if (f.file == file && f.pixels == pixels) return &f;
  return nullptr;
}

// As TTF_SizeUTF8 over HarfBuzz: the pen moves by each glyph's advance (kerned with the next
// glyph), each glyph's ink starts at its pen's whole pixel plus its left column, and the width
// spans from the leftmost ink (or 0) to the rightmost ink or the pen's end.

RasterLines raster_lines(const FontFileTables& file, int pixels) {
  // The font is sized to `pixels` per em at 72 dpi; its vertical scale is then pixels / em.
  const std::int64_t scale = div_fix(static_cast<std::int64_t>(pixels) * 64, file.units_per_em);
  return {ceil_pixels(mul_fix(file.ascender, scale)),
          ceil_pixels(mul_fix(file.ascender - file.descender, scale))};
}

RasterLines raster_lines(const TextMetricTables& tables, FontId font, int pixels) {
  if (font < 0 || font >= kFontCount) return {};
  for (const SizedFont& f : tables.fonts)
    if (f.file == font_info(font).file) return raster_lines(*f.file_tables, pixels);
  return {};
}

// As TTF_SizeUTF8 over HarfBuzz: the pen moves by each glyph's advance (kerned with the next
// glyph), each glyph's ink starts at its pen's whole pixel plus its left column, and the width
// spans from the leftmost ink (or 0) to the rightmost ink or the pen's end.
LineLayout layout_line(const TextMetricTables& tables, const SizedFont& font, std::string_view line) {
  const std::vector<char32_t> text = decode(line);
  std::vector<size_t> starts;
  std::vector<int> glyphs = glyphs_of(tables, *font.file_tables, text, &starts);
  starts.push_back(text.size());
  // The page's strings count UTF-16 units.
  std::vector<int> units(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) units[i + 1] = units[i] + (text[i] >= 0x10000 ? 2 : 1);
  LineLayout out;
  std::int64_t x = 0;
  int minx = 0, maxx = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphBox& g = glyphs[i] < 0 ? font.missing : font.glyphs[glyphs[i]];
    if (i > 0 && glyphs[i - 1] >= 0 && glyphs[i] >= 0) x += kerning(font, glyphs[i - 1], glyphs[i]);
    int left = floor_px(x) + g.left;
    minx = std::min(minx, left);
    maxx = std::max(maxx, left + g.width);
    out.glyphs.push_back({units[starts[i]], units[starts[i + 1]] - units[starts[i]], floor_px(x)});
    x += g.advance;
  }
  maxx = std::max(maxx, floor_px(x));
  out.width = maxx - minx;
  out.xstart = -minx;
  return out;
}

int table_line_width(const TextMetricTables& tables, const SizedFont& font, std::string_view line) {
  return layout_line(tables, font, line).width;
}

ScaledFont::ScaledFont(const FontFileTables& file, std::string_view name, int pixels) {
  // As FreeType sizes a font to `pixels` per em at 72 dpi for SDL_ttf: unhinted across (the
  // glyphs' x stays the scaled outline's), advances rounded to whole pixels, boxes to the
  // pixels the outline touches; HarfBuzz's scale of the kerning from FreeType's.
  const std::int64_t scale = div_fix(static_cast<std::int64_t>(pixels) * 64, file.units_per_em);
  auto box = [&](const GlyphUnits& u) {
    const std::int64_t lo = mul_fix(u.x_min, scale), hi = mul_fix(u.x_max, scale);
    const int left = static_cast<int>(lo >> 6), right = static_cast<int>((hi + 63) >> 6);
    return GlyphBox{static_cast<std::int16_t>((mul_fix(u.advance, scale) + 32) & -64),
                    static_cast<std::int16_t>(left), static_cast<std::int16_t>(right - left)};
  };
  for (const GlyphUnits& u : file.outlines) boxes_.push_back(box(u));
  font_ = SizedFont{name, pixels,
                    static_cast<int>((scale * file.units_per_em + 32768) >> 16), 0, &file,
                    boxes_, box(file.missing)};
}


TableTextMetrics::TableTextMetrics(const TextMetricTables& tables) : tables_(tables) {
  for (FontId id = 0; id < kFontCount; ++id) {
    const FontInfo& info = font_info(id);
    const SizedFont* f =
        find_sized_font(tables, info.file, static_cast<int>(std::lround(info.size)));
    if (!f) throw std::out_of_range("no text metric tables for font " + std::string(info.name));
    fonts_.push_back(f);
  }
}

double TableTextMetrics::line_width(FontId font, std::string_view line) {
  if (font < 0 || font >= kFontCount) throw std::out_of_range("unknown font");
  return table_line_width(tables_, *fonts_[font], line);
}

double TableTextMetrics::line_height(FontId font) {
  if (font < 0 || font >= kFontCount) throw std::out_of_range("unknown font");
  return fonts_[font]->line_skip;
}

}  // namespace pr
