#pragma once
// The measures of the game's fonts that the table metrics add up, as plain data: for each
// font file and pixel size of the manifest, each character's advance and ink columns, and
// the file's kerning. Made by tools/text_tables/make_text_metrics from the font files.
#include <cstdint>
#include <span>
#include <string_view>

namespace pr {

// One glyph at one size: advance in 1/64 px, first ink column and column count.
struct GlyphBox {
  std::int16_t advance, left, width;
};

// One glyph in font units: its advance and its outline's leftmost and rightmost x, from which
// any pixel size's glyph box follows.
struct GlyphUnits {
  std::int16_t advance, x_min, x_max;
};

// Characters the font's default features draw as one glyph ("fi", "1/2"); unused places 0.
struct Ligature {
  char32_t chars[4];
};

// What a font file shapes the same at every size. Its glyphs are the characters of the
// tables, then its ligatures; kerning, in font units, goes by the class of the glyph on
// either side of a pair, left class by right class.
struct FontFileTables {
  int units_per_em;
  int ascender, descender;  // the vertical extent lines are placed by, in font units
  std::span<const Ligature> ligatures;  // the longest first, as they are tried
  std::span<const std::uint8_t> left, right;  // per glyph
  int right_count;
  std::span<const std::int16_t> values;
  std::span<const GlyphUnits> outlines;  // per glyph, as the sizes' glyph boxes
  GlyphUnits missing;
};

// One font file at one pixel size.
struct SizedFont {
  std::string_view file;  // as the manifest names it
  int pixels;
  int x_scale;    // HarfBuzz's scale of the font (1/64 px per em)
  int line_skip;  // px
  const FontFileTables* file_tables;
  std::span<const GlyphBox> glyphs;  // the characters of the tables, then the ligatures
  GlyphBox missing;                  // the glyph drawn for a character the tables lack
};

// The characters measured (in code point order) and every file and size measured.
struct TextMetricTables {
  std::span<const char32_t> chars;
  std::span<const SizedFont> fonts;
};

// The committed tables.
const TextMetricTables& text_metric_tables();

}  // namespace pr
