// The game core driven through the headless runner: taps, combo, income,
// saves, language and damaged saves, across restarts.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/system/ini_file.h"
#include "scenario.h"

namespace pr::test {
namespace {

// Plays the script in dir, adds a dump after its last step and returns that dump, so the values
// are those the script ends on, before the game quits. The save stays in dir: a second call with
// the same directory starts from what the first one left. A bad exit code fails the test but does
// not stop it.
nlohmann::json run_and_dump(const TempDir& dir, const std::string& script,
                            const std::string& args = "", const std::string& env = "") {
  // The / binds tighter than +, so the path is built before the joining. The newline in front of
  // dump ends a last script line that has none of its own; callers pass scripts both with and
  // without it.
  RunResult r = run_script(dir, script + "\ndump " + dir / "dump.json" + "\n", args, env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return read_json(dir.path() / "dump.json");
}

// A number of the dump; a non-finite value would have been written as null and fail here.
double num(const nlohmann::json& v) {
  // An ASSERT would not compile here, as it returns without a value. EXPECT marks the failure and
  // the 0 lets the caller go on to its other checks.
  EXPECT_TRUE(v.is_number()) << v;
  return v.is_number() ? v.get<double>() : 0;
}

// Script text for n taps in a row, close enough together that the combo keeps growing through
// them: 21 taps leave it at 21 * 0.05 = 1.05 percent.
std::string taps(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "tap-on ore\n";
  return s;
}

// The combo is still zero at the first tap, so the amount is exactly 1 and exact comparison is
// fine. The balance and the three counters must all move by the same tap.
TEST(CoreScenario, FirstTapCreditsOneOreAndFloatsTheAmount) {
  TempDir dir;
  auto d = run_and_dump(dir, "frames 1\ntap-on ore\n");
  EXPECT_EQ(d["global"]["ore_count"], 1);
  auto c = entity(d, "controller");
  EXPECT_EQ(c["ore_count_all"], 1);
  EXPECT_EQ(c["ore_count_hand"], 1);
  EXPECT_EQ(c["ore_count_clicks"], 1);
  auto score = entity(d, "click_score");
  ASSERT_FALSE(score.is_null());
  EXPECT_EQ(score["amount"], 1);
  EXPECT_EQ(score["show_amount"], "1");
  EXPECT_EQ(score["show"], 1);
}

// Tap k earns 1 + 0.0005 * (k - 1). Over 21 taps the extra steps 0 to 20 add up to 210, so the
// total is 21.105, and the 21st tap alone earns 1.01. After it the combo stands at 1.05 percent,
// which the meter shows as a whole "+1%".
TEST(CoreScenario, TwentyFirstTapEarnsOnePercentAndTheMeterShowsIt) {
  TempDir dir;
  auto d = run_and_dump(dir, taps(21));
  // Each tap earns the combo of the taps before it: 0.05 percent more each time.
  EXPECT_NEAR(d["global"]["ore_count"].get<double>(), 21 + 0.0005 * 210, 1e-9);
  // Several floating amounts can be alive at once. The loop runs on to the end, so the one kept is
  // the last in the dump, the 21st tap's.
  nlohmann::json last;
  for (const auto& e : d["entities"])
    if (e["kind"] == "click_score") last = e;
  EXPECT_NEAR(last["amount"].get<double>(), 1.01, 1e-12);
  auto c = entity(d, "controller");
  EXPECT_EQ(c["closing_on"], 1);
  EXPECT_NEAR(c["closing_pers"].get<double>(), 1.05, 1e-9);
  // This second run starts from the first run's save, so its ore total differs, but the combo
  // starts from zero again and 21 taps bring the meter to the same 1 percent.
  RunResult r = run_script(dir, taps(21) + "draws " + dir / "draws.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool meter_text = false;
  for (const auto& cmd : read_json(dir.path() / "draws.json"))
    if (cmd["op"] == "text" && cmd["text"] == "+1%") meter_text = true;
  EXPECT_TRUE(meter_text);
}

// Follows closing_on through its three values: 1 while taps keep the combo up, 2 while it falls, 0
// when it is over. Each stage is a run of its own in the same directory, which works because the
// combo is not carried over by the save.
TEST(CoreScenario, ComboZoomsWhileActiveAndDecaysAfterTheCooldown) {
  TempDir dir;
  // 60 taps give 3 percent; the last tap's frame is followed by its release frame.
  auto active = run_and_dump(dir, taps(60));
  auto c = entity(active, "controller");
  EXPECT_GT(c["backx"].get<double>(), 1);
  EXPECT_GT(c["up_mode3"].get<double>(), 0);
  // Kept for the later runs: 60 taps at 0.05 percent give 3, the height from which the fall is
  // measured.
  double pers = c["closing_pers"].get<double>();
  EXPECT_NEAR(pers, 3, 1e-9);

  // The tap's own frame and 13 more keep the combo active; the 15th frame ends it.
  auto before = run_and_dump(dir, taps(60) + "frames 12\n");
  // Counted from the last tap: its own frame, its release frame and 12 more make 14, the last
  // frame on which the combo is still active.
  EXPECT_EQ(entity(before, "controller")["closing_on"], 1);
  auto decaying = run_and_dump(dir, taps(60) + "frames 13\n");
  c = entity(decaying, "controller");
  // One frame later, the 15th, the state has changed but the percentage has not: the fall itself
  // starts on the following frame.
  EXPECT_EQ(c["closing_on"], 2);
  EXPECT_NEAR(c["closing_pers"].get<double>(), pers, 1e-9);
  // Three falling frames of 1 percent end the combo and the zoom.
  auto idle = run_and_dump(dir, taps(60) + "frames 16\n");
  c = entity(idle, "controller");
  EXPECT_EQ(c["closing_on"], 0);
  EXPECT_EQ(c["closing_pers"], 0);
  EXPECT_EQ(c["backx"], 1);
  EXPECT_EQ(c["up_mode3"], 0);
  // The highest combo outlives the combo itself, so it still reads 3 after closing_pers has
  // dropped to 0.
  EXPECT_EQ(c["max_bonus"].get<double>(), pers);
}

// An income of 30 per second gives 1 per frame at 30 fps, and 60 fps expects the same 1. The two
// slower cases fit 0.99 * fps / 30: 0.99 * 15 / 30 = 0.495 and 0.99 * 29 / 30 = 0.957.
TEST(CoreScenario, PassiveIncomeFollowsTheFrameRate) {
  struct Case {
    const char* fps;
    double per_frame;
  };
  for (Case k : {Case{"30", 1.0}, Case{"60", 1.0}, Case{"15", 0.495}, Case{"29", 0.957}}) {
    TempDir dir;
    write_save(dir, "[obj_controller]\nore_per_second=30\n");
    auto d = run_and_dump(dir, std::string("fps ") + k.fps + "\nframes 10\n");
    EXPECT_NEAR(d["global"]["ore_count"].get<double>(), 10 * k.per_frame, 1e-9) << k.fps;
    // With no taps in the script, the balance and the passive counter must grow by the same
    // amount.
    EXPECT_NEAR(entity(d, "controller")["ore_count_auto"].get<double>(), 10 * k.per_frame, 1e-9);
  }
}

// Tells the moments of saving apart by which keys are in the file at each. The save is copied in
// the middle of the run, since quitting writes it again and would hide what the earlier moments
// left out.
TEST(CoreScenario, SaveMomentsWriteTheirKeySets) {
  TempDir dir;
  const auto save = save_file(dir);
  RunResult r = run_script(dir, "frames 89\ncopy-save " + dir / "at89.sav" +
                                    "\nframes 1\ncopy-save " + dir / "at90.sav" + "\n" + taps(3) +
                                    "pause\nframes 1\ncopy-save " + dir / "paused.sav\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Seeded at start: catalogue prices and incomes, zero upgrade states.
  EXPECT_EQ(saved_real(dir / "at89.sav", "obj_shop_cost", "shop_cost[50]"), 2.5e34);
  EXPECT_EQ(saved_real(dir / "at89.sav", "shop_upgrade_bonus", "shop_upgrade_bonus[1]"), 0.1);
  EXPECT_EQ(saved_real(dir / "at89.sav", "obj_shop", "shop_upgrade[49,4]"), 0);
  // The value -12345 marks a key that is not in the file. Upgrade states are seeded for item 49
  // but not for item 50, and the ore counters are still absent one frame before the first periodic
  // save.
  EXPECT_EQ(saved_real(dir / "at89.sav", "obj_shop", "shop_upgrade[50,1]"), -12345);
  EXPECT_EQ(saved_real(dir / "at89.sav", "obj_upgrade_tab_main", "117"), 0);
  EXPECT_EQ(saved_real(dir / "at89.sav", "obj_controller", "ore_count"), -12345);
  // The first periodic save runs in frame 90 with the quick key set only.
  EXPECT_EQ(saved_real(dir / "at90.sav", "obj_controller", "ore_count"), 0);
  EXPECT_EQ(saved_real(dir / "at90.sav", "obj_controller", "ore_count_clicks"), 0);
  EXPECT_EQ(saved_real(dir / "at90.sav", "obj_controller", "costmod"), -12345);
  // The pause writes the ore counters at once.
  // Three taps of a fresh combo: 1, 1.0005 and 1.001.
  EXPECT_DOUBLE_EQ(saved_real(dir / "paused.sav", "obj_controller", "ore_count"), 3.0015);
  EXPECT_EQ(saved_real(dir / "paused.sav", "obj_controller", "ore_count_clicks"), 3);
  // Quitting writes the full key set too.
  EXPECT_EQ(saved_real(save, "obj_controller", "costmod"), 1);
  EXPECT_EQ(saved_text(save, "obj_controller", "language"), "en");
  EXPECT_EQ(saved_real(save, "obj_controller", "closing_taps"), 20);
}

// The restart inside the script and the second run of the binary must both find the same ore. Five
// taps earn 5 + 0.0005 * (0 + 1 + 2 + 3 + 4) = 5.005.
TEST(CoreScenario, ProgressSurvivesARestart) {
  TempDir dir;
  auto d = run_and_dump(dir, taps(5) + "restart\nframes 1\n");
  // The frame counter starts over with the restart, so 1 shows that the dump comes from the new
  // game and not from the one that was tapped.
  EXPECT_EQ(d["frame"], 1);
  const double five_taps = 5 + 0.0005 * 10;
  EXPECT_DOUBLE_EQ(d["global"]["ore_count"].get<double>(), five_taps);
  auto c = entity(d, "controller");
  EXPECT_EQ(c["ore_count_clicks"], 5);
  // The combo is not saved.
  EXPECT_EQ(c["closing_pers"], 0);
  EXPECT_EQ(count_kind(d, "click_score"), 0);
  // And a second run of the binary reads the same save.
  auto again = run_and_dump(dir, "frames 1\n");
  EXPECT_DOUBLE_EQ(again["global"]["ore_count"].get<double>(), five_taps);
}

// One tap takes the saved 999 clicks to 1000. The watched level moves from 1 to 2 with the next
// threshold, 5000, and an entry is queued in the save: number 21, level 0, reward 90. Key "0" of
// the section holds the count of entries and the entries start at key "1".
TEST(CoreScenario, TheThousandthTapQueuesMicromanagementOne) {
  TempDir dir;
  write_save(dir, "[obj_controller]\nore_count_clicks=999\n");
  auto d = run_and_dump(dir, "tap-on ore\n");
  auto c = entity(d, "controller");
  EXPECT_EQ(c["achiv_ore_clicks_check_num"], 2);
  EXPECT_EQ(c["achiv_ore_clicks_check"], 5000);
  const auto save = save_file(dir);
  // No items: the reward is (0 + 1 * 6) * 15.
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "1"), "21 0-90");
  EXPECT_EQ(saved_real(save, "achiev_ready_list", "0"), 1);
  EXPECT_EQ(saved_real(save, "obj_controller", "achiv_ore_clicks_check_num"), 2);
}

// The waiting entries sit at keys 2 and 5 with a count of 2. A new key taken from the count would
// be 3 and could in other saves hit a waiting entry; the expected key is one past the highest, 6,
// while the count goes to 3.
TEST(CoreScenario, NewReadyEntriesNeverOverwriteWaitingOnes) {
  TempDir dir;
  write_save(dir,
             "[obj_controller]\nore_count_clicks=999\n"
             "[achiev_ready_list]\n0=2\n2=\"1 0-90\"\n5=\"31 0-90\"\n");
  run_and_dump(dir, "tap-on ore\n");
  const auto save = save_file(dir);
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "2"), "1 0-90");
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "5"), "31 0-90");
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "6"), "21 0-90");
  EXPECT_EQ(saved_real(save, "achiev_ready_list", "0"), 3);
}

// The saved total of 2e20 is enough for both level 8 and level 9, yet each run of 90 frames
// reaches one periodic save and moves up one level: 8 to 9, then 9 to 10. At 10 there is nothing
// left to award.
TEST(CoreScenario, WealthAwardsOneLevelPerPeriodicSaveAndStopsAtItsBound) {
  TempDir dir;
  write_save(dir, "[obj_controller]\nore_count_all=2e20\nachiv_ore_count_check_num=8\n");
  auto d = run_and_dump(dir, "frames 90\n");
  EXPECT_EQ(entity(d, "controller")["achiv_ore_count_check_num"], 9);
  d = run_and_dump(dir, "frames 90\n");
  EXPECT_EQ(entity(d, "controller")["achiv_ore_count_check_num"], 10);
  // At the bound the next start watches the unreachable threshold, and nothing more is queued.
  d = run_and_dump(dir, "frames 90\n");
  auto c = entity(d, "controller");
  EXPECT_EQ(c["achiv_ore_count_check_num"], 10);
  EXPECT_EQ(c["achiv_ore_count_check"], 1e45);
  const auto save = save_file(dir);
  // Four characters cover the number and the level and leave out the reward, which this test does
  // not fix.
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "1").substr(0, 4), "8 0-");
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "2").substr(0, 4), "9 0-");
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "3"), "<none>");
}

// The texts follow the --lang argument or the environment of the run. German has no texts here and
// gets the English ones, and LC_ALL wins over LANG. The first environment case unsets LC_ALL and
// LC_MESSAGES so that the settings of the machine running the tests cannot decide the result.
TEST(CoreScenario, LanguageComesFromTheDeviceAtEveryStart) {
  struct Case {
    std::string args, env, shop, persec;
  };
  const Case cases[] = {
      {"--lang ru", "", "Магазин", "  в сек."},
      {"--lang de", "", "    Shop    ", "  per sec."},
      {"", "env -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8", "Магазин", "  в сек."},
      {"", "env LC_ALL=en_US.UTF-8 LANG=ru_RU.UTF-8", "    Shop    ", "  per sec."},
  };
  for (const auto& k : cases) {
    TempDir dir;
    // A saved language never decides the texts.
    write_save(dir, "[obj_controller]\nlanguage=\"ru\"\n");
    auto d = run_and_dump(dir, "frames 1\n", k.args, k.env);
    auto c = entity(d, "controller");
    EXPECT_EQ(c["l_n_shop"], k.shop) << k.args << k.env;
    EXPECT_EQ(c["l_persec"], k.persec);
  }
}

// Numbers outside a field's range load as its nearer bound, so ore=12 becomes 8 and ore=-1 becomes
// 0. Text that is not wholly a plain decimal number loads as 0 and not as its leading digits:
// "12abc" does not give 12. Quotes around a number do no harm.
TEST(CoreScenario, OutOfRangeSaveValuesLoadInRange) {
  struct Case {
    std::string ini, field;
    double expected;
  };
  const Case cases[] = {
      {"boost_mode_perc_num=9", "boost_mode_perc_num", 5},
      {"boost_mode_perc_num=-3", "boost_mode_perc_num", 0},
      {"ore=12", "ore", 8},
      {"ore=-1", "ore", 0},
      {"achiv_ore_clicks_check_num=-4", "achiv_ore_clicks_check_num", 1},
      {"closing_taps=0", "closing_taps", 1.25},
      {"ore_count=12abc", "ore_count", 0},
      {"ore_count=0x10", "ore_count", 0},
      {"ore_count=1,5", "ore_count", 0},
      {"ore_count=nan", "ore_count", 0},
      {"ore_count=\"42\"", "ore_count", 42},
      // Far outside the int range: clamped to the nearer end while still a real.
      {"ore_color=3e9", "ore_color", 16777215},
      {"ore_color=-3e9", "ore_color", 0},
      {"achiv_ore_count_check_num=3e9", "achiv_ore_count_check", 1e45},
      {"achiv_ore_clicks_check_num=3e9", "achiv_ore_clicks_check", 1e47},
      {"achiv_ore_bonus_check_num=-3e9", "achiv_ore_bonus_check", 10},
      {"boost_mode_perc_num=3e9", "boost_mode_perc_num", 5},
  };
  for (const auto& k : cases) {
    TempDir dir;
    write_save(dir, "[obj_controller]\n" + k.ini + "\n");
    // The empty script steps no frames of its own, so the dump shows the values as loaded, before
    // play could change them.
    auto d = run_and_dump(dir, "");
    auto c = entity(d, "controller");
    // A field may live in the controller or among the globals; the controller is looked at first.
    double v = c.contains(k.field) ? c[k.field].get<double>() : d["global"][k.field].get<double>();
    EXPECT_EQ(v, k.expected) << k.ini;
  }
  // A divisor that is no tier's own becomes the loaded tier's.
  TempDir dir;
  // The divisor 7 fits no tier, so the saved ore=4 decides and gives 1e12. The 50 touch points are
  // cut to the upper bound of 10.
  write_save(dir, "[obj_controller]\nore=4\ncostmod=7\nmax_click_num=50\n");
  auto d = run_and_dump(dir, "");
  EXPECT_EQ(d["global"]["costmod"], 1e12);
  EXPECT_EQ(d["global"]["max_click_num"], 10);
}

// Adding 1e308 to 1.7e308 passes the largest double, about 1.798e308, and would give infinity. The
// sums must stop at kMax instead, be written as finite numbers and load again. The passive counter
// gets there too: it is about 9.8e306 short and gains about 6e306 a frame, so two frames are
// enough.
TEST(CoreScenario, AmountsNearTheLargestDoubleSaturateAndSurviveARestart) {
  constexpr double kMax = std::numeric_limits<double>::max();
  TempDir dir;
  write_save(dir,
             "[obj_controller]\nore_count=1.7e308\nore_per_click=1e308\n"
             "ore_per_second=1.7976931348623157e308\n"
             "ore_count_all=1.7e308\nore_count_hand=1.7e308\nore_count_auto=1.7e308\n");
  // Taps with a growing combo, then income through the periodic save, which also
  // queues the first wealth level with its reward.
  auto d = run_and_dump(dir, taps(30) + "frames 100\n");
  EXPECT_EQ(num(d["global"]["ore_count"]), kMax);
  auto c = entity(d, "controller");
  for (const char* field : {"ore_count_all", "ore_count_hand", "ore_count_auto"})
    EXPECT_EQ(num(c[field]), kMax) << field;
  EXPECT_DOUBLE_EQ(num(c["ore_sec"]), kMax / 30);
  // What is shown is the largest amount, not the zero a non-finite value shows as, in its
  // fifteen leading digits; the ready entry, read back later, keeps every digit.
  const std::string max_digits = "17976931348623157";
  // The first fifteen digits are cut here and not rounded: the next digits, 57, would round 231 up
  // to 232, and 1.79769313486232e308 is more than a double can hold. The three zeros after them
  // check that the rest is filled with zeros.
  const std::string shown_digits = "179769313486231000";
  EXPECT_EQ(entity(d, "shop")["orre"].get<std::string>().substr(0, shown_digits.size()),
            shown_digits);
  EXPECT_EQ(entity(d, "shop")["osk"].get<std::string>().substr(0, shown_digits.size()),
            shown_digits);

  // The game closed with its saves: every real in the file is finite.
  const auto save = save_file(dir);
  const std::string text = read_file(save);
  EXPECT_EQ(non_finite_lines(text), "");
  for (const char* key : {"ore_count", "ore_count_all", "ore_count_hand", "ore_count_auto"})
    EXPECT_EQ(saved_real(save, "obj_controller", key), kMax) << key;
  EXPECT_EQ(saved_real(save, "obj_controller", "ore_per_click"), 1e308);
  EXPECT_EQ(saved_text(save, "achiev_ready_list", "1").substr(0, 4 + max_digits.size()),
            "1 0-" + max_digits);

  // The next start reads the ore back and plays on.
  auto again = run_and_dump(dir, taps(1) + "frames 1\n");
  // A further tap on a full balance leaves it at kMax.
  EXPECT_EQ(num(again["global"]["ore_count"]), kMax);
  EXPECT_EQ(num(entity(again, "controller")["ore_count_all"]), kMax);
}

// The last number of the press command picks the touch point, here the second one, index 1. With
// one point allowed the press earns nothing, with two it earns 1 ore, hence points - 1.
TEST(CoreScenario, SecondTouchPointMinesOnlyWhenTheSaveAllowsIt) {
  for (int points : {1, 2}) {
    TempDir dir;
    write_save(dir, "[obj_controller]\nmax_click_num=" + std::to_string(points) + "\n");
    auto d = run_and_dump(dir, "press 1024 1024 1\nframes 1\nrelease 1\nframes 1\n");
    EXPECT_EQ(d["global"]["ore_count"], points - 1) << points;
  }
}

// The readable key must still load from a file with a broken line and stray bytes. The untouched
// original is kept as Save.sav.bad, byte for byte, and the log names it. After 90 frames the
// normal save has been written again with the 77 ore in it.
TEST(CoreScenario, DamagedSaveIsKeptAsEvidenceAndTheGameStarts) {
  TempDir dir;
  const std::string damaged =
      "[obj_controller]\nore_count=77\nthis line is not ini\n\xff\xfe garbage\n";
  write_save(dir, damaged);
  auto d = run_and_dump(dir, "frames 90\n");
  EXPECT_EQ(d["global"]["ore_count"], 77);
  EXPECT_EQ(read_file(data_dir(dir) / "Save.sav.bad"), damaged);
  bool logged = false;
  for (const auto& line : d["log"]) logged |= line.get<std::string>().find("Save.sav.bad") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(saved_real(save_file(dir), "obj_controller", "ore_count"), 77);
}

// The draw calls of one picture in a draws dump.
std::vector<nlohmann::json> draws_of(const nlohmann::json& draws, const std::string& sprite) {
  std::vector<nlohmann::json> out;
  // Draws of other kinds may have no sprite key. Asking with a null default makes them compare
  // unequal, where indexing a const object by a missing key is undefined. The order of drawing is
  // kept, so callers can tell two draws of one sprite apart by index.
  for (const auto& c : draws)
    if (c.value("sprite", nlohmann::json()) == sprite) out.push_back(c);
  return out;
}

// Separates the two scalings: backx zooms the whole scene with the combo, and holding the ore
// shrinks the ore alone to 0.95 of that. The dump is taken on the same frame as the draws so that
// backx and light_alpha match what was drawn.
TEST(CoreScenario, HeldOreShrinksAndDimsWhileTheSceneKeepsItsSize) {
  TempDir dir;
  RunResult r = run_script(dir, "press 1024 1024\nframes 4\ndraws " + dir / "held.json" +
                                    "\ndump " + dir / "held_dump.json" +
                                    "\nrelease\nframes 6\ndraws " + dir / "rest.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto held = read_json(dir.path() / "held.json");
  auto c = entity(read_json(dir.path() / "held_dump.json"), "controller");
  // The press was a tap: the combo has begun to zoom the whole scene a little.
  double backx = c["backx"], light_alpha = c["light_alpha"];
  auto ore = draws_of(held, "sp_main_ore");
  ASSERT_EQ(ore.size(), 1u);
  EXPECT_NEAR(ore[0]["xscale"].get<double>(), 0.95 * backx, 1e-9);
  EXPECT_EQ(ore[0]["x"], 1024);
  EXPECT_EQ(ore[0]["y"], 1024);
  auto lights = draws_of(held, "sp_main_ore_light1");
  ASSERT_EQ(lights.size(), 2u);
  // Holding dims both lights to 0.7. The first one also flickers by 2 * light_alpha / 1.2, so a
  // light_alpha of 0.6 gives a factor of 1 and an alpha of 0.7.
  EXPECT_NEAR(lights[0]["alpha"].get<double>(), 0.7 * 2 * light_alpha / 1.2, 1e-9);
  EXPECT_NEAR(lights[1]["alpha"].get<double>(), 0.7, 1e-9);
  EXPECT_EQ(lights[1]["frame"], 1);
  EXPECT_EQ(draws_of(held, "sp_main_back1")[0]["xscale"], backx);
  EXPECT_EQ(draws_of(held, "sp_main_stone_cover1")[0]["xscale"], backx);
  // Released, the press eases back to full size and light.
  auto rest = read_json(dir.path() / "rest.json");
  // Compared with the background and not with 1, since the combo may still be zooming the scene
  // six frames after the release.
  EXPECT_EQ(draws_of(rest, "sp_main_ore")[0]["xscale"], draws_of(rest, "sp_main_back1")[0]["xscale"]);
  EXPECT_EQ(draws_of(rest, "sp_main_ore_light1")[1]["alpha"], 1);
}

// Takes 20 samples 97 frames apart in one run, then checks the smallest and the largest against
// the bounds 0.4 and 1. The allowance of 0.04 is two steps of 0.02: the one that passes the bound
// and one more before the direction changes.
TEST(CoreScenario, LightFlickerStaysWithinItsRange) {
  TempDir dir;
  std::string script;
  for (int i = 0; i < 20; ++i) script += "frames 97\ndump " + dir / ("d" + std::to_string(i) + ".json") + "\n";
  RunResult r = run_script(dir, script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Both start outside the possible range, so the first sample replaces them.
  double lo = 2, hi = -1;
  for (int i = 0; i < 20; ++i) {
    double a = entity(read_json(dir.path() / ("d" + std::to_string(i) + ".json")), "controller")["light_alpha"];
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  // A step is at most 0.02, and a new direction is chosen the frame after a bound is passed.
  EXPECT_GE(lo, 0.4 - 0.04);
  EXPECT_LE(hi, 1 + 0.04);
  EXPECT_GT(hi - lo, 0.2);  // it does move
}

// Where in a frame's draws a call first appears: the index of the first text in font,
// or of the first sprite named sprite; -1 when there is none.
int first_draw(const nlohmann::json& draws, const std::string& op, const std::string& name) {
  // The index stands for the order of painting: of two overlapping draws, the one with the higher
  // index covers the other. The operation is checked before the name, because a text is known by
  // its font and a sprite by its own name.
  for (size_t i = 0; i < draws.size(); ++i) {
    const auto& d = draws[i];
    if (d["op"] != op) continue;
    if ((op == "text" && d["font"] == name) || (op == "sprite" && d["sprite"] == name))
      return static_cast<int>(i);
  }
  return -1;
}

// The amount must be painted before the header, which then covers it. The depths say the same: a
// greater depth is drawn earlier, so the amount lies between the controller behind it and the shop
// in front.
TEST(CoreScenario, TheFloatingAmountPassesBehindTheHeaderOnEveryScreen) {
  struct Case {
    const char* screen;
    const char* open;
  } cases[] = {{"main", ""},
               {"shop", "tap-on button_shop\nframes 30\n"},
               {"upgrades", "tap-on button_upgrades\nframes 30\n"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.screen);
    Scenario s;
    s.add(std::string("frames 1\n") + k.open + "tap-on ore").draws("draws").dump("d");
    s.run();
    const auto d = s["draws"];
    const int amount = first_draw(d, "text", "font1_1");
    const int header = first_draw(d, "sprite", "sp_main_tile_up");
    // Without these two checks, an amount that was never drawn would give -1 and pass the
    // comparison below.
    ASSERT_GE(amount, 0);
    ASSERT_GE(header, 0);
    EXPECT_LT(amount, header);
    EXPECT_GT(entity(s["d"], "click_score")["depth"].get<double>(),
              entity(s["d"], "shop")["depth"].get<double>());
    EXPECT_LT(entity(s["d"], "click_score")["depth"].get<double>(),
              entity(s["d"], "controller")["depth"].get<double>());
  }
}

// The save is copied right after the tap. Even with a screen opened first, the whole script stays
// well below 90 frames, so the periodic save cannot have written the switch; the tap itself must
// have.
TEST(CoreScenario, TheSoundButtonWritesTheSwitchToTheSaveAtOnceOnEveryScreen) {
  struct Case {
    const char* screen;
    const char* open;
  } cases[] = {{"main", ""},
               {"shop", "tap-on button_shop\nframes 30\n"},
               {"stats", "tap-on button_stats\nframes 30\n"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.screen);
    Scenario s;
    s.add(std::string("frames 1\n") + k.open).dump("before");
    s.add("tap-on sound_button").copy_save("off.sav").dump("off");
    s.add("frames 5\ntap-on sound_button").copy_save("on.sav").dump("on");
    s.run();
    EXPECT_EQ(s["before"]["global"]["sound"], 1);
    EXPECT_EQ(s["off"]["global"]["sound"], 0);
    EXPECT_EQ(saved_real(s.file("off.sav"), "obj_controller", "sound"), 0);
    EXPECT_EQ(entity(s["off"], "sound_button")["image_index"], 1);
    EXPECT_EQ(s["on"]["global"]["sound"], 1);
    EXPECT_EQ(saved_real(s.file("on.sav"), "obj_controller", "sound"), 1);
    EXPECT_EQ(entity(s["on"], "sound_button")["image_index"], 0);
    // Turned on, it clicks; turned off, it is silent.
    const size_t clicks = sounds_named(s["before"], "snd_button").size();
    // Opening a screen may already have clicked, so the counts are compared with the one taken
    // before the first tap on the sound button.
    EXPECT_EQ(sounds_named(s["off"], "snd_button").size(), clicks);
    EXPECT_EQ(sounds_named(s["on"], "snd_button").size(), clicks + 1);
  }
}

// Pins the last three places of the entity list. Creating these three at the end leaves the order
// of the entities before them as it was.
TEST(CoreScenario, TheNewEntitiesComeAfterEveryEarlierStartUpCreation) {
  Scenario s;
  s.dump("start");
  s.run();
  const auto e = s["start"]["entities"];
  const size_t n = e.size();
  // The indexes below are unsigned; with fewer than three entities n - 3 would wrap round to a
  // huge number.
  ASSERT_GE(n, 3u);
  EXPECT_EQ(e[n - 3]["kind"], "achiev_cup");
  EXPECT_EQ(e[n - 2]["kind"], "sound_button");
  EXPECT_EQ(e[n - 1]["kind"], "tap_hint");
}

// Whether the hint appears depends on the saved click count: none in a new game, 3 in the second
// case. The tap removes it at once, and after the restart it stays away because that tap is now in
// the save.
TEST(CoreScenario, TheTapHintShowsUntilTheFirstTapOfAGameAndNeverAfter) {
  struct Case {
    const char* save;
    bool hint_at_start;
  } cases[] = {{"", true}, {"[obj_controller]\nore_count_clicks=3\n", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.save);
    Scenario s(k.save);
    s.add("frames 40").dump("waiting").draws("waiting_draws");
    s.add("tap-on ore\nframes 1").dump("tapped");
    s.add("restart\nframes 5").dump("restarted");
    s.run();
    EXPECT_EQ(count_kind(s["waiting"], "tap_hint"), k.hint_at_start ? 1 : 0);
    bool drawn = false;
    for (const auto& d : s["waiting_draws"]) drawn |= d["op"] == "sprite" && d["sprite"] == "sp_tap_hint";
    EXPECT_EQ(drawn, k.hint_at_start);
    EXPECT_EQ(count_kind(s["tapped"], "tap_hint"), 0);
    EXPECT_EQ(count_kind(s["restarted"], "tap_hint"), 0);
  }
}

// Whole amounts above 2^53 show their first fifteen digits and zeros after them, wherever
// they are drawn, rather than the digits of the double's binary value.
TEST(CoreScenario, AmountsAbove2To53ShowFifteenDigitsThenZerosOnEveryScreen) {
  // One number on one screen: shown is the text expected there, noisy the digits a plain print of
  // the double would give, which must not appear.
  struct Case {
    const char* where;
    std::string save, script, shown, noisy;
  };
  // For example, 9007199254740994 is 2^53 + 2 and has sixteen digits. Fifteen are kept and the
  // last becomes 0, giving 9007199254740990. The digits are rounded: 9.582666666666668e20 ends its
  // fifteen in 667, not 666.
  const std::vector<Case> cases = {
      {"ore header", "[obj_controller]\nore_count=9.582666666666668e20\n", "frames 5",
       "958 266 666 666 667 000 000", "958 266 666 666 666 800 000"},
      {"income header", "[obj_controller]\nore_per_second=4.4000000000000005e21\n", "frames 40",
       "4400000000 000 000 000 000.0", "4400000000 000 000 500 000.0"},
      {"shop row, owned", "[obj_shop]\nshop_upgrade[1,0]=9007199254740994\n",
       "tap-on button_shop\nframes 40", "9007199254740990", "9007199254740994"},
      {"statistics, clicks", "[obj_controller]\nore_count_clicks=12345678901234567890\n",
       "tap-on button_stats\nframes 20", "12345678901234600000", "12345678901234568000"},
      {"statistics, purchases", "[obj_controller]\nown_items=9007199254740994\n",
       "tap-on button_stats\nframes 20", "9007199254740990", "9007199254740994"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    TempDir dir;
    write_save(dir, k.save);
    RunResult r = run_script(dir, k.script + "\ndraws " + dir / "draws.json" + "\n",
                             "--display 1152x2048");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> drawn;
    for (const auto& d : read_json(dir.path() / "draws.json"))
      if (d["op"] == "text") drawn.push_back(d["text"].get<std::string>());
    // Looks for the number inside each drawn text, since a label or unit may share the text with
    // it.
    const auto has = [&](const std::string& t) {
      for (const auto& s : drawn)
        if (s.find(t) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has(k.shown)) << k.shown;
    EXPECT_FALSE(has(k.noisy)) << k.noisy;
  }
}

}  // namespace
}  // namespace pr::test
