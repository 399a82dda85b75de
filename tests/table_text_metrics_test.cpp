// The table metrics against SDL_ttf: every font of the manifest must measure every text the
// game draws, every number form and random text to the same pixel, and the committed tables
// must be what the generator makes from the installed fonts.
#include "engine/table_text_metrics.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "achievements/achiev_catalogue.h"
#include "core/controller.h"
#include "core/number_format.h"
#include "core/text_tables.h"
#include <SDL_ttf.h>

#include "platform/sdl/ttf_text_metrics.h"
#include "text_table_writer.h"

namespace pr {
namespace {

const double kBoostLevels[6] = {0, 50, 100, 200, 250, 500};

std::string utf8(char32_t c) { return pr::utf8(std::vector<char32_t>{c}); }

// The lines of a text as the game breaks it at '#'.
void add_lines(std::vector<std::string>& out, const std::string& text) {
  size_t start = 0;
  while (true) {
    size_t hash = text.find('#', start);
    out.push_back(text.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
    if (hash == std::string::npos) break;
    start = hash + 1;
  }
}

void add_strings(std::vector<std::string>& out, const nlohmann::json& j) {
  if (j.is_string()) add_lines(out, j.get<std::string>());
  for (const auto& v : j) if (!j.is_string()) add_strings(out, v);
}

// Every text of the text tables in both languages and every achievement's name and
// description, line by line.
std::vector<std::string> game_lines() {
  std::vector<std::string> out;
  for (const char* language : {"en", "ru"}) {
    Controller c;
    c.fill(language, kBoostLevels);
    nlohmann::json dump;
    c.dump(dump);
    add_strings(out, dump);
    for (int num = 1; num <= 100; ++num) {
      if (!achievement_in_use(num)) continue;
      AchievRecord r = achievement_record(c, num);
      for (double level = 0; level <= 5; ++level) {
        const AchievLevel& l = achievement_level(level);
        add_lines(out, r.preff + r.name + (*l.suffix ? std::string(" ") + l.suffix : ""));
        add_lines(out, r.description + level_postfix(c, level));
      }
    }
  }
  return out;
}

// The number forms over many magnitudes, with the texts the game puts after them, and the
// exponents drawn beside them.
std::vector<std::string> number_lines() {
  std::vector<double> values;
  for (int e = -3; e <= 40; ++e)
    for (double m : {1.0, 1.5, 2.25, 3.999, 4.5, 7.77, 9.99, 9.999})
      values.push_back(m * std::pow(10.0, e));
  for (double v : {0.0, 0.004, 0.005, 0.05, 0.5, 11.0, 100.0, 999.995, 1234567.0, 1e15, 1e308})
    values.push_back(v);
  std::vector<std::string> out;
  for (const char* language : {"en", "ru"}) {
    Texts t;
    t.fill(language, kBoostLevels);
    for (double v : values) {
      std::vector<Powered> powered = {power_of_ten(v), tab_price(v), item_income(v, t.l_persec),
                                      statistics_value(v)};
      for (const Powered& p : powered) {
        out.push_back(p.text);
        out.push_back(p.head);
        out.push_back(std::to_string(p.exponent));
        out.push_back(p.text + t.l_persec);
      }
      for (const std::string& s :
           {plain_number(v), one_decimal(v), grouped_whole(v, 1), grouped_whole(v, 6),
            tap_amount(v), ore_header(v), per_second_header(v), reward_amount(v)}) {
        out.push_back(s);
        out.push_back(s + t.l_persec);
        out.push_back(s + t.l_per_tap);
        out.push_back("+" + s);
        out.push_back(s + t.l_sec);
      }
    }
  }
  return out;
}

// Random texts over the tables' characters, with the pairs fonts kern hardest set in.
std::vector<std::string> random_lines(const TextMetricTables& tables) {
  const std::vector<std::string> pairs = {"AV", "To", "Ty", "Yo", "LT", "P.", "W,", "fi", "fl",
                                          "ffi", "Ту", "Го", "ГА", "Ув", "\"A\"", "1/2", "r."};
  std::mt19937 rng(20240521);
  std::uniform_int_distribution<size_t> pick(0, tables.chars.size() - 1), length(1, 24),
      pair(0, pairs.size() - 1), coin(0, 3);
  std::vector<std::string> out;
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    for (size_t k = length(rng); k > 0; --k)
      s += coin(rng) == 0 ? pairs[pair(rng)] : utf8(tables.chars[pick(rng)]);
    out.push_back(s);
  }
  for (char32_t a : tables.chars)  // every character alone and after the widest one
    for (const char* b : {"", "W", "Ж", " "}) out.push_back(utf8(a) + b), out.push_back(b + utf8(a));
  return out;
}

class TableTextMetricsTest : public ::testing::Test {
 protected:
  // Checks every distinct line in every font, reporting the first few that differ.
  void expect_same(const std::vector<std::string>& all) {
    const std::set<std::string> lines(all.begin(), all.end());
    int wrong = 0;
    for (FontId f = 0; f < kFontCount; ++f)
      for (const std::string& l : lines) {
        double want = ttf_.line_width(f, l), got = table_.line_width(f, l);
        if (want != got && ++wrong <= 10)
          ADD_FAILURE() << font_info(f).name << " \"" << l << "\": SDL_ttf " << want
                        << ", tables " << got;
      }
    EXPECT_EQ(wrong, 0) << "of " << lines.size() * kFontCount;
  }
  TtfTextMetrics ttf_;
  TableTextMetrics table_;
};

TEST_F(TableTextMetricsTest, GameTextsMeasureAsWithSdlTtf) {
  std::vector<std::string> lines = game_lines();
  ASSERT_GT(lines.size(), 1000u);
  expect_same(lines);
}

TEST_F(TableTextMetricsTest, NumberFormsMeasureAsWithSdlTtf) { expect_same(number_lines()); }

TEST_F(TableTextMetricsTest, RandomTextsMeasureAsWithSdlTtf) {
  expect_same(random_lines(text_metric_tables()));
}

TEST_F(TableTextMetricsTest, LineHeightsAsWithSdlTtf) {
  for (FontId f = 0; f < kFontCount; ++f)
    EXPECT_EQ(table_.line_height(f), ttf_.line_height(f)) << font_info(f).name;
}

// A character outside the tables is measured as the missing glyph, which SDL_ttf draws for
// a character the font lacks; the empty line has no width.
TEST_F(TableTextMetricsTest, CharactersOutsideTheTables) {
  const SizedFont& font = *find_sized_font(text_metric_tables(), font_info(0).file,
                                           static_cast<int>(std::lround(font_info(0).size)));
  const std::string lacking = utf8(0xe000);  // private use: no PT Sans glyph
  EXPECT_EQ(table_.line_width(0, lacking), ttf_.line_width(0, lacking));
  EXPECT_EQ(table_.line_width(0, "A" + lacking + "A"), ttf_.line_width(0, "A" + lacking + "A"));
  EXPECT_EQ(table_.line_width(0, lacking + lacking), 2 * font.missing.advance / 64);
  EXPECT_EQ(table_.line_width(0, ""), 0);
}

// The tables hold every character the game's texts and numbers use.
TEST(TableTextMetrics, TablesHoldEveryCharacterTheGameDraws) {
  const TextMetricTables& t = text_metric_tables();
  std::set<char32_t> chars(t.chars.begin(), t.chars.end());
  EXPECT_TRUE(std::is_sorted(t.chars.begin(), t.chars.end()));
  std::vector<std::string> lines = game_lines(), numbers = number_lines();
  lines.insert(lines.end(), numbers.begin(), numbers.end());
  std::set<std::string> missing;
  for (const std::string& l : lines)
    for (size_t i = 0; i < l.size();) {
      auto b = static_cast<unsigned char>(l[i]);
      size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      char32_t c = n == 1 ? b : n == 2 ? b & 0x1f : n == 3 ? b & 0x0f : b & 0x07;
      for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(l[i + k]) & 0x3f);
      if (!chars.count(c)) missing.insert(l.substr(i, n));
      i += n;
    }
  EXPECT_TRUE(missing.empty()) << *missing.begin();
}

// Every font of the manifest has tables, and a font the tables lack is refused.
TEST(TableTextMetrics, EveryManifestFontHasTables) {
  for (FontId f = 0; f < kFontCount; ++f)
    EXPECT_NE(find_sized_font(text_metric_tables(), font_info(f).file,
                              static_cast<int>(std::lround(font_info(f).size))),
              nullptr)
        << font_info(f).name;
  EXPECT_EQ(find_sized_font(text_metric_tables(), "paratype/PTS75F.ttf", 13), nullptr);
  TextMetricTables none{text_metric_tables().chars, {}};
  EXPECT_THROW(TableTextMetrics{none}, std::out_of_range);
}

// The committed tables are what the generator makes from the installed fonts now.
TEST(TableTextMetrics, CommittedTablesMatchTheInstalledFonts) {
  std::ifstream in(std::string(PEBBLERAGE_SOURCE_DIR) + "/src/engine/text_metric_tables.cpp",
                   std::ios::binary);
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_TRUE(make_text_metric_tables() == committed.str())
      << "regenerate: build/make_text_metrics src/engine/text_metric_tables.cpp";
}

}  // namespace
}  // namespace pr

namespace pr {
namespace {

// The page places each line's text where SDL_ttf puts its raster's baseline, at every pixel
// size a display scale gives.
TEST(TableTextMetrics, RasterLinesAsWithSdlTtfAtEveryPixelSize) {
  TtfTextMetrics ttf;  // starts the font library
  for (FontId f = 0; f < kFontCount; ++f) {
    for (int px = 6; px <= 240; ++px) {
      void* font = ttf.open(f, px);
      ASSERT_NE(font, nullptr);
      RasterLines r = raster_lines(text_metric_tables(), f, px);
      EXPECT_EQ(r.ascent, TTF_FontAscent(static_cast<TTF_Font*>(font))) << font_info(f).name << " " << px;
      EXPECT_EQ(r.height, TTF_FontHeight(static_cast<TTF_Font*>(font))) << font_info(f).name << " " << px;
      ttf.release(font);
    }
  }
}

// The tables scaled to any pixel size are the measured ones where there are measured ones,
// and measure as SDL_ttf does at every other size a display scale gives.
TEST(TableTextMetrics, ScaledToAnyPixelSizeAsSdlTtfSizesThem) {
  const TextMetricTables& tables = text_metric_tables();
  for (const SizedFont& measured : tables.fonts) {
    ScaledFont scaled(*measured.file_tables, measured.file, measured.pixels);
    const SizedFont& s = scaled.sized();
    EXPECT_EQ(s.x_scale, measured.x_scale) << measured.file << " " << measured.pixels;
    ASSERT_EQ(s.glyphs.size(), measured.glyphs.size());
    for (size_t i = 0; i < s.glyphs.size(); ++i) {
      const GlyphBox &a = s.glyphs[i], &b = measured.glyphs[i];
      EXPECT_TRUE(a.advance == b.advance && a.left == b.left && a.width == b.width)
          << measured.file << " " << measured.pixels << " glyph " << i;
    }
  }
  TtfTextMetrics ttf;
  std::vector<std::string> lines = game_lines();
  const std::vector<std::string> random = random_lines(tables);
  lines.insert(lines.end(), random.begin(), random.begin() + 400);
  int wrong = 0, checked = 0;
  for (FontId f = 0; f < kFontCount; f += 3) {
    for (int px : {9, 14, 19, 23, 26, 31, 38, 45, 57, 71, 96, 133}) {
      ScaledFont scaled(*find_sized_font(tables, font_info(f).file,
                                         static_cast<int>(std::lround(font_info(f).size)))->file_tables,
                        font_info(f).file, px);
      auto* font = static_cast<TTF_Font*>(ttf.open(f, px));
      ASSERT_NE(font, nullptr);
      for (const std::string& l : lines) {
        if (l.empty()) continue;
        int w = 0, h = 0;
        TTF_SizeUTF8(font, l.c_str(), &w, &h);
        ++checked;
        if (w != layout_line(tables, scaled.sized(), l).width && ++wrong <= 10)
          ADD_FAILURE() << font_info(f).name << " at " << px << " px \"" << l << "\": SDL_ttf " << w;
      }
      ttf.release(font);
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << checked;
}

}  // namespace
}  // namespace pr
