#include "text_table_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <hb-ot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "platform/sdl/ttf_text_metrics.h"

namespace pr {

namespace {

// Every character the game can draw: printable ASCII, the Cyrillic letters of Russian (and
// the rest of the basic Cyrillic block), and the few signs the texts and numbers use.
std::vector<char32_t> character_set() {
  std::vector<char32_t> out;
  for (char32_t c = 0x20; c <= 0x7e; ++c) out.push_back(c);
  for (char32_t c : {0xa0, 0xab, 0xbb, 0xd7}) out.push_back(c);
  for (char32_t c = 0x400; c <= 0x45f; ++c) out.push_back(c);
  for (char32_t c : {0x2013, 0x2014, 0x2026, 0x2116, 0x2212}) out.push_back(c);
  return out;
}

// SDL_ttf's load flags: its default hinting, which HarfBuzz is told to use too.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

int ft_floor(long v) { return static_cast<int>((v & -64) / 64); }
int ft_ceil(long v) { return ft_floor(v + 63); }


// One shaped glyph: its index, advance and offsets in the font's scale.
struct Shaped {
  unsigned glyph;
  int advance, x_offset, y_offset;
};

// Shapes text as TTF_SizeUTF8 does: left to right, script left unknown, no features asked.
std::vector<Shaped> shape(hb_font_t* font, hb_buffer_t* buf, const std::vector<char32_t>& text) {
  hb_buffer_clear_contents(buf);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
  std::string s = utf8(text);
  hb_buffer_add_utf8(buf, s.c_str(), -1, 0, -1);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<Shaped> out;
  for (unsigned i = 0; i < n; ++i)
    out.push_back({info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
  return out;
}

std::string hex(char32_t c) {
  std::ostringstream o;
  o << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c);
  return o.str();
}

using Seq = std::vector<char32_t>;

// What the tables measure as one glyph: a character, or a sequence the font's default
// features join into a ligature ("fi", "1/2").
struct Unit {
  Seq chars;
  unsigned glyph = 0;
};

// The units of a text as TableTextMetrics reads it: at each place the first ligature that
// matches (longest first), else the character; -1 for a character the tables lack.
std::vector<int> units_of(const Seq& text, const Seq& chars, const std::vector<Unit>& ligatures) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    int found = -1;
    for (size_t k = 0; k < ligatures.size() && found < 0; ++k) {
      const Seq& l = ligatures[k].chars;
      if (i + l.size() <= text.size() && std::equal(l.begin(), l.end(), text.begin() + i)) {
        found = static_cast<int>(chars.size() + k);
        i += l.size();
      }
    }
    if (found < 0) {
      auto it = std::lower_bound(chars.begin(), chars.end(), text[i]);
      found = it != chars.end() && *it == text[i] ? static_cast<int>(it - chars.begin()) : -1;
      ++i;
    }
    out.push_back(found);
  }
  return out;
}

Seq joined(const Seq& a, const Seq& b) {
  Seq out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Every sequence of length 1 to `length` over some characters.
std::vector<Seq> sequences(const Seq& over, size_t length) {
  std::vector<Seq> out, last{{}};
  for (size_t n = 1; n <= length; ++n) {
    std::vector<Seq> next;
    for (const Seq& s : last)
      for (char32_t c : over) next.push_back(joined(s, {c}));
    out.insert(out.end(), next.begin(), next.end());
    last = std::move(next);
  }
  return out;
}

// The characters whose glyphs some substitution of the default features takes as input.
Seq substituted_chars(hb_face_t* face, const Seq& chars, const std::vector<Shaped>& singles) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = HB_SCRIPT_UNKNOWN;
  hb_shape_plan_t* plan = hb_shape_plan_create(face, &props, nullptr, 0, nullptr);
  hb_set_t* lookups = hb_set_create();
  hb_set_t* input = hb_set_create();
  hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GSUB, lookups);
  for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(lookups, &l);)
    hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, l, nullptr, input, nullptr, nullptr);
  Seq out;
  for (size_t i = 0; i < chars.size(); ++i)
    if (hb_set_has(input, singles[i].glyph)) out.push_back(chars[i]);
  hb_set_destroy(input);
  hb_set_destroy(lookups);
  hb_shape_plan_destroy(plan);
  return out;
}

// The longest ligature the tables look for, in characters.
constexpr size_t kLongestLigature = 4;

// One font file: its path, its ligatures and its kerning by classes, in font units.
struct FaceData {
  std::string file, path;
  int units_per_em = 0;
  int ascender = 0, descender = 0;  // font units
  // Per unit, then the missing glyph: advance, leftmost and rightmost outline x, in font units.
  std::vector<std::array<int, 3>> outlines;
  std::vector<Unit> units;  // the characters, then the ligatures
  std::vector<Unit> ligatures;
  std::vector<std::vector<int>> kerning;  // [left unit][right unit]
  std::vector<int> left_class, right_class;
  int left_count = 0, right_count = 0;
  std::vector<int> values;  // left_count x right_count
};

// The kerning of each pair of units that can stand side by side, in the font's scale;
// throws when a pair shapes otherwise than into its two glyphs with the first one's advance
// changed.
std::vector<std::vector<int>> kerning_of(hb_font_t* font, hb_buffer_t* buf, const Seq& chars,
                                         const std::vector<Unit>& ligatures,
                                         const std::vector<Unit>& units,
                                         const std::vector<int>& advances) {
  const size_t n = units.size();
  std::vector<std::vector<int>> k(n, std::vector<int>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      Seq text = joined(units[i].chars, units[j].chars);
      if (units_of(text, chars, ligatures) != std::vector<int>{int(i), int(j)}) continue;
      auto s = shape(font, buf, text);
      if (s.size() != 2 || s[0].glyph != units[i].glyph || s[1].glyph != units[j].glyph ||
          s[1].advance != advances[j] || s[0].x_offset || s[1].x_offset || s[0].y_offset ||
          s[1].y_offset)
        throw std::runtime_error("the pair " + hex(text[0]) + " " + hex(text.back()) +
                                 " shapes into more than a kerned pair");
      k[i][j] = s[0].advance - advances[i];
    }
  return k;
}

// Groups equal rows (or columns) of a matrix into classes numbered by first appearance.
std::vector<int> classes_of(const std::vector<std::vector<int>>& rows, int& count) {
  std::map<std::vector<int>, int> seen;
  std::vector<int> out;
  for (const auto& r : rows) {
    auto [it, added] = seen.try_emplace(r, static_cast<int>(seen.size()));
    out.push_back(it->second);
  }
  count = static_cast<int>(seen.size());
  return out;
}

void measure_face(FaceData& f, const Seq& chars, hb_buffer_t* buf) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.path.c_str());
  if (!blob) throw std::runtime_error("cannot read " + f.path);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);  // HarfBuzz's own font functions, at font units
  f.units_per_em = static_cast<int>(hb_face_get_upem(face));
  hb_position_t ascender = 0, descender = 0;
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
  f.ascender = ascender;
  f.descender = descender;
  std::vector<Shaped> singles;
  for (char32_t c : chars) {
    auto s = shape(font, buf, {c});
    if (s.size() != 1) throw std::runtime_error(hex(c) + " shapes into more than one glyph");
    singles.push_back(s[0]);
    f.units.push_back({{c}, s[0].glyph});
  }
  // Ligatures: the sequences of substituted characters that shape into one glyph. The reading
  // of every such sequence must then give HarfBuzz's glyphs.
  const std::vector<Seq> candidates =
      sequences(substituted_chars(face, chars, singles), kLongestLigature);
  for (const Seq& s : candidates) {
    auto g = shape(font, buf, s);
    if (s.size() > 1 && g.size() == 1) f.ligatures.push_back({s, g[0].glyph});
  }
  std::stable_sort(f.ligatures.begin(), f.ligatures.end(),
                   [](const Unit& a, const Unit& b) { return a.chars.size() > b.chars.size(); });
  f.units.insert(f.units.end(), f.ligatures.begin(), f.ligatures.end());
  for (const Seq& s : candidates) {
    auto g = shape(font, buf, s);
    auto u = units_of(s, chars, f.ligatures);
    bool same = g.size() == u.size();
    for (size_t i = 0; same && i < g.size(); ++i) same = g[i].glyph == f.units[u[i]].glyph;
    if (!same) throw std::runtime_error("a substitution the tables cannot read in " + f.file);
  }
  std::vector<int> advances;
  for (const Unit& u : f.units) advances.push_back(shape(font, buf, u.chars)[0].advance);
  f.kerning = kerning_of(font, buf, chars, f.ligatures, f.units, advances);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);

  const size_t n = f.units.size();
  f.left_class = classes_of(f.kerning, f.left_count);
  std::vector<std::vector<int>> columns(n, std::vector<int>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) columns[j][i] = f.kerning[i][j];
  f.right_class = classes_of(columns, f.right_count);
  if (f.left_count > 256 || f.right_count > 256)
    throw std::runtime_error("too many kerning classes in " + f.file);
  f.values.assign(static_cast<size_t>(f.left_count) * f.right_count, 0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      f.values[f.left_class[i] * f.right_count + f.right_class[j]] = f.kerning[i][j];
}

// A glyph's box as SDL_ttf's Load_Glyph records it: the bitmap's columns after a hinted load
// (from the outline's grid-fitted metrics, since no bitmap is rendered) and the advance in 26.6.
struct Box {
  int advance, left, width;
};

Box glyph_box(FT_Face face, unsigned glyph, int advance) {
  if (FT_Load_Glyph(face, glyph, kLoadFlags)) throw std::runtime_error("cannot load a glyph");
  FT_GlyphSlot slot = face->glyph;
  int left = slot->bitmap_left, width = static_cast<int>(slot->bitmap.width);
  if (left == 0 && slot->bitmap_top == 0 && slot->bitmap.rows == 0 && width == 0) {
    const FT_Glyph_Metrics& m = slot->metrics;
    int minx = ft_floor(m.horiBearingX);
    int maxx = ft_ceil(m.horiBearingX + m.width);
    left = minx;
    width = maxx - minx;
  }
  return {advance, left, width};
}

// One file at one pixel size, measured through FreeType and HarfBuzz as SDL_ttf opens it.
struct SizeData {
  const FaceData* face;
  int pixels = 0, x_scale = 0, line_skip = 0;
  std::vector<Box> boxes;  // per unit
  Box missing{};
};

// HarfBuzz's scaling of a font-unit distance to the font's scale (hb_font_t::em_mult).
int scaled(int units, int x_scale, int upem) {
  std::int64_t mult = (static_cast<std::int64_t>(x_scale) << 16) / upem;
  return static_cast<int>((units * mult + 32768) >> 16);
}

void measure_size(SizeData& s, FT_Library lib, const Seq& chars, hb_buffer_t* buf) {
  const FaceData& f = *s.face;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, f.path.c_str(), 0, &face)) throw std::runtime_error("cannot open " + f.path);
  // The charmap TTF_OpenFont picks.
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    if ((cm->platform_id == 3 && (cm->encoding_id == 1 || cm->encoding_id == 0)) ||
        (cm->platform_id == 2 && cm->encoding_id == 1) || cm->platform_id == 0) {
      FT_Set_Charmap(face, cm);
      break;
    }
  }
  if (FT_Set_Char_Size(face, 0, s.pixels * 64, 0, 0)) throw std::runtime_error("cannot size " + f.path);
  hb_font_t* font = hb_ft_font_create(face, nullptr);
  hb_ft_font_set_load_flags(font, kLoadFlags);
  hb_ft_font_changed(font);
  int xs = 0, ys = 0;
  hb_font_get_scale(font, &xs, &ys);
  s.x_scale = xs;
  s.line_skip = ft_ceil(FT_MulFix(face->height, face->size->metrics.y_scale));

  std::vector<int> advances;
  for (const Unit& u : f.units) {
    auto sh = shape(font, buf, u.chars);
    if (sh.size() != 1 || sh[0].glyph != u.glyph || sh[0].x_offset || sh[0].y_offset)
      throw std::runtime_error(hex(u.chars[0]) + " shapes differently at " +
                               std::to_string(s.pixels) + " px");
    advances.push_back(sh[0].advance);
    s.boxes.push_back(glyph_box(face, sh[0].glyph, sh[0].advance));
  }
  s.missing = glyph_box(face, 0, hb_font_get_glyph_h_advance(font, 0));
  auto k = kerning_of(font, buf, chars, f.ligatures, f.units, advances);
  for (size_t i = 0; i < k.size(); ++i)
    for (size_t j = 0; j < k.size(); ++j)
      if (k[i][j] != scaled(f.kerning[i][j], s.x_scale, f.units_per_em))
        throw std::runtime_error("a kerning at " + std::to_string(s.pixels) + " px in " + f.file +
                                 " is not its font-unit value scaled");
  hb_font_destroy(font);
  FT_Done_Face(face);
}

// Each unit's glyph (and the missing glyph) in font units, unscaled and unhinted: what the
// tables scale to any pixel size.
void measure_outlines(FaceData& f, FT_Library lib) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, f.path.c_str(), 0, &face)) throw std::runtime_error("cannot open " + f.path);
  auto add = [&](unsigned glyph) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE)) throw std::runtime_error("cannot load a glyph");
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    f.outlines.push_back({static_cast<int>(m.horiAdvance), static_cast<int>(m.horiBearingX),
                          static_cast<int>(m.horiBearingX + m.width)});
  };
  for (const Unit& u : f.units) add(u.glyph);
  add(0);
  FT_Done_Face(face);
}

// Numbers written as a brace list, wrapped to lines of about 96 columns.
template <class T>
std::string list(const std::vector<T>& v, const std::string& indent = "    ") {
  std::string out, line = indent;
  for (size_t i = 0; i < v.size(); ++i) {
    std::string item = std::to_string(v[i]) + ",";
    if (line.size() + item.size() + 1 > 96) {
      out += line + "\n";
      line = indent;
    } else if (line.size() > indent.size()) {
      line += " ";
    }
    line += item;
  }
  if (line.size() > indent.size()) out += line + "\n";
  return out;
}

std::string box_text(const Box& b) {
  std::ostringstream o;
  o << '{' << b.advance << ", " << b.left << ", " << b.width << '}';
  return o.str();
}

std::string boxes_text(const std::vector<Box>& v) {
  std::string out, line = "    ";
  for (const Box& b : v) {
    std::string item = box_text(b) + ",";
    if (line.size() + item.size() + 1 > 96) {
      out += line + "\n";
      line = "    ";
    } else if (line.size() > 4) {
      line += " ";
    }
    line += item;
  }
  if (line.size() > 4) out += line + "\n";
  return out;
}

}  // namespace

std::string utf8(const std::vector<char32_t>& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

std::string make_text_metric_tables() {
  const std::vector<char32_t> chars = character_set();
  std::vector<FaceData> faces;
  std::vector<std::pair<int, int>> sizes;  // face index, pixels, in the manifest's order
  for (FontId id = 0; id < kFontCount; ++id) {
    const FontInfo& info = font_info(id);
    std::string file(info.file);
    std::string path = font_path(id);
    if (path.empty()) throw std::runtime_error("font file missing: " + file);
    auto it = std::find_if(faces.begin(), faces.end(), [&](const FaceData& f) { return f.file == file; });
    if (it == faces.end()) {
      faces.push_back({});
      faces.back().file = file;
      faces.back().path = path;
      it = faces.end() - 1;
    }
    std::pair<int, int> key{static_cast<int>(it - faces.begin()),
                            static_cast<int>(std::lround(info.size))};
    if (std::find(sizes.begin(), sizes.end(), key) == sizes.end()) sizes.push_back(key);
  }

  hb_buffer_t* buf = hb_buffer_create();
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) throw std::runtime_error("cannot start FreeType");
  std::vector<SizeData> sized;
  try {
    for (FaceData& f : faces) {
      measure_face(f, chars, buf);
      measure_outlines(f, lib);
    }
    for (auto [face, pixels] : sizes) {
      sized.push_back({});
      sized.back().face = &faces[face];
      sized.back().pixels = pixels;
      measure_size(sized.back(), lib, chars, buf);
    }
  } catch (...) {
    FT_Done_FreeType(lib);
    hb_buffer_destroy(buf);
    throw;
  }
  FT_Done_FreeType(lib);
  hb_buffer_destroy(buf);

  std::string out;
  out += "// Made by make_text_metrics (tools/text_tables) from the installed PT Sans files with\n";
  out += "// SDL_ttf's FreeType and HarfBuzz; regenerate it rather than edit it.\n";
  out += "#include \"engine/text_metric_tables.h\"\n\nnamespace pr {\n\n";
  out += "namespace {\n\n";
  out += "// The characters measured, in code point order.\n";
  out += "constexpr char32_t kChars[] = {\n" + list(std::vector<unsigned>(chars.begin(), chars.end())) + "};\n\n";
  for (size_t i = 0; i < faces.size(); ++i) {
    const FaceData& f = faces[i];
    std::string n = std::to_string(i);
    out += "// " + f.file + ": its ligatures, the kerning classes of each glyph on the left and\n";
    out += "// the right of a pair, and the kerning of each pair of classes in font units.\n";
    out += "constexpr Ligature kLigatures" + n + "[] = {\n";
    for (const Unit& l : f.ligatures) {
      std::vector<unsigned> c(l.chars.begin(), l.chars.end());
      c.resize(4, 0);
      out += "    {{" + list(c, "").substr(0, list(c, "").size() - 2) + "}},\n";
    }
    out += "};\n";
    out += "constexpr std::uint8_t kLeft" + n + "[] = {\n" + list(f.left_class) + "};\n";
    out += "constexpr std::uint8_t kRight" + n + "[] = {\n" + list(f.right_class) + "};\n";
    out += "constexpr std::int16_t kKern" + n + "[] = {\n" + list(f.values) + "};\n";
    std::vector<int> outline_values;
    for (size_t u = 0; u + 1 < f.outlines.size(); ++u)
      outline_values.insert(outline_values.end(), f.outlines[u].begin(), f.outlines[u].end());
    out += "// Each glyph's advance and outline's leftmost and rightmost x, in font units.\n";
    out += "constexpr GlyphUnits kOutlines" + n + "[] = {\n" + list(outline_values) + "};\n\n";
  }
  for (size_t i = 0; i < sized.size(); ++i) {
    const SizeData& s = sized[i];
    out += "// " + s.face->file + " at " + std::to_string(s.pixels) +
           " px: advance (1/64 px), left column and columns of each character.\n";
    out += "constexpr GlyphBox kBoxes" + std::to_string(i) + "[] = {\n" + boxes_text(s.boxes) + "};\n\n";
  }
  out += "// Each font file's shaping.\nconstexpr FontFileTables kFiles[] = {\n";
  for (size_t i = 0; i < faces.size(); ++i) {
    std::string n = std::to_string(i);
    out += "    {" + std::to_string(faces[i].units_per_em) + ", " + std::to_string(faces[i].ascender) +
           ", " + std::to_string(faces[i].descender) + ", kLigatures" + n + ", kLeft" + n + ", kRight" + n + ", " +
           std::to_string(faces[i].right_count) + ", kKern" + n + ", kOutlines" + n + ", {" +
           std::to_string(faces[i].outlines.back()[0]) + ", " + std::to_string(faces[i].outlines.back()[1]) +
           ", " + std::to_string(faces[i].outlines.back()[2]) + "}},\n";
  }
  out += "};\n\n// Each file and size of the manifest.\nconstexpr SizedFont kFontsMeasured[] = {\n";
  for (size_t i = 0; i < sized.size(); ++i) {
    const SizeData& s = sized[i];
    size_t face = static_cast<size_t>(s.face - faces.data());
    out += "    {\"" + s.face->file + "\", " + std::to_string(s.pixels) + ", " +
           std::to_string(s.x_scale) + ", " + std::to_string(s.line_skip) + ", &kFiles[" +
           std::to_string(face) + "], kBoxes" + std::to_string(i) + ", " + box_text(s.missing) + "},\n";
  }
  out += "};\n\n}  // namespace\n\n";
  out += "const TextMetricTables& text_metric_tables() {\n";
  out += "  static constexpr TextMetricTables tables{kChars, kFontsMeasured};\n  return tables;\n}\n\n";
  out += "}  // namespace pr\n";
  return out;
}

}  // namespace pr
