// The statistics screen and its share panel driven through the headless runner: the
// lines and their forms, when they appear and follow the counters, their clipping as
// the page scrolls, the panel's fades, its buttons and what they post.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "platform/sdl/ttf_text_metrics.h"
#include "scenario.h"

namespace pr::test {
namespace {

// With this display a raw device pixel is one scene unit; the view is 1152 wide from 432.
const std::string kDisplay = "--display 1152x2048";
constexpr double kViewLeft = 432, kViewWidth = 1152;

// A script run whose dumps and draw lists are read back by name.
class Session {
 public:
  explicit Session(const std::string& save = "") {
    if (!save.empty()) write_save(dir_, save);
  }
  Session& add(const std::string& lines) {
    script_ += lines + "\n";
    return *this;
  }
  // A dump and the last frame's draw calls, both under name.
  Session& look(const std::string& name) {
    return add("dump " + dir_ / (name + ".json") + "\ndraws " + dir_ / (name + ".draws.json"));
  }
  RunResult run(const std::string& args = kDisplay, int exit_code = 0) {
    RunResult r = run_script(dir_, script_, args);
    EXPECT_EQ(r.exit_code, exit_code) << r.err;
    return r;
  }
  nlohmann::json dump(const std::string& name) const {
    return read_json(dir_.path() / (name + ".json"));
  }
  nlohmann::json draws(const std::string& name) const {
    return read_json(dir_.path() / (name + ".draws.json"));
  }
  std::string path(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
  std::string script_;
};

// The text draw calls of a frame, by their text.
std::multimap<std::string, nlohmann::json> texts(const nlohmann::json& draws) {
  std::multimap<std::string, nlohmann::json> out;
  for (const auto& d : draws)
    if (d["op"] == "text") out.emplace(d["text"].get<std::string>(), d);
  return out;
}

std::vector<std::string> values(const nlohmann::json& dump) {
  const nlohmann::json b = entity(dump, "button_stats");
  std::vector<std::string> v;
  for (int i = 1; i <= 12; ++i) v.push_back(b["zn" + std::to_string(i)].get<std::string>());
  return v;
}

const char* const kLabelsEn[12] = {"Ore mined: ",         "Mined by hand: ",
                                   "Mined automatically: ", "Clicks performed: ",
                                   "Purchases: ",         "Income per second: ",
                                   "Income per tap: ",    "Maximum bonus: ",
                                   "\u0421urrencies: ",   "Unic items: ",
                                   "Item upgrades: ",     "Global upgrades: "};
constexpr int kPlace[12] = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};

TEST(StatsScreen, AFreshGameShowsZerosTheFourCountsAndNoAchievements) {
  for (const char* lang : {"en", "ru"}) {
    SCOPED_TRACE(lang);
    Session r;
    r.add("frames 5\ntap-on button_stats\nframes 20").look("shown");
    r.add("screenshot " + r.path(std::string("stats-") + lang + ".png"));
    r.run(kDisplay + " --lang " + lang);
    const nlohmann::json d = r.dump("shown");
    EXPECT_EQ(values(d),
              (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "1", "0", "0 / 4", "0 / 50",
                                        "0 / 196", "0 / 13"}));
    const nlohmann::json b = entity(d, "button_stats");
    for (const char* e : {"zn1_st", "zn2_st", "zn3_st", "zn6_st", "zn7_st"}) EXPECT_EQ(b[e], 0);
    EXPECT_EQ(b["prosokr"], kViewLeft + kViewWidth - 90);

    auto t = texts(r.draws("shown"));
    // The list eases from its start at 1024 towards its top bound.
    const double list = entity(d, "shop")["y"].get<double>();
    const std::string achiev = std::string(lang) == "ru" ? "Достижения: 0/84" : "Achievements: 0/84";
    ASSERT_EQ(t.count(achiev), 1u);
    const nlohmann::json& a = t.find(achiev)->second;
    EXPECT_EQ(a["halign"], "center");
    EXPECT_EQ(a["x"], kViewLeft + kViewWidth / 2);
    EXPECT_DOUBLE_EQ(a["y"].get<double>(), list + 260 + 61 * 14.5);
    EXPECT_EQ(a["color"], 20 * 65536 + 209 * 256 + 254);
    const std::string title = std::string(lang) == "ru" ? "Статистика:" : "Statistics:";
    ASSERT_EQ(t.count(title), 1u);
    EXPECT_EQ(t.find(title)->second["y"], list + 170);
    if (std::string(lang) == "en") {
      for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(kLabelsEn[i]);
        ASSERT_EQ(t.count(kLabelsEn[i]), 1u);
        const nlohmann::json& l = t.find(kLabelsEn[i])->second;
        EXPECT_EQ(l["x"], kViewLeft + 90);
        EXPECT_EQ(l["y"], list + 260 + 61 * kPlace[i]);
        EXPECT_EQ(l["halign"], "left");
        EXPECT_EQ(l["font"], "font6");
      }
      // Values stand right-aligned at the margin, in their own font and colour.
      const auto v = t.equal_range("0 / 196");
      ASSERT_NE(v.first, v.second);
      EXPECT_EQ(v.first->second["x"], kViewLeft + kViewWidth - 90);
      EXPECT_EQ(v.first->second["halign"], "right");
      EXPECT_EQ(v.first->second["font"], "font4_1");
      EXPECT_EQ(v.first->second["color"], 209 * 65536 + 240 * 256 + 240);
    }
  }
}

TEST(StatsScreen, LargeValuesTakeThePowerOfTenFormWithTheirExponentAfterStar10) {
  // Passive income is 0, so the saved counters stand still while the page is shown.
  Session r(
      "[obj_controller]\nore_count_all=12345678901\nore_count_hand=10000000000\n"
      "ore_count_auto=123456789012345\nore_count_clicks=4321\nmax_bonus=12.345\nore=5\n"
      "unic_items=7\nown_items=30\nown_upgrades=12\nown_global_upgrades=3\n");
  r.add("tap-on button_stats\nframes 20").look("shown");
  r.add("screenshot " + r.path("large.png"));
  r.run();
  const nlohmann::json d = r.dump("shown");
  EXPECT_EQ(values(d), (std::vector<std::string>{"123456789*10  ", "10000000000", "123456789*10  ",
                                                 "4321", "45", "0", "1", "12.35", "2 / 4",
                                                 "7 / 50", "12 / 196", "3 / 13"}));
  const nlohmann::json b = entity(d, "button_stats");
  EXPECT_EQ(b["zn1_st"], 2);
  EXPECT_EQ(b["zn2_st"], 0);  // exactly 10^10 is shown whole
  EXPECT_EQ(b["zn3_st"], 6);

  // Each exponent is drawn raised, starting just after the "*10" of its value.
  TtfTextMetrics metrics;
  const double right = kViewLeft + kViewWidth - 90;
  const double star10_end = right - metrics.width(fnt("font4_1"), "123456789*10  ") +
                            metrics.width(fnt("font4_1"), "123456789*10");
  auto t = texts(r.draws("shown"));
  for (auto [exp, place] : {std::pair{"2", 0}, std::pair{"6", 2}}) {
    SCOPED_TRACE(exp);
    ASSERT_EQ(t.count(exp), 1u);
    const nlohmann::json& e = t.find(exp)->second;
    EXPECT_EQ(e["halign"], "left");
    EXPECT_EQ(e["font"], "font5");
    EXPECT_NEAR(e["x"].get<double>(), star10_end, 0.01);
    EXPECT_EQ(e["y"], entity(d, "shop")["y"].get<double>() + 260 + 61 * place - 25);
    // It stays within the view.
    EXPECT_LT(e["x"].get<double>() + metrics.width(fnt("font5"), exp), kViewLeft + kViewWidth);
  }
  // Exactly 10^10 has no exponent to draw.
  for (const auto& [text, call] : t)
    EXPECT_NE(call["y"].get<double>(), entity(d, "shop")["y"].get<double>() + 260 + 61 - 25)
        << text;
}

TEST(StatsScreen, ABestBonusARoundingErrorFromAWholeNumberShowsWhole) {
  // 700 taps of 0.05 % add up to 35.00000000000015; saved values a billionth or less from an
  // integer show whole, farther ones keep their two decimals.
  {
    std::string taps;
    for (int k = 0; k < 700; ++k) taps += "press 1024 1024\nframes 1\nrelease\nframes 1\n";
    Session r("");
    r.add(taps).add("tap-on button_stats\nframes 20").look("shown");
    r.run();
    const nlohmann::json d = r.dump("shown");
    ASSERT_NE(entity(d, "controller")["max_bonus"].get<double>(), 35);
    EXPECT_NEAR(entity(d, "controller")["max_bonus"].get<double>(), 35, 1e-9);
    EXPECT_EQ(values(d)[7], "35");
  }
  struct Case {
    std::string saved, shown;
  };
  for (const Case& k : {Case{"34.99999999999996", "35"}, Case{"10.999", "11.00"},
                        Case{"1.00000001", "1.00"}, Case{"1000000.0001", "1000000"}, Case{"1e-12", "0.00"}, Case{"7", "7"}}) {
    Session r("[obj_controller]\nmax_bonus=" + k.saved + "\n");
    r.add("tap-on button_stats\nframes 20").look("shown");
    r.run();
    EXPECT_EQ(values(r.dump("shown"))[7], k.shown) << k.saved;
  }
}

TEST(StatsScreen, IncomeLinesUseThePowerOfTenForm) {
  Session r("[obj_controller]\nore_per_second=20000000000\nore_per_click=98765432109.5\n");
  r.add("tap-on button_stats\nframes 20").look("shown");
  r.run();
  const nlohmann::json b = entity(r.dump("shown"), "button_stats");
  EXPECT_EQ(b["zn6"], "200000000*10  ");
  EXPECT_EQ(b["zn6_st"], 2);
  EXPECT_EQ(b["zn7"], "987654321*10  ");
  EXPECT_EQ(b["zn7_st"], 2);
  auto t = texts(r.draws("shown"));
  EXPECT_EQ(t.count("2"), 2u);
}

TEST(StatsScreen, TheLargestAmountHasAThreeDigitExponentThatStaysInTheView) {
  Session r("[obj_controller]\nore_count_hand=1.7976931348623157e308\n");
  r.add("tap-on button_stats\nframes 20").look("shown");
  r.run();
  const nlohmann::json d = r.dump("shown");
  const nlohmann::json b = entity(d, "button_stats");
  EXPECT_EQ(b["zn2"], "179769313*10  ");
  EXPECT_EQ(b["zn2_st"], 300);
  auto t = texts(r.draws("shown"));
  ASSERT_EQ(t.count("300"), 1u);
  const nlohmann::json& e = t.find("300")->second;
  TtfTextMetrics metrics;
  EXPECT_LT(e["x"].get<double>() + metrics.width(fnt("font5"), "300"), kViewLeft + kViewWidth);
  EXPECT_EQ(e["y"], entity(d, "shop")["y"].get<double>() + 260 + 61 - 25);
}

TEST(StatsScreen, MinerSkillsCountNeitherAsAGlobalUpgradeNorAsAPurchase) {
  Session r("[obj_controller]\nore_count=1e9\nmax_base_click=2\n");
  r.add("tap-on button_shop\nframes 30\ntap-on shop_tab num=1\nframes 7");
  r.add("tap-on button_upgrades\nframes 30").look("offered");
  r.add("tap-on upgrade_tab_main num=114\nframes 20");
  r.add("tap-on button_stats\nframes 20").look("shown");
  r.run();
  bool offered = false;
  const nlohmann::json before = r.dump("offered");
  for (const auto& e : before["entities"])
    offered = offered || (e["kind"] == "upgrade_tab_main" && e["num"] == 114);
  ASSERT_TRUE(offered);
  const nlohmann::json d = r.dump("shown");
  EXPECT_EQ(d["global"]["base_click"], 3) << "Miner skills was bought";
  const nlohmann::json b = entity(d, "button_stats");
  EXPECT_EQ(b["zn12"], "0 / 13");
  EXPECT_EQ(b["zn5"], "1");  // the pickaxe only
  EXPECT_EQ(b["zn10"], "1 / 50");
}

TEST(StatsScreen, TheAchievementsLineCountsAnUnlockAtOnceAndThePanelWaitsForThePopup) {
  // Three achievements unlocked, one waiting in the cup.
  Session r("[achievs]\n1=1\n52=3\n53=1\n[achiev_ready_list]\n0=1\n1=\"2 0-90\"\n");
  r.add("frames 10\ntap-on button_stats\nframes 20").look("three");
  r.add("tap-on achiev_cup\nframes 11").look("claimed");
  // While the unlock popup is open the panel's buttons do nothing.
  r.add("tap-on sharing_tw\ntap-on sharing_fc\nframes 10").look("ignored");
  r.run();
  auto line = [&](const std::string& name) {
    std::vector<std::string> found;
    for (const auto& [text, call] : texts(r.draws(name)))
      if (text.rfind("Achievements: ", 0) == 0) found.push_back(text);
    return found;
  };
  EXPECT_EQ(line("three"), std::vector<std::string>{"Achievements: 3/84"});
  const nlohmann::json claimed = r.dump("claimed");
  ASSERT_EQ(entity(claimed, "controller")["achiev_unlocked"], 4);
  EXPECT_EQ(line("claimed"), std::vector<std::string>{"Achievements: 4/84"});
  const nlohmann::json ignored = r.dump("ignored");
  EXPECT_EQ(ignored["global"]["popup_open"], 1);
  EXPECT_EQ(ignored["urls"].size(), 0u);
  EXPECT_EQ(entity(ignored, "sharing_tw")["press"], 0);
}

// `tap-on` presses in the first of its two frames and releases in the second.
TEST(StatsScreen, LinesAppearTenFramesAfterOpeningAndFollowTheCountersEvery30) {
  // 30 ore a second: ore_count_auto grows by exactly one a frame.
  Session r("[obj_controller]\nore_per_second=30\n");
  r.add("frames 4\ntap-on button_stats");  // pressed in frame 5
  for (int f = 7; f <= 16; ++f) r.add("frames 1").look("open" + std::to_string(f));
  r.add("frames 60").look("later");  // frame 76
  // Leave the screen and come back: the old texts stay hidden for ten frames again.
  r.add("tap-on button_stats\nframes 40\ntap-on button_stats");  // pressed in frames 77, 119
  for (int f = 121; f <= 129; ++f) r.add("frames 1").look("again" + std::to_string(f));
  r.run();

  auto page_drawn = [&](const std::string& name) {
    return texts(r.draws(name)).count("Ore mined: ") == 1;
  };
  auto zn3 = [&](const std::string& name) { return entity(r.dump(name), "button_stats")["zn3"]; };
  for (int f = 7; f <= 14; ++f) EXPECT_FALSE(page_drawn("open" + std::to_string(f))) << f;
  EXPECT_TRUE(page_drawn("open15"));
  EXPECT_TRUE(page_drawn("open16"));
  // Built before the income of frames 15, 45 and 75, then held.
  EXPECT_EQ(zn3("open15"), "14");
  EXPECT_EQ(zn3("open16"), "14");
  EXPECT_EQ(zn3("later"), "74");
  EXPECT_EQ(entity(r.dump("later"), "button_stats")["timers"][0], 29);

  for (int f = 121; f <= 128; ++f) EXPECT_FALSE(page_drawn("again" + std::to_string(f))) << f;
  EXPECT_TRUE(page_drawn("again129"));
  EXPECT_EQ(zn3("again129"), "128");
  EXPECT_EQ(r.dump("again129")["global"]["shop_items_number"], 13);
}

TEST(StatsScreen, TheTextsStandStillWhileTheScreenIsNotShown) {
  Session r("[obj_controller]\nore_per_second=30\n");
  // Built in frames 11 and 41; left in frame 41 after that refresh, whose successor in
  // frame 71 is the last.
  r.add("tap-on button_stats\nframes 38\ntap-on button_stats\nframes 58").look("left");
  r.add("frames 90").look("much_later");
  r.run();
  EXPECT_EQ(entity(r.dump("left"), "button_stats")["zn3"], "70");
  EXPECT_EQ(entity(r.dump("much_later"), "button_stats")["zn3"], "70");
  EXPECT_EQ(entity(r.dump("much_later"), "button_stats")["timers"][0], nullptr);
  EXPECT_EQ(texts(r.draws("much_later")).count("Ore mined: "), 0u);
}

TEST(StatsScreen, LinesAboveTheMiddleVanishAsThePageScrollsUp) {
  Session r;
  r.add("tap-on button_stats\nframes 20");
  // The finger moves the page up 25 units a frame, watched frame by frame.
  r.add("press 1000 1900\nframes 1");
  for (int i = 0; i < 48; ++i)
    r.add("move 1000 " + std::to_string(1900 - 25 * (i + 1)) + "\nframes 1").look("glide" + std::to_string(i));
  r.run();

  std::set<int> counts;
  for (int i = 0; i < 48; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "glide" + std::to_string(i);
    const double list = entity(r.dump(name), "shop")["y"].get<double>();
    auto t = texts(r.draws(name));
    int drawn = 0;
    for (int k = 0; k < 12; ++k) {
      const bool expected = list > 764 - 61 * kPlace[k];
      ASSERT_EQ(t.count(kLabelsEn[k]), expected ? 1u : 0u) << kLabelsEn[k] << " at " << list;
      if (expected) {
        ++drawn;
        EXPECT_GT(t.find(kLabelsEn[k])->second["y"].get<double>(), 1024);
      }
    }
    EXPECT_EQ(t.count("Statistics:"), list > 764 ? 1u : 0u);
    counts.insert(drawn);
    if (i == 47) EXPECT_LT(list, -29) << "the last line is above the middle";
  }
  // The page went from whole to gone, line by line.
  EXPECT_TRUE(counts.count(12));
  EXPECT_TRUE(counts.count(0));
  EXPECT_GT(counts.size(), 8u);
}

TEST(StatsScreen, ThePageScrollsOverThirteenRowsAndKeepsItsPlaceBetweenVisits) {
  Session r;
  r.add("tap-on button_stats\nframes 20\ndrag 1000 1900 100 6\nframes 200").look("bottom");
  r.add("tap-on button_stats\nframes 20\ntap-on button_stats\nframes 20").look("back");
  r.run();
  // The list rests at its bottom bound: 13 rows of 270 end 150 above the scene's foot.
  const double bottom = entity(r.dump("bottom"), "shop")["y"].get<double>();
  EXPECT_NEAR(bottom, 2048 - 150 - 270 * 13, 1);
  EXPECT_NEAR(entity(r.dump("back"), "shop")["y"].get<double>(), bottom, 1);
  EXPECT_NEAR(entity(r.dump("back"), "button_stats")["slider_pos3"].get<double>(), bottom, 1);
}

// ---- the share panel

TEST(SharePanel, FadesInOnOpeningAndOutOnLeavingWithItsButtons) {
  Session r;
  r.add("tap-on button_stats");  // pressed in frame 1: the panel takes part from frame 2
  for (int f = 3; f <= 15; ++f) r.add("frames 1").look("in" + std::to_string(f));
  r.add("frames 10\nback");  // the key is handled in frame 26; the fade starts in 27
  for (int f = 26; f <= 40; ++f) r.add("frames 1").look("out" + std::to_string(f));
  r.run();

  auto alpha = [&](const std::string& name, const char* kind) {
    nlohmann::json e = entity(r.dump(name), kind);
    return e.is_null() ? -1.0 : e["alpha"].get<double>();
  };
  for (int f = 3; f <= 15; ++f) {
    SCOPED_TRACE(f);
    const std::string name = "in" + std::to_string(f);
    const double expected = std::min(1.0, 0.083 * (f - 1));
    EXPECT_NEAR(alpha(name, "sharing"), expected, 1e-9);
    for (const char* b : {"sharing_fb", "sharing_tw", "sharing_fc"})
      EXPECT_NEAR(alpha(name, b), expected, 1e-9) << b;
    EXPECT_EQ(entity(r.dump(name), "sharing")["mode"], f >= 14 ? 1 : 0);
  }
  // Placed a quarter down the view, the buttons 196 apart around its centre.
  const nlohmann::json d = r.dump("in15");
  const double cx = kViewLeft + kViewWidth / 2;
  EXPECT_EQ(entity(d, "sharing")["x"], cx);
  EXPECT_EQ(entity(d, "sharing")["y"], 512);
  EXPECT_EQ(entity(d, "sharing_fb")["x"], cx - 196);
  EXPECT_EQ(entity(d, "sharing_tw")["x"], cx);
  EXPECT_EQ(entity(d, "sharing_fc")["x"], cx + 196);

  EXPECT_EQ(entity(r.dump("out26"), "sharing")["mode"], 1);
  EXPECT_EQ(entity(r.dump("out27"), "sharing")["mode"], 2);
  for (int f = 27; f <= 38; ++f)
    EXPECT_NEAR(alpha("out" + std::to_string(f), "sharing"), 1 - 0.083 * (f - 26), 1e-9) << f;
  for (const char* kind : {"sharing", "sharing_fb", "sharing_tw", "sharing_fc"}) {
    EXPECT_EQ(count_kind(r.dump("out39"), kind), 0) << kind;
    EXPECT_EQ(count_kind(r.dump("out40"), kind), 0) << kind;
  }
}

TEST(SharePanel, ItsButtonsTakeTapsWhileTheyFadeInAndOut) {
  Session r;
  // Released in frame 4, with the panel at a quarter of its opacity.
  r.add("tap-on button_stats\ntap-on sharing_fc").look("fading_in");
  r.add("frames 20\nback\nframes 2");
  // The screen is left; the panel is fading out when its Twitter button is released.
  r.add("tap-on sharing_tw").look("fading_out");
  r.add("frames 20").look("gone");
  r.run();
  const nlohmann::json in = r.dump("fading_in"), out = r.dump("fading_out");
  EXPECT_LT(entity(in, "sharing")["alpha"].get<double>(), 0.5);
  EXPECT_EQ(entity(in, "sharing_fc")["press"], 1);
  EXPECT_EQ(entity(out, "sharing")["mode"], 2);
  EXPECT_EQ(out["global"]["screen"], 0);
  EXPECT_EQ(entity(out, "sharing_tw")["press"], 1);
  // Each acts once its animation is over, the tweet before the panel has faded out.
  const nlohmann::json gone = r.dump("gone");
  EXPECT_EQ(count_kind(gone, "sharing"), 0);
  ASSERT_EQ(gone["urls"].size(), 2u);
  EXPECT_EQ(gone["urls"][0], "https://pebblerage.example/");
  EXPECT_EQ(gone["urls"][1].get<std::string>().rfind("https://twitter.com/intent/tweet?", 0), 0u);
}

TEST(SharePanel, ReopenedDuringItsFadeOutTheScreenHasNoPanelUntilOpenedAgain) {
  Session r;
  r.add("tap-on button_stats\nframes 20\ntap-on button_upgrades\nframes 3");
  r.add("tap-on button_stats\nframes 1").look("reopened");
  r.add("frames 20").look("faded");
  r.add("tap-on button_shop\nframes 20\ntap-on button_stats\nframes 20").look("third");
  r.run();
  EXPECT_EQ(count_kind(r.dump("reopened"), "sharing"), 1);
  EXPECT_EQ(entity(r.dump("reopened"), "sharing")["mode"], 2);
  EXPECT_EQ(r.dump("faded")["global"]["screen"], 3);
  EXPECT_EQ(count_kind(r.dump("faded"), "sharing"), 0);
  EXPECT_EQ(count_kind(r.dump("third"), "sharing"), 1);
  EXPECT_EQ(entity(r.dump("third"), "sharing")["mode"], 1);
}

TEST(SharePanel, EachButtonActsOnceAFrameAfterItsPressAnimationEvenWhenTappedTwice) {
  Session r;
  r.add("tap-on button_stats\nframes 20");
  // The Facebook button: released in frame 24, released again in frame 29 while growing back.
  r.add("tap-on sharing_fb");
  for (int f = 25; f <= 27; ++f) r.add("frames 1").look("fb" + std::to_string(f));
  r.add("tap-on sharing_fb");
  for (int f = 30; f <= 36; ++f) r.add("frames 1").look("fb" + std::to_string(f));
  // Twitter and the maker's page, each tapped twice in a row.
  r.add("tap-on sharing_tw\ntap-on sharing_tw\nframes 20").look("tw");
  r.add("tap-on sharing_fc\ntap-on sharing_fc\nframes 20").look("fc");
  r.run();

  auto fb = [&](int f) { return entity(r.dump("fb" + std::to_string(f)), "sharing_fb"); };
  // 0.91, 0.82, 0.73 in frames 24 to 26, growing again in 27.
  EXPECT_NEAR(fb(25)["xscale"].get<double>(), 0.82, 1e-9);
  EXPECT_NEAR(fb(26)["xscale"].get<double>(), 0.73, 1e-9);
  EXPECT_NEAR(fb(27)["xscale"].get<double>(), 0.82, 1e-9);
  EXPECT_EQ(fb(27)["press"], 2);
  // The second release (0.82 in frame 29) shrinks it again; back at rest in 33, it acts in 34.
  const double expected[] = {0.73, 0.82, 0.91, 1, 1, 1, 1};
  for (int f = 30; f <= 36; ++f) {
    EXPECT_NEAR(fb(f)["xscale"].get<double>(), expected[f - 30], 1e-9) << f;
    EXPECT_EQ(fb(f)["yscale"], fb(f)["xscale"]) << f;
  }
  EXPECT_EQ(fb(33)["press"], 0);
  EXPECT_EQ(fb(33)["xscale"], 1);
  EXPECT_EQ(r.dump("fb33")["posts"].size(), 0u);
  ASSERT_EQ(r.dump("fb34")["posts"].size(), 1u);
  EXPECT_EQ(r.dump("fb34")["posts"][0]["frame"], 34);
  EXPECT_EQ(r.dump("fb36")["posts"].size(), 1u);
  EXPECT_EQ(r.dump("fb36")["urls"].size(), 0u) << "a feed post is no web address";

  EXPECT_EQ(r.dump("tw")["urls"].size(), 1u);
  ASSERT_EQ(r.dump("fc")["urls"].size(), 2u);
  EXPECT_EQ(r.dump("fc")["urls"][1], "https://pebblerage.example/");
  EXPECT_EQ(r.dump("fc")["posts"].size(), 1u);
}

TEST(SharePanel, TheFeedPostAndTheTweetCarryTheStatisticsTextInBothLanguages) {
  struct Case {
    const char* lang;
    const char* text;     // the post's text, as stored
    const char* encoded;  // the tweet's text, percent-encoded
  };
  const Case cases[] = {
      {"en", "I just played Pebblerage and it's awesome!#",
       "I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21%23"},
      {"ru", "I just played Pebblerage and it's awesome!",
       "I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Session r;
    r.add("tap-on button_stats\nframes 20\ntap-on sharing_fb\nframes 10");
    r.add("tap-on sharing_tw\nframes 10").look("shared");
    r.run(kDisplay + " --lang " + c.lang);
    const nlohmann::json d = r.dump("shared");
    ASSERT_EQ(d["posts"].size(), 1u);
    const nlohmann::json& p = d["posts"][0];
    EXPECT_EQ(p["picture"], "https://pebblerage.example/icon.png");
    EXPECT_EQ(p["link"], "https://pebblerage.example/store");
    EXPECT_EQ(p["name"], "Pebblerage");
    EXPECT_EQ(p["caption"], "Pebblerage");
    EXPECT_EQ(p["description"], c.text);
    ASSERT_EQ(d["urls"].size(), 1u);
    EXPECT_EQ(d["urls"][0],
              std::string("https://twitter.com/intent/tweet?original_referer=https%3A%2F%2F"
                          "pebblerage.example%2F&text=") +
                  c.encoded);
  }
}

TEST(SharePanel, ThePostsUseTheWebAddressesOfTheSettingsFile) {
  Session r;
  write_file(r.path("settings.ini"),
             "[settings]\nPostPicture=https://p.example/i.png\nPostLink=https://p.example/app\n"
             "MakerPage=https://maker.example/a b?c=1&d=\xc3\xa9\n"
             "TweetEndpoint=https://t.example/intent/tweet\n");
  r.add("tap-on button_stats\nframes 20\ntap-on sharing_fb\nframes 10\ntap-on sharing_tw\n"
        "frames 10\ntap-on sharing_fc\nframes 10")
      .look("shared");
  r.run(kDisplay + " --settings " + shell_quote(r.path("settings.ini")));
  const nlohmann::json d = r.dump("shared");
  ASSERT_EQ(d["posts"].size(), 1u);
  EXPECT_EQ(d["posts"][0]["picture"], "https://p.example/i.png");
  EXPECT_EQ(d["posts"][0]["link"], "https://p.example/app");
  ASSERT_EQ(d["urls"].size(), 2u);
  EXPECT_EQ(d["urls"][0],
            "https://t.example/intent/tweet?original_referer=https%3A%2F%2Fmaker.example%2Fa%20b"
            "%3Fc%3D1%26d%3D%C3%A9&text=I%20just%20played%20Pebblerage%20and%20it%27s%20awesome"
            "%21%23");
  EXPECT_EQ(d["urls"][1], "https://maker.example/a b?c=1&d=\xc3\xa9");
}

TEST(SharePanel, TheOreOnTheStatisticsScreenTakesNoTaps) {
  // The panel's buttons lie inside the shrunken ore's box; there the ore does not count as
  // covering them, nor as a target.
  Session r;
  r.add("tap-on button_stats\nframes 20\ntap-on sharing_tw\nframes 10").look("tapped");
  r.add("tap-on ore");
  RunResult out = r.run(kDisplay, 2);
  // Refused because the ore takes no taps here, not because the panel covers it.
  EXPECT_NE(out.err.find("tap-on ore: no live entity of kind \"ore\" that takes taps"),
            std::string::npos)
      << out.err;
  EXPECT_EQ(r.dump("tapped")["urls"].size(), 1u);
  // The tap on the button inside the ore's box mined nothing.
  EXPECT_EQ(entity(r.dump("tapped"), "controller")["ore_count_clicks"], 0);
}

}  // namespace
}  // namespace pr::test
