#pragma once
// Text measurement from the committed font tables, with no font library: the widths and
// line heights SDL_ttf gives on the desktop, to the pixel, so that a backend without SDL_ttf
// (the browser) lays the game out exactly as the desktop does.
#include <string_view>
#include <vector>

#include "engine/text_metric_tables.h"
#include "engine/text_metrics.h"

namespace pr {

// The tables of a font file at a pixel size; null when they hold none.
const SizedFont* find_sized_font(const TextMetricTables& tables, std::string_view file, int pixels);

// The width in px of one line as TTF_SizeUTF8 gives it. A character the tables lack is
// measured as the font's missing glyph, unkerned; bytes that are not UTF-8 as U+FFFD.
int table_line_width(const TextMetricTables& tables, const SizedFont& font, std::string_view line);

// Where SDL_ttf draws a line's glyphs in its raster: the raster's width, the offset of the
// pen's start in it, and for each glyph the characters it draws (UTF-16 units of the line:
// first and count) and its pen's whole pixel from the start.
struct GlyphPlace {
  int first = 0, count = 0, x = 0;
};
struct LineLayout {
  int width = 0, xstart = 0;
  std::vector<GlyphPlace> glyphs;
};
LineLayout layout_line(const TextMetricTables& tables, const SizedFont& font, std::string_view line);

// A font file's tables at any pixel size, scaled from its glyphs' font units as FreeType and
// HarfBuzz size them for SDL_ttf (the line skip is left 0).
class ScaledFont {
 public:
  ScaledFont(const FontFileTables& file, std::string_view name, int pixels);
  ScaledFont(const ScaledFont&) = delete;
  ScaledFont& operator=(const ScaledFont&) = delete;
  const SizedFont& sized() const { return font_; }

 private:
  std::vector<GlyphBox> boxes_;
  SizedFont font_{};
};

// Where SDL_ttf puts a line's raster of a font at a pixel size: the baseline `ascent` px below
// the raster's top, which is `height` px high (for text whose ink stays within the font's
// ascender and descender, as the game's does).
struct RasterLines {
  int ascent = 0, height = 0;
};
RasterLines raster_lines(const FontFileTables& file, int pixels);
// The same for a font of the manifest; all zero when the tables lack its file.
RasterLines raster_lines(const TextMetricTables& tables, FontId font, int pixels);

// Lines measured with the tables of the manifest's fonts at their scene-unit sizes.
class TableTextMetrics final : public TextMetrics {
 public:
  // Throws std::out_of_range when the tables lack a font of the manifest.
  explicit TableTextMetrics(const TextMetricTables& tables = text_metric_tables());

  double line_width(FontId font, std::string_view line) override;
  double line_height(FontId font) override;

 private:
  const TextMetricTables& tables_;
  std::vector<const SizedFont*> fonts_;  // by font id
};

}  // namespace pr
