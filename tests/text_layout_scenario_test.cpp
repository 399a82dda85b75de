// No text runs into another: every screen's texts, measured with the game's fonts, keep
// clear of each other in both languages, even with the longest prices and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "platform/sdl/ttf_text_metrics.h"
#include "scenario.h"

namespace pr::test {
namespace {

// The box a drawn text covers: its measured width, and the font's size as its height.
struct Box {
  std::string text;
  double x1, y1, x2, y2;
};

FontId font_named(const std::string& name) {
  for (FontId f = 0; f < kFontCount; ++f)
    if (font_info(f).name == name) return f;
  return -1;
}

std::vector<Box> text_boxes(const nlohmann::json& draws, TextMetrics& m) {
  std::vector<Box> out;
  for (const auto& cmd : draws) {
    if (cmd["op"] != "text" || cmd.contains("target") || cmd.contains("width")) continue;
    const std::string text = cmd["text"];
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    const FontId f = font_named(cmd["font"]);
    EXPECT_GE(f, 0) << cmd["font"];
    if (f < 0) continue;
    // Leading and trailing spaces are room, not ink.
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    const double lead = m.width(f, text.substr(0, first));
    const double ink = m.width(f, text.substr(first, last - first + 1));
    const double w = m.width(f, text), h = font_info(f).size;
    double x = cmd["x"].get<double>(), y = cmd["y"].get<double>();
    if (cmd["halign"] == "center") x -= w / 2;
    if (cmd["halign"] == "right") x -= w;
    if (cmd["valign"] == "middle") y -= h / 2;
    if (cmd["valign"] == "bottom") y -= h;
    out.push_back({text, x + lead, y, x + lead + ink, y + h});
  }
  return out;
}

void expect_no_overlaps(const std::vector<Box>& boxes, const std::string& where) {
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      bool overlap = a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
      EXPECT_FALSE(overlap) << where << ": \"" << a.text << "\" [" << a.x1 << ", " << a.x2
                            << "] x [" << a.y1 << ", " << a.y2 << "] meets \"" << b.text
                            << "\" [" << b.x1 << ", " << b.x2 << "] x [" << b.y1 << ", "
                            << b.y2 << "]";
    }
}

// Every item owned many times over with its first upgrades on offer: the far rows carry the
// longest prices (powers of ten) beside four-digit owned counts.
std::string rich_save() {
  std::string ini = "[obj_controller]\nore_count=1e36\n[obj_shop]\n";
  for (int n = 1; n <= 50; ++n) {
    ini += "shop_upgrade[" + std::to_string(n) + ",0]=" + std::to_string(1000 + 37 * n) + "\n";
    if (n < 50) ini += "shop_upgrade[" + std::to_string(n) + ",1]=1\n";
  }
  return ini;
}

TEST(TextLayoutScenario, NoTextRunsIntoAnotherOnAnyListScreen) {
  TtfTextMetrics m;
  for (std::string lang : {"en", "ru"}) {
    TempDir dir;
    write_save(dir, rich_save());
    std::string script = "frames 40\n";
    auto draws = [&](const std::string& name) {
      script += "draws " + dir / (name + ".json") + "\n";
    };
    draws("main");
    script += "tap-on button_shop\nframes 30\n";
    draws("shop_top");
    // fling the list to its far end
    for (int i = 0; i < 8; ++i) script += "drag 540 1900 700 3\nframes 5\n";
    script += "frames 90\n";
    draws("shop_end");
    script += "tap-on button_upgrades\nframes 30\n";
    draws("upgrades_top");
    for (int i = 0; i < 8; ++i) script += "drag 540 1900 700 3\nframes 5\n";
    script += "frames 90\n";
    draws("upgrades_end");
    RunResult r = run_script(dir, script, "--lang " + lang);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : {"main", "shop_top", "shop_end", "upgrades_top", "upgrades_end"}) {
      auto boxes = text_boxes(read_json(dir.path() / (std::string(name) + ".json")), m);
      EXPECT_GT(boxes.size(), 3u) << lang << " " << name;
      expect_no_overlaps(boxes, lang + " " + name);
    }
  }
}

TEST(TextLayoutScenario, TheHeaderAmountsStayInsideTheViewAtTheFarTiers) {
  // Diamond ore with forty-digit amounts: the header's count and income per second are the
  // longest texts of the game; each takes a smaller size rather than leave the view.
  TtfTextMetrics m;
  const std::string save =
      "[obj_controller]\nore=8\nore_picture=1\ncostmod=1e24\nore_count=7.5e58\n"
      "ore_per_second=4.4e57\n";
  for (std::string lang : {"en", "ru"})
    for (std::string display : {"1080x1920", "1536x2048"}) {
      TempDir dir;
      write_save(dir, save);
      const std::string script = "frames 40\ndraws " + dir / "draws.json" + "\ndump " +
                                 dir / "dump.json" + "\n";
      RunResult r = run_script(dir, script, "--lang " + lang + " --display " + display);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const auto view = read_json(dir.path() / "dump.json")["view"];
      const double left = view["left"], right = left + view["width"].get<double>();
      auto boxes = text_boxes(read_json(dir.path() / "draws.json"), m);
      int header_texts = 0;
      for (const Box& b : boxes) {
        if (b.y2 > 300) continue;  // the header's two lines stand in the top tiles
        ++header_texts;
        EXPECT_GE(b.x1, left) << lang << " " << display << ": \"" << b.text << "\"";
        EXPECT_LE(b.x2, right) << lang << " " << display << ": \"" << b.text << "\"";
      }
      EXPECT_GE(header_texts, 3) << lang << " " << display;
      expect_no_overlaps(boxes, lang + " " + display + " header");
    }
}

TEST(TextLayoutScenario, TheIncomeLineLiesOnADarkBandOverTheOreOfEveryTier) {
  // The crystals reach up into the income line (most on the list screens, where the scene is
  // small): each text of that line must lie on a dark band drawn before it.
  TtfTextMetrics m;
  for (int tier = 0; tier <= 8; ++tier)
    for (std::string lang : {"en", "ru"})
      for (const char* open : {"", "tap-on button_shop\nframes 30\n"}) {
        SCOPED_TRACE("tier " + std::to_string(tier) + " " + lang + (*open ? " shop" : " main"));
        TempDir dir;
        write_save(dir, "[obj_controller]\nore=" + std::to_string(tier) +
                            "\nore_per_second=2.8\n");
        RunResult r = run_script(dir, std::string("frames 40\n") + open + "draws " +
                                          dir / "draws.json" + "\n",
                                 "--lang " + lang + " --display 540x960");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto draws = read_json(dir.path() / "draws.json");
        int line_texts = 0;
        for (size_t i = 0; i < draws.size(); ++i) {
          const auto& d = draws[i];
          if (d["op"] != "text" || d["y"].get<double>() > 300 || d["y"].get<double>() < 150)
            continue;
          ++line_texts;
          const auto box = text_boxes(nlohmann::json::array({d}), m);
          ASSERT_EQ(box.size(), 1u);
          bool backed = false;
          for (size_t k = 0; k < i && !backed; ++k) {
            const auto& b = draws[k];
            backed = b["op"] == "rect" && b["color"] == 0 && b["alpha"].get<double>() >= 0.25 &&
                     b["x1"].get<double>() <= box[0].x1 && b["x2"].get<double>() >= box[0].x2 &&
                     b["y1"].get<double>() <= box[0].y1 + 6 &&
                     b["y2"].get<double>() >= box[0].y2 - 6;
          }
          EXPECT_TRUE(backed) << "\"" << d["text"] << "\" has no band behind it";
        }
        EXPECT_EQ(line_texts, 2);  // the amount and its label
      }
}

TEST(TextLayoutScenario, TheBoostPopupsTextsStayInsideItsPanelAndTheLabelIsCentredInItsButton) {
  TtfTextMetrics m;
  const std::string save =
      "[obj_controller]\nore_count=1234\nboost_mode_perc_num=1\nboost_mode_perc=50\n"
      "[obj_upgrade_tab_main]\n101=2\n";
  struct State {
    const char* name;
    const char* script;
    double preparing, ads_ready;
  } states[] = {
      {"offer", "frames 40\ntap-on bonus_button\nframes 30\n", 0, 1},
      {"no video", "ads video off\nads interstitial off\nframes 40\ntap-on bonus_button\nframes 30\n",
       0, 0},
      {"preparing", "ads result none\nframes 40\ntap-on bonus_button\nframes 30\ntap-on boost_popup\n", 1,
       1},
  };
  for (const auto& st : states)
    for (std::string lang : {"en", "ru"})
      for (std::string display : {"540x960", "1080x1920", "1536x2048"}) {
        SCOPED_TRACE(std::string(st.name) + " " + lang + " " + display);
        TempDir dir;
        write_save(dir, save);
        RunResult r = run_script(dir, std::string(st.script) + "draws " + dir / "draws.json" +
                                          "\ndump " + dir / "dump.json" + "\n",
                                 "--lang " + lang + " --display " + display);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto popup = entity(read_json(dir.path() / "dump.json"), "boost_popup");
        ASSERT_FALSE(popup.is_null());
        EXPECT_EQ(popup["preparing"], st.preparing);
        EXPECT_EQ(popup["ads_ready"], st.ads_ready);
        const double px = popup["plash_x"], py = popup["plash_y"];
        const auto draws = read_json(dir.path() / "draws.json");
        int labels = 0;
        for (const auto& d : draws) {
          if (d["op"] != "text" || d.contains("target")) continue;
          const double y = d["y"];
          if (y < py - 700 || y > py + 300) continue;  // the header's texts, dimmed behind
          const FontId f = font_named(d["font"]);
          const std::string text = d["text"];
          // Every line, wrapped where the text says or where it is drawn wrapped.
          std::vector<std::string> lines;
          for (size_t a = 0;;) {
            const size_t b = text.find('#', a);
            lines.push_back(text.substr(a, b == std::string::npos ? b : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
          }
          for (const auto& line : lines) {
            const double w = d.contains("width") ? std::min(d["width"].get<double>(), m.width(f, line))
                                                 : m.width(f, line);
            double x1 = d["x"].get<double>(), x2 = x1 + w;
            if (d["halign"] == "center") x1 -= w / 2, x2 -= w / 2;
            // Inside the panel, 30 units clear of its rim.
            EXPECT_GE(x1, px - 561 + 30) << "\"" << line << "\"";
            EXPECT_LE(x2, px + 561 - 30) << "\"" << line << "\"";
          }
          if (std::fabs(y - py) < 1) {
            ++labels;
            EXPECT_EQ(d["halign"], "center");
            double widest = 0;
            for (const auto& line : lines) widest = std::max(widest, m.width(f, line));
            // In the button (1040 wide), clear of its rounded ends and of the video icon.
            const double room_right = st.ads_ready == 1 && st.preparing == 0 ? px + 400 : px + 520;
            EXPECT_GE(d["x"].get<double>() - widest / 2, px - 520 + 40);
            EXPECT_LE(d["x"].get<double>() + widest / 2, room_right - 20);
            EXPECT_NEAR(d["x"].get<double>(), (px - 520 + room_right) / 2, 1e-9);
          }
        }
        EXPECT_EQ(labels, 1);
      }
}

}  // namespace
}  // namespace pr::test
