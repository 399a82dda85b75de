// Global upgrades, the boost and its ads, and the gnomes, driven through the headless runner:
// the offers on first purchases, the effects, Miner skills' prices and allowance, restarts,
// the ways a boost is earned or lost, what it raises, its music and the gnomes' hits.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/system/ini_file.h"
#include "scenario.h"

namespace pr::test {
namespace {

// With this display a raw device pixel is one scene unit, so drags measure exactly.
const std::string kDisplay = "--display 1152x2048";
constexpr double kTopRest = 2048 / 2 - 120;

// A scenario run that dumps the state at named points.
class Play {
 public:
  explicit Play(const std::string& save = "") {
    if (!save.empty()) write_save(dir_, save);
  }
  Play& add(const std::string& lines) {
    script_ += lines + "\n";
    return *this;
  }
  Play& dump(const std::string& name) { return add("dump " + dir_ / (name + ".json")); }
  RunResult run(const std::string& args = kDisplay, bool ok = true) {
    RunResult r = run_script(dir_, script_, args);
    if (ok) EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
  }
  nlohmann::json operator[](const std::string& name) const {
    return read_json(dir_.path() / (name + ".json"));
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string script_;
};

double num(const nlohmann::json& v) { return v.get<double>(); }

std::string open_shop() { return "tap-on button_shop\nframes 30"; }
std::string open_upgrades() { return "tap-on button_upgrades\nframes 30"; }
std::string back_to_main() { return "back\nframes 30"; }
std::string buy(int n) { return "tap-on shop_tab num=" + std::to_string(n) + "\nframes 2"; }
std::string buy_global(int n) {
  return "tap-on upgrade_tab_main num=" + std::to_string(n) + "\nframes 20";
}
// Flings the list to its top rest, then moves it up so that row n stands near 1500.
std::string show_row(int n) {
  std::string s = "drag 600 1100 1900 2\nframes 90";
  const double distance = 270.0 * n - (1500 - kTopRest);
  const int steps = static_cast<int>(std::lround((distance - 7.5) / 7.5));
  if (steps > 0)
    s += "\ndrag 600 1900 " + std::to_string(1900 - 10 * steps) + " " + std::to_string(steps) +
         "\nframes 40";
  return s;
}
// Taps the boost button and, once the popup is open, its button.
std::string ask_for_boost() { return "tap-on bonus_button\nframes 12\ntap-on boost_popup"; }

std::vector<int> global_rows(const nlohmann::json& d) {
  std::vector<int> out;
  for (const auto& e : d["entities"])
    if (e["kind"] == "upgrade_tab_main") out.push_back(e["num"]);
  return out;
}
nlohmann::json global_row(const nlohmann::json& d, int n) {
  for (const auto& e : d["entities"])
    if (e["kind"] == "upgrade_tab_main" && e["num"] == n) return e;
  return nullptr;
}
double saved(const TempDir& dir, const std::string& section, const std::string& key) {
  IniFileStore ini(data_dir(dir), nullptr);
  ini.open("Save.sav");
  double v = ini.read_real(section, key, -1);
  ini.close();
  return v;
}
// The frames in which sounds whose names start with prefix started.
std::vector<int64_t> sound_frames(const nlohmann::json& d, const std::string& prefix) {
  std::vector<int64_t> out;
  for (const auto& s : d["sounds"])
    if (s["name"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(s["frame"]);
  return out;
}
// The first frame of the boost in a dump series: boost_time is set at the start.
std::vector<nlohmann::json> ad_calls(const nlohmann::json& d, const std::string& call) {
  std::vector<nlohmann::json> out;
  for (const auto& a : d["ads"])
    if (a["call"] == call) out.push_back(a);
  return out;
}

// A late game: every item buyable, ore without end.
const std::string kLateSave = "[obj_controller]\nore=8\ncostmod=1e24\nore_count=1e60\n";

TEST(UpgradesScenario, FirstPurchasesOfferTheirGlobalUpgradesAndNothingElse) {
  // Item 30 changes the tier, so it comes last. (Item 3's Boost level 1, at the start of the
  // game, is bought in the test of the list rules.)
  const std::vector<std::pair<int, std::vector<int>>> offers = {
      {1, {114}}, {4, {107}},  {10, {102, 106}}, {16, {109}}, {20, {103}},
      {22, {108}}, {28, {111}}, {34, {110}},      {40, {105, 113}}, {46, {112}},
      {50, {}},    {2, {}},     {30, {104}}};
  Play r(kLateSave);
  r.add(open_shop());
  for (const auto& [item, nums] : offers)
    r.add(show_row(item)).add(buy(item)).add("frames 2").dump("after" + std::to_string(item));
  r.add("restart\nframes 10").dump("restarted");
  r.run();

  std::set<int> seen;
  double allowance = 5;
  for (const auto& [item, nums] : offers) {
    auto d = r["after" + std::to_string(item)];
    std::vector<int> fresh;
    for (int n : global_rows(d))
      if (!seen.count(n)) fresh.push_back(n);
    EXPECT_EQ(fresh, nums) << "item " << item;
    seen.insert(fresh.begin(), fresh.end());
    // The allowance grows with each item's first purchase (twice for the pickaxe), not item 50's.
    allowance += item == 1 ? 2 : item == 50 ? 0 : 1;
    EXPECT_EQ(entity(d, "controller")["max_base_click"], allowance) << "item " << item;
  }
  auto last = r["after30"];
  // Keys sort the global rows first, in the order of their numbers; 115-117 never appear.
  auto list = entity(last, "shop")["upgr_list"];
  ASSERT_EQ(list.size(), 13u + 12u);
  std::vector<double> globals(list.begin(), list.begin() + 13);
  EXPECT_TRUE(std::is_sorted(globals.begin(), globals.end()));
  EXPECT_LT(num(list[12]), 1000);
  EXPECT_GE(num(list[13]), 1000);
  for (int g = 115; g <= 117; ++g) EXPECT_EQ(saved(r.dir(), "obj_upgrade_tab_main", std::to_string(g)), 0);
  // Each offered row is state 1 in the file and comes back after a restart.
  for (int g : seen) EXPECT_EQ(saved(r.dir(), "obj_upgrade_tab_main", std::to_string(g)), 1) << g;
  auto rows = global_rows(r["restarted"]);
  EXPECT_EQ(std::set<int>(rows.begin(), rows.end()), seen);
}

TEST(UpgradesScenario, EachFamilyHasItsEffectAndOnlyBoostLevelsCountTowardsTheButton) {
  // 102 before 101: the first level bought is the first level, whichever it is.
  Play r(kLateSave);
  r.add(open_shop()).add(show_row(10)).add(buy(10)).add(show_row(4)).add(buy(4));
  r.add(show_row(1)).add(buy(1)).add("frames 5").add(open_upgrades()).dump("offered");
  for (int g : {102, 106, 107, 114}) r.add(buy_global(g)).dump("bought" + std::to_string(g));
  r.add("frames 20").add("restart\nframes 10").dump("restarted");
  r.run();

  auto offered = r["offered"];
  EXPECT_EQ(num(global_row(offered, 102)["cost"]), 1e24);  // at least one unit of the tier
  EXPECT_EQ(global_row(offered, 102)["name"], "Boost, level 2");
  EXPECT_EQ(global_row(offered, 114)["descript"], "Base per-tap income x3!");
  EXPECT_EQ(global_row(offered, 114)["num2"], 4);  // its icon follows the tier: 8 / 2

  auto b102 = entity(r["bought102"], "controller");
  EXPECT_EQ(b102["boost_mode_perc_num"], 1);
  EXPECT_FALSE(entity(r["bought102"], "bonus_button").is_null());
  EXPECT_EQ(b102["own_global_upgrades"], 1);
  EXPECT_EQ(entity(r["bought106"], "controller")["closing_taps"], 10);
  EXPECT_NEAR(num(entity(r["bought107"], "controller")["closing_downspeed"]), 1 / 1.5, 1e-15);
  auto b114 = r["bought114"];
  EXPECT_EQ(b114["global"]["base_click"], 3);
  EXPECT_EQ(num(b114["global"]["ore_per_click"]), 3 + num(b114["global"]["add_click"]));
  EXPECT_EQ(entity(b114, "controller")["lvl_base_click"], 1);
  EXPECT_EQ(entity(b114, "controller")["own_global_upgrades"], 3);  // Miner skills not counted

  auto again = r["restarted"];
  auto c = entity(again, "controller");
  EXPECT_EQ(c["boost_mode_perc_num"], 1);
  EXPECT_EQ(c["closing_taps"], 10);
  EXPECT_EQ(again["global"]["base_click"], 3);
  // 102 bought without 101 brings the button back at a start.
  EXPECT_FALSE(entity(again, "bonus_button").is_null());
  for (int g : {102, 106, 107}) EXPECT_EQ(saved(r.dir(), "obj_upgrade_tab_main", std::to_string(g)), 2);
  // Miner skills is on offer again, within its allowance.
  EXPECT_FALSE(global_row(again, 114).is_null());
}

TEST(UpgradesScenario, TheBoostButtonStandsWheneverABoostLevelIsOwnedWhateverTheOrder) {
  // Level 2 bought and the game started again, then level 1 bought: a button at each point.
  struct Case {
    std::string states;
    int buy;
  };
  for (const Case& k : {Case{"101=1\n102=2\n", 101}, Case{"101=1\n103=2\n105=1\n", 105},
                        Case{"101=2\n102=1\n", 102}}) {
    Play r(kLateSave + "boost_mode_perc_num=1\n[obj_upgrade_tab_main]\n" + k.states);
    r.add("frames 10").dump("started").add(open_upgrades()).add(show_row(0));
    r.add(buy_global(k.buy)).dump("bought").add("restart\nframes 10").dump("restarted");
    r.run();
    for (const char* at : {"started", "bought", "restarted"})
      EXPECT_EQ(count_kind(r[at], "bonus_button"), 1) << k.states << at;
    EXPECT_EQ(num(entity(r["restarted"], "controller")["boost_mode_perc_num"]), 2) << k.states;
  }
}

TEST(UpgradesScenario, EveryLevelOfEveryFamilyTakesItsStep) {
  // All thirteen on offer (as a restart brings them back), then bought in the order of their
  // numbers: the lowest stands first in the list, so each purchase is the top row once the one
  // before has left.
  std::string save = kLateSave + "[obj_upgrade_tab_main]\n";
  for (int g = 101; g <= 113; ++g) save += std::to_string(g) + "=1\n";
  Play r(save);
  r.add("frames 10").add(open_upgrades()).add(show_row(0));
  for (int g = 101; g <= 113; ++g) r.add(buy_global(g)).dump("bought" + std::to_string(g));
  r.run();

  // What each purchase leaves: boost levels bought, combo taps per step, combo decay.
  double levels = 0, taps = 20, downspeed = 1;
  for (int g = 101; g <= 113; ++g) {
    if (g <= 105) levels += 1;
    else if (g % 2 == 0) taps /= 2;
    else downspeed /= 1.5;
    auto c = entity(r["bought" + std::to_string(g)], "controller");
    EXPECT_EQ(num(c["boost_mode_perc_num"]), levels) << g;
    EXPECT_EQ(num(c["closing_taps"]), taps) << g;
    EXPECT_NEAR(num(c["closing_downspeed"]), downspeed, 1e-12) << g;
    EXPECT_EQ(num(c["own_global_upgrades"]), g - 100) << g;
    EXPECT_EQ(saved(r.dir(), "obj_upgrade_tab_main", std::to_string(g)), 2) << g;
  }
  EXPECT_EQ(r["bought113"]["global"]["base_click"], 1);  // none of them touches the tap's base
}

TEST(UpgradesScenario, TheSaveThatHoldsAnEffectHoldsTheBoughtStateToo) {
  // The file as a kill would leave it after the effect's save but before the row's removal:
  // a start from it neither offers the upgrade again nor can apply it twice.
  for (int g : {101, 106, 107}) {
    const std::string key = std::to_string(g);
    Play r(kLateSave + "[obj_upgrade_tab_main]\n" + key + "=1\n");
    r.add("frames 10").add(open_upgrades()).add(show_row(0));
    r.add("tap-on upgrade_tab_main num=" + key + "\nframes 3");
    r.add("copy-save " + r.dir() / "killed.sav");
    r.run();
    const std::string killed = read_file(r.dir().path() / "killed.sav");
    Play again(killed);
    again.add("frames 10").dump("started");
    again.run();
    EXPECT_EQ(saved_real(r.dir().path() / "killed.sav", "obj_controller", "own_global_upgrades"), 1) << g;
    EXPECT_EQ(saved_real(r.dir().path() / "killed.sav", "obj_upgrade_tab_main", key), 2) << g;
    auto d = again["started"];
    EXPECT_TRUE(global_row(d, g).is_null()) << g;
    auto c = entity(d, "controller");
    EXPECT_EQ(num(c["boost_mode_perc_num"]), g == 101 ? 1 : 0) << g;
    EXPECT_EQ(num(c["closing_taps"]), g == 106 ? 10 : 20) << g;
    EXPECT_NEAR(num(c["closing_downspeed"]), g == 107 ? 1 / 1.5 : 1, 1e-15) << g;
  }
}

TEST(UpgradesScenario, SavedGlobalStatesLoadAsWholeNumbersFromZeroToTwo) {
  // Read as the item-upgrade states are: a bought 101 brings the button, an offered 106 its row.
  struct Case {
    std::string v101, v106;
    double s101, s106;
  };
  for (const Case& k : {Case{"7", "1.6", 2, 1}, Case{"2.9", "-3", 2, 0}, Case{"0.6", "1e300", 0, 2},
                        Case{"-0.5", "1", 0, 1}}) {
    Play r("[obj_upgrade_tab_main]\n101=" + k.v101 + "\n106=" + k.v106 + "\n");
    r.add("frames 10").dump("started");
    r.run();
    auto d = r["started"];
    auto list = entity(d, "shop")["main_upgr_list"];
    EXPECT_EQ(num(list[0]), k.s101) << k.v101;
    EXPECT_EQ(num(list[106 - 101]), k.s106) << k.v106;
    EXPECT_EQ(count_kind(d, "bonus_button"), k.s101 == 2 ? 1 : 0) << k.v101;
    EXPECT_EQ(global_row(d, 106).is_null(), k.s106 != 1) << k.v106;
  }
}

TEST(UpgradesScenario, MinerSkillsTriplesItsPriceAndStopsAtTheAllowance) {
  // An allowance of 2 + 2 at the first pickaxe: four purchases, then the row stays away
  // until another item's first purchase raises the allowance.
  Play r("[obj_controller]\nore_count=1e9\nmax_base_click=2\n");
  r.add(open_shop()).add(buy(1)).add("frames 5").add(open_upgrades());
  for (int k = 0; k < 4; ++k) r.dump("row" + std::to_string(k)).add(buy_global(114));
  r.dump("spent").add("restart\nframes 10").dump("restarted");
  r.add(open_shop()).add(buy(2)).add("frames 5").dump("raised");
  r.run();

  double price = 6000;
  for (int k = 0; k < 4; ++k, price *= 3) {
    auto row = global_row(r["row" + std::to_string(k)], 114);
    ASSERT_FALSE(row.is_null()) << k;
    EXPECT_EQ(num(row["cost"]), price) << k;
    EXPECT_EQ(r["row" + std::to_string(k)]["global"]["base_click"], std::pow(3, k));
  }
  auto spent = r["spent"];
  EXPECT_TRUE(global_row(spent, 114).is_null());
  EXPECT_EQ(entity(spent, "controller")["lvl_base_click"], 4);
  EXPECT_EQ(entity(spent, "controller")["baseClickUpgradeExists"], 0);
  // The allowance is used up: the state read at the restart is 2 and no row comes back.
  EXPECT_EQ(entity(r["restarted"], "shop")["main_upgr_list"][114 - 101], 2);
  EXPECT_TRUE(global_row(r["restarted"], 114).is_null());
  auto raised = r["raised"];
  EXPECT_EQ(entity(raised, "controller")["max_base_click"], 5);
  EXPECT_EQ(num(global_row(raised, 114)["cost"]), 6000 * 81);
}

TEST(UpgradesScenario, RowsShareTheListRulesADragOrAGlideNeverBuys) {
  Play r("[obj_controller]\nore_count=1e6\n");
  r.add(open_shop()).add(buy(1)).add(buy(3)).add("frames 5").add(open_upgrades());
  // A drag that starts on the Boost row moves the list and buys nothing; a tap on the list
  // easing back to its bound stops it and buys nothing either.
  r.add("drag 700 1200 1150 5\nframes 40").dump("dragged");
  r.add("drag 700 1700 1640 2\ntap-on upgrade_tab_main num=101").dump("caught");
  r.add("frames 40\ntap-on upgrade_tab_main num=101\nframes 3").dump("bought");
  r.add("tap-on upgrade_tab_main num=101\nframes 20").dump("slid");
  r.add("restart\nframes 10").dump("restarted");
  r.run();
  EXPECT_EQ(entity(r["dragged"], "controller")["own_global_upgrades"], 0);
  EXPECT_EQ(entity(r["caught"], "controller")["own_global_upgrades"], 0);
  auto bought = r["bought"];
  EXPECT_EQ(entity(bought, "controller")["own_global_upgrades"], 1);
  EXPECT_EQ(global_row(bought, 101)["moving_out"], 1);
  // A second tap on the row sliding out buys nothing; it has left the list since.
  EXPECT_EQ(entity(r["slid"], "controller")["own_global_upgrades"], 1);
  EXPECT_TRUE(global_row(r["slid"], 101).is_null());
  EXPECT_EQ(entity(r["slid"], "controller")["boost_mode_perc_num"], 1);
  // Bought, 101 brings the boost button back at the next start, and its row does not return.
  auto again = r["restarted"];
  EXPECT_FALSE(entity(again, "bonus_button").is_null());
  EXPECT_TRUE(global_row(again, 101).is_null());
  EXPECT_EQ(entity(again, "controller")["boost_mode_perc_num"], 1);
}

TEST(UpgradesScenario, ANewCurrencyLiftsOfferedPricesToTenUnits) {
  // Boost level 1 (1 000) and Multiplier duration (10 000) on offer at tier 1; item 12 brings
  // the Topaz currency, a divisor of a million.
  Play r("[obj_controller]\nore_count=1e12\n");
  r.add(open_shop()).add(buy(3)).add(buy(4)).add(show_row(12)).add(buy(12)).add("frames 10");
  r.add(open_upgrades()).dump("lifted");
  r.run();
  auto d = r["lifted"];
  EXPECT_EQ(d["global"]["costmod"], 1e6);
  for (int g : {101, 107}) {
    EXPECT_EQ(num(global_row(d, g)["cost"]), 1e7) << g;
    EXPECT_EQ(num(global_row(d, g)["totalcost"]), 10) << g;
    EXPECT_EQ(global_row(d, g)["totalcost_s"], "10") << g;
  }
}

// A save with the first boost level bought, the button on the main screen.
const std::string kBoostSave =
    "[obj_controller]\nore_count=1000\nore_per_second=30\nore_per_click=1\n"
    "boost_mode_perc_num=1\n[obj_upgrade_tab_main]\n101=2\n";

TEST(UpgradesScenario, AFinishedVideoStartsTheBoostSixFramesAfterTheTap) {
  Play r(kBoostSave);
  r.add("frames 10").dump("ready").add(ask_for_boost()).dump("tapped");
  for (int k = 1; k <= 8; ++k) r.add("frames 1").dump("f" + std::to_string(k));
  // The granting popup fades out until f + 11, holding the countdown: 3600 frames of boost
  // run from f + 12 to f + 3611.
  r.add("frames 3602").dump("ending").add("frames 1").dump("ended");
  r.add("frames 3599").dump("recovering").add("frames 1").dump("recovered");
  r.run();

  EXPECT_EQ(entity(r["ready"], "bonus_button")["ads_ready"], 1);
  const auto tapped = r["tapped"];
  const int64_t f = tapped["frame"];
  auto shows = ad_calls(tapped, "video show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0]["zone"], tapped["global"]["ZoneId3"]);
  EXPECT_EQ(entity(tapped, "boost_popup")["preparing"], 1);
  // Reply at f + 3, the popup's grant at f + 5, the controller's start at f + 6.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(r["f" + std::to_string(k)]["global"]["boost_mode"], 0) << k;
  auto started = r["f6"];
  EXPECT_EQ(started["global"]["boost_mode"], 1);
  EXPECT_EQ(num(entity(started, "controller")["boost_time"]), 3600);  // held by the fading popup
  EXPECT_EQ(entity(started, "bonus_button")["ads_ready"], 0);
  EXPECT_EQ(started["frame"], f + 6);
  // The button's label reads the seconds left.
  auto ended = r["ended"];
  EXPECT_EQ(ended["frame"], f + 3611);
  EXPECT_EQ(r["ending"]["global"]["boost_mode"], 1);
  EXPECT_EQ(ended["global"]["boost_mode"], 0);
  EXPECT_EQ(entity(r["ending"], "controller")["boost_mode_perc"], 50);
  EXPECT_EQ(entity(ended, "controller")["boost_mode_perc"], 0);
  auto button = entity(ended, "bonus_button");
  EXPECT_EQ(button["alpha"], 0.3);
  EXPECT_EQ(button["timers"][1], 3600);
  EXPECT_EQ(entity(r["recovering"], "bonus_button")["ads_ready"], 0);
  EXPECT_EQ(entity(r["recovered"], "bonus_button")["ads_ready"], 1);
  EXPECT_EQ(entity(r["recovered"], "bonus_button")["alpha"], 0.85);
}

TEST(UpgradesScenario, AnInterstitialGrantsTheBoost31FramesAfterTheTap) {
  Play r(kBoostSave);
  r.add("ads video off\nframes 10").add(ask_for_boost()).dump("tapped");
  r.add("frames 30").dump("f30").add("frames 1").dump("f31");
  r.run();
  auto tapped = r["tapped"];
  EXPECT_TRUE(ad_calls(tapped, "video show").empty());
  EXPECT_EQ(ad_calls(tapped, "interstitial show").size(), 1u);
  EXPECT_EQ(r["f30"]["global"]["boost_mode"], 0);
  EXPECT_EQ(r["f31"]["global"]["boost_mode"], 1);
}

TEST(UpgradesScenario, FailedVideosWalkTheChainToItsEnd) {
  struct Case {
    bool interstitial;
    bool boost;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    Play r(kBoostSave);
    r.add("ads result 103").add(c.interstitial ? "ads interstitial on" : "ads interstitial off");
    r.add("frames 10").add(ask_for_boost()).add("frames 60").dump("after");
    r.run();
    auto d = r["after"];
    std::vector<std::string> zones;
    for (const auto& s : ad_calls(d, "video show")) zones.push_back(s["zone"]);
    const auto& g = d["global"];
    EXPECT_EQ(zones, (std::vector<std::string>{g["ZoneId3"], g["ZoneId2"], g["ZoneId"]}));
    EXPECT_EQ(ad_calls(d, "interstitial show").size(), c.interstitial ? 1u : 0u);
    EXPECT_EQ(g["boost_mode"], c.boost ? 1 : 0) << c.interstitial;
    EXPECT_TRUE(entity(d, "boost_popup").is_null());  // closed either way
    EXPECT_EQ(g["popup_open"], 0);
  }
}

TEST(UpgradesScenario, NoAdOrAStrangeReplyGrantsNothing) {
  Play r(kBoostSave);
  r.add("ads video off\nads interstitial off\nframes 10\ntap-on bonus_button\nframes 12");
  r.dump("offer").add("tap-on boost_popup\nframes 20").dump("closed");
  r.add("ads video on\nads result none\nframes 5").add(ask_for_boost()).add("ads reply 105\nframes 10");
  r.dump("odd");
  r.run();
  EXPECT_EQ(entity(r["offer"], "boost_popup")["ads_ready"], 0);
  EXPECT_TRUE(entity(r["closed"], "boost_popup").is_null());
  EXPECT_EQ(r["closed"]["global"]["popup_open"], 0);
  auto odd = r["odd"];
  EXPECT_EQ(odd["global"]["boost_mode"], 0);
  EXPECT_EQ(odd["log"], nlohmann::json::array({"Non-101 social async action returned. Nothing awarded."}));
}

TEST(UpgradesScenario, WhileTheOfferIsOpenNothingUnderItTakesATap) {
  // The ore lies under the panel; the shop button below it, where a touch closes the popup.
  Play r(kBoostSave);
  r.add("frames 10\ntap-on bonus_button\nframes 12").dump("open");
  r.add("tap-on ore\nframes 2").dump("ore");
  r.add("tap-on button_shop\nframes 30").dump("closed");
  r.run();
  auto open = r["open"], ore = r["ore"], closed = r["closed"];
  ASSERT_FALSE(entity(open, "boost_popup").is_null());
  EXPECT_EQ(entity(ore, "controller")["ore_count_hand"], entity(open, "controller")["ore_count_hand"]);
  EXPECT_FALSE(entity(ore, "boost_popup").is_null());
  EXPECT_TRUE(entity(closed, "boost_popup").is_null());
  EXPECT_EQ(closed["global"]["screen"], 0);
  EXPECT_EQ(closed["global"]["popup_open"], 0);
  EXPECT_EQ(closed["global"]["boost_mode"], 0);
}

TEST(UpgradesScenario, TheBackKeyClosesTheBoostPopupOnlyOnEveryScreen) {
  for (const std::string& open : {std::string(""), open_shop(), open_upgrades()}) {
    Play r(kBoostSave);
    r.add("frames 10").add(open).dump("before").add("tap-on bonus_button\nframes 12");
    r.add("back\nframes 30").dump("after");
    r.run();
    const auto before = r["before"], after = r["after"];
    EXPECT_TRUE(entity(after, "boost_popup").is_null()) << open;
    EXPECT_EQ(after["global"]["popup_open"], 0) << open;
    EXPECT_EQ(after["global"]["screen"], before["global"]["screen"]) << open;
    EXPECT_EQ(entity(after, "controller")["to_main"], 0) << open;
  }
}

TEST(UpgradesScenario, TheZoomedOreLeavesTheBoostButtonAndTheCupTheirTaps) {
  // 900 taps zoom the ore over both; a tap on either then mines nothing.
  std::string taps;
  for (int k = 0; k < 900; ++k) taps += "press 1024 1024\nframes 1\nrelease\nframes 1\n";
  // At the pictures' centres (the cup stands beside the button); tap-on would refuse a point
  // the zoomed ore covers.
  for (const auto& [kind, at] : {std::pair{std::string("bonus_button"), std::string("1459 350")},
                                 std::pair{std::string("achiev_cup"), std::string("1278 350")}}) {
    Play r(kBoostSave + "[achiev_ready_list]\n1=\"31 0-90\"\n");
    r.add("frames 10").add(taps).dump("zoomed").add("tap " + at).dump("tapped");
    r.run();
    auto zoomed = r["zoomed"], tapped = r["tapped"];
    EXPECT_GT(num(entity(zoomed, "ore")["xscale"]), 1.5) << kind;
    EXPECT_EQ(entity(tapped, "controller")["ore_count_clicks"],
              entity(zoomed, "controller")["ore_count_clicks"]) << kind;
    EXPECT_EQ(entity(tapped, kind)["press"], 1) << kind;
  }
}

TEST(UpgradesScenario, ThePopupPausesTheBoostAndItsIncomeAndTheBoostRaisesIncomeAndTaps) {
  for (int level : {1, 5}) {
    const double perc = level == 1 ? 50 : 500;
    Play r("[obj_controller]\nore_count=1000\nore_per_second=30\nore_per_click=2\nbase_click=2\n"
          "boost_mode_perc_num=" + std::to_string(level) + "\n[obj_upgrade_tab_main]\n101=2\n");
    r.add("frames 10").add(ask_for_boost()).add("frames 6").dump("start");
    r.add("frames 1").dump("held");
    r.add("frames 30").dump("running").add("frames 1").dump("next");
    r.add("tap-on ore").dump("tap");
    r.run();
    auto start = r["start"], held = r["held"];
    // While the granting popup fades, neither the countdown nor the income moves.
    EXPECT_EQ(held["global"]["popup_open"], 1);
    EXPECT_EQ(num(entity(held, "controller")["boost_time"]), 3600);
    EXPECT_EQ(num(held["global"]["ore_count"]), num(start["global"]["ore_count"]));
    auto running = r["running"], next = r["next"];
    EXPECT_EQ(running["global"]["popup_open"], 0);
    EXPECT_LT(num(entity(running, "controller")["boost_time"]), 3600);
    EXPECT_EQ(num(entity(running, "controller")["boost_mode_perc"]), perc);
    // A frame of passive income: 30 a second, raised by the boost.
    EXPECT_NEAR(num(next["global"]["ore_count"]) - num(running["global"]["ore_count"]),
                1 * (1 + perc / 100), 1e-9);
    auto tap = r["tap"];
    double gained = num(entity(tap, "controller")["ore_count_hand"]);
    double combo = 0;  // the first tap of a combo counts before the combo grows
    EXPECT_NEAR(gained, 2 * (1 + perc / 100) * (1 + combo), 1e-9) << level;
  }
}

TEST(UpgradesScenario, ABoostEndsWithTheGameThatRanIt) {
  // Closed during a boost (a restart closes as a quit does), or killed after a purchase's full
  // save during one: the next start runs no boost and raises nothing.
  for (int level : {1, 5}) {
    for (bool killed : {false, true}) {
      Play r("[obj_controller]\nore_count=1e6\nore_per_second=30\nore_per_click=2\nbase_click=2\n"
             "boost_mode_perc_num=" + std::to_string(level) + "\n[obj_upgrade_tab_main]\n101=2\n");
      r.add("frames 10").add(ask_for_boost()).add("frames 40").dump("boosting");
      if (killed) r.add(open_shop()).add(buy(1)).add("frames 10\ncopy-save " + r.dir() / "killed.sav");
      r.add("restart\nframes 10").dump("a").add("frames 1").dump("b");
      r.run();
      ASSERT_EQ(r["boosting"]["global"]["boost_mode"], 1);
      nlohmann::json a = r["a"], b = r["b"];
      if (killed) {
        EXPECT_EQ(saved_real(r.dir().path() / "killed.sav", "obj_controller", "own_items"), 1);
        Play again(read_file(r.dir().path() / "killed.sav"));
        again.add("frames 10").dump("a").add("frames 1").dump("b");
        again.run();
        a = again["a"], b = again["b"];
      }
      const std::string what = "level " + std::to_string(level) + (killed ? " killed" : " closed");
      EXPECT_EQ(a["global"]["boost_mode"], 0) << what;
      EXPECT_EQ(num(entity(a, "controller")["boost_mode_perc"]), 0) << what;
      EXPECT_EQ(num(entity(a, "controller")["boost_mode_perc_num"]), level) << what;
      // One frame of passive income, raised by nothing.
      EXPECT_NEAR(num(b["global"]["ore_count"]) - num(a["global"]["ore_count"]),
                  num(a["global"]["ore_per_second"]) / 30, 1e-6) << what;
    }
  }
}

TEST(UpgradesScenario, TheMusicPlaysOnTheFirstAndFifthBoostAndTheGnomesHitInTime) {
  Play r(kBoostSave);
  const std::string boost_and_recover = ask_for_boost() + "\nframes 7300";
  for (int k = 0; k < 5; ++k) r.add("frames 10").add(boost_and_recover).dump("b" + std::to_string(k));
  r.run();
  std::vector<int64_t> ost = sound_frames(r["b4"], "snd_ost");
  ASSERT_EQ(ost.size(), 2u);
  // Boost starts: the first and the fifth.
  std::vector<int64_t> starts;
  for (int k = 0; k < 5; ++k) {
    int64_t end = r["b" + std::to_string(k)]["frame"];
    starts.push_back(end - 7300 + 6);
  }
  EXPECT_EQ(ost[0], starts[0]);
  EXPECT_EQ(ost[1], starts[4]);
  EXPECT_EQ(entity(r["b4"], "controller")["play"], 1);

  // No tap on the ore after the first: every tap sound is a gnome's hit. The right gnome
  // strikes 20 frames after its start and then every 27 (26.67 rounded); the left one 26 to
  // 39 frames in. 3600 frames hold 133 or 134 hits a gnome.
  std::vector<int64_t> taps = sound_frames(r["b0"], "snd_tap_");
  std::vector<int64_t> works = sound_frames(r["b0"], "snd_gnome");
  std::map<int64_t, int> at;
  for (int64_t t : taps) at[t - starts[0]]++;
  EXPECT_EQ(at.count(1 + 20), 1u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(at.count(21 + 27 * k), 1u) << k;
  EXPECT_GE(taps.size(), 2u * 130);
  EXPECT_LE(taps.size(), 2u * 136);
  EXPECT_GT(works.size(), 60u);  // a half chance at every hit
  for (int64_t t : taps) EXPECT_LE(t - starts[0], 3600 + 1);
}

TEST(UpgradesScenario, GnomesSwingSilentlyWithSoundOff) {
  Play r("[obj_controller]\nsound=0\nboost_mode_perc_num=1\n[obj_upgrade_tab_main]\n101=2\n");
  r.add("frames 10").add(ask_for_boost()).add("frames 27").dump("hit");
  for (int k = 1; k <= 4; ++k) r.add("frames 26").dump("before" + std::to_string(k)).add("frames 1").dump("hit" + std::to_string(k));
  r.add("frames 100").dump("later");
  r.run();
  auto hit = r["hit"];  // the right gnome's first hit, 20 frames after its start
  EXPECT_TRUE(hit["sounds"].empty());
  EXPECT_GT(num(entity(hit, "shop")["particle_ore"]), 0);
  EXPECT_NEAR(num(entity(hit, "gnoome_2")["image_index"]), 32 + 1.65, 1e-9);
  EXPECT_EQ(entity(hit, "gnoome_2")["image_speed"], 1.65);
  // Silent, the swing still lands every 27 frames: at each hit the swing is set back to 32.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_GT(num(entity(r["before" + std::to_string(k)], "gnoome_2")["timers"][1]), 0) << k;
    EXPECT_NEAR(num(entity(r["hit" + std::to_string(k)], "gnoome_2")["image_index"]), 32 + 1.65, 1e-9) << k;
    EXPECT_EQ(entity(r["hit" + std::to_string(k)], "gnoome_2")["timers"][1], 27) << k;
  }
  EXPECT_TRUE(r["later"]["sounds"].empty());
}

TEST(UpgradesScenario, SettingsComeFromTheFileAndAMalformedIdentifierIsLoggedOnce) {
  TempDir dir;
  write_file(dir.path() / "good.ini",
             "[settings]\nAppId=abc0123456789abcdef01\nZoneId=vz0123456789abcdef01\n"
             "ZoneId2=vz0123456789abcdef02\nZoneId3=vz0123456789abcdef03\n"
             "InterstitialUnit=ca-app-pub-1234567890123456/1234567890\n"
             "PostPicture=https://a.example/p.png\nPostLink=https://a.example/l\n"
             "MakerPage=https://a.example/\nTweetEndpoint=https://t.example/intent/tweet\n");
  write_file(dir.path() / "bad.ini",
             "[settings]\nAppId=ab0123456789abcdef01\nZoneId=vz0123456789abcdef0g\n"
             "ZoneId2=vz0123456789abcdef02\nZoneId3=vz0123456789abcdef03\n"
             "InterstitialUnit=ca-app-pub-123456789012345/1234567890\n");
  const std::string script = "frames 12\ndump " + dir / "d.json" + "\n";
  auto run = [&](const std::string& args) {
    RunResult r = run_script(dir, script, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_json(dir.path() / "d.json");
  };
  auto good = run("--settings " + shell_quote(dir / "good.ini"));
  EXPECT_TRUE(good["log"].empty());
  EXPECT_EQ(good["global"]["AppId"], "abc0123456789abcdef01");
  EXPECT_EQ(good["global"]["V4VCZoneId"], "vz0123456789abcdef03");
  EXPECT_EQ(good["global"]["InterstitialUnit"], "ca-app-pub-1234567890123456/1234567890");
  EXPECT_EQ(good["global"]["TweetEndpoint"], "https://t.example/intent/tweet");
  auto init = ad_calls(good, "video init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]["app"], "abc0123456789abcdef01");
  EXPECT_EQ(init[0]["rewarded_zone"], "vz0123456789abcdef03");

  auto bad = run("--settings " + shell_quote(dir / "bad.ini"));
  ASSERT_EQ(bad["log"].size(), 1u);
  const std::string line = bad["log"][0];
  for (const char* key : {"AppId", "ZoneId ", "InterstitialUnit"})
    EXPECT_NE(line.find(key), std::string::npos) << key;
  EXPECT_EQ(line.find("ZoneId2"), std::string::npos);
  EXPECT_EQ(bad["global"]["ZoneId2"], "vz0123456789abcdef02");  // the game runs on

  // The shipped file is well formed.
  auto shipped = run("");
  EXPECT_TRUE(shipped["log"].empty());
  EXPECT_EQ(shipped["global"]["ZoneId3"], "vz000000000000000003");

  RunResult missing = run_script(dir, script, "--settings " + shell_quote(dir / "none.ini"));
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("settings"), std::string::npos);
}

}  // namespace
}  // namespace pr::test
