// The shop driven through the headless runner: purchases, price growth, tier
// switches, item upgrades, scrolling, the bottom bar's transitions and badges,
// and restarts at every stage.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/number_format.h"
#include "engine/color.h"
#include "platform/sdl/sprite_cache.h"
#include "platform/system/ini_file.h"
#include "scenario.h"

namespace pr::test {
namespace {

// With this display a raw device pixel is one scene unit, so drags measure exactly.
const std::string kDisplay = "--display 1152x2048";
constexpr double kMn = (2048 - 85 - (1024 - 200)) / 6.0 * 1.1;  // rise of the bar per step
constexpr double kTopRest = 2048 / 2 - 120;                     // list origin at its top bound

// Script pieces.
std::string open_shop() { return "tap-on button_shop\nframes 30\n"; }
// A first visit starts beyond the top bound; its rows buy once the list has eased to rest.
std::string open_upgrades() { return "tap-on button_upgrades\nframes 30\n"; }
std::string buy(int n) { return "tap-on shop_tab num=" + std::to_string(n) + "\nframes 2\n"; }
std::string buy_upgrade(int n, int k) {
  return "tap-on upgrade_tab num=" + std::to_string(n) + " num2=" + std::to_string(k) +
         "\nframes 20\n";
}
// Flings the list to its top rest, then moves it up so that row n stands near 1500.
// A drag of 10 units a frame moves the list 7.5 a frame and 7.5 after the release.
std::string show_row(int n) {
  std::string s = "drag 600 1100 1900 2\nframes 90\n";
  const double distance = 270.0 * n - (1500 - kTopRest);
  const int steps = static_cast<int>(std::lround((distance - 7.5) / 7.5));
  if (steps > 0)
    s += "drag 600 1900 " + std::to_string(1900 - 10 * steps) + " " + std::to_string(steps) +
         "\nframes 40\n";
  return s;
}

nlohmann::json find(const nlohmann::json& d, const std::string& kind, int num, int num2 = -1) {
  for (const auto& e : d["entities"])
    if (e["kind"] == kind && e["num"] == num && (num2 < 0 || e["num2"] == num2)) return e;
  return nullptr;
}

double num(const nlohmann::json& v) { return v.get<double>(); }

// The state a restart must give back: prices, incomes, owned counts and upgrade
// states, offered upgrades, tier and its look, and the rows' nugget look.
void expect_same_progress(const nlohmann::json& before, const nlohmann::json& after) {
  auto s0 = entity(before, "shop"), s1 = entity(after, "shop");
  EXPECT_EQ(s0["shop_cost"], s1["shop_cost"]);
  EXPECT_EQ(s0["shop_upgrade_bonus"], s1["shop_upgrade_bonus"]);
  EXPECT_EQ(s0["shop_upgrade"], s1["shop_upgrade"]);
  // A global row's key carries its upgrade's number; Miner skills' sub-number follows the tier
  // of its offer, which a restart makes anew.
  auto upgrades_listed = [](const nlohmann::json& list) {
    std::vector<double> out;
    for (const auto& k : list) out.push_back(num(k) < 1000 ? std::floor(num(k) / 5) : num(k));
    return out;
  };
  EXPECT_EQ(upgrades_listed(s0["upgr_list"]), upgrades_listed(s1["upgr_list"]));
  auto c0 = entity(before, "controller"), c1 = entity(after, "controller");
  for (const char* f : {"ore", "ore_color", "ore_picture", "own_items", "unic_items",
                        "own_upgrades", "max_base_click"})
    EXPECT_EQ(c0[f], c1[f]) << f;
  for (const char* g : {"costmod", "ore_per_second", "ore_per_click", "add_click"})
    EXPECT_EQ(before["global"][g], after["global"][g]) << g;
  for (int n = 1; n <= 50; ++n) {
    auto r0 = find(before, "shop_tab", n), r1 = find(after, "shop_tab", n);
    EXPECT_EQ(r0["ore_color"], r1["ore_color"]) << "row " << n;
    EXPECT_EQ(r0["ore_picture"], r1["ore_picture"]) << "row " << n;
    EXPECT_EQ(r0["value"], r1["value"]) << "row " << n;
    EXPECT_EQ(r0["upgrade"], r1["upgrade"]) << "row " << n;
  }
}

TEST(ShopScenario, FirstPurchaseCountsOnReleaseAndAppliesNextFrame) {
  Scenario s("[obj_controller]\nore_count=10\n");
  s.add("frames 1").add(open_shop()).add("tap-on shop_tab num=1").dump("counted");
  s.copy_save("counted.sav").add("frames 1").dump("applied").add("frames 1").dump("offered");
  s.add("frames 10").copy_save("saved.sav").add("restart\nframes 10").dump("restarted");
  s.run();

  auto counted = s["counted"];
  auto c = entity(counted, "controller");
  EXPECT_EQ(c["own_items"], 1);
  EXPECT_EQ(c["unic_items"], 1);
  EXPECT_EQ(find(counted, "shop_tab", 1)["value"], 1);
  EXPECT_EQ(counted["global"]["ore_count"], 10);  // paid one frame later
  EXPECT_EQ(saved_real(s.file("counted.sav"), "obj_shop", "shop_upgrade[1,0]"), 1);
  EXPECT_EQ(saved_real(s.file("counted.sav"), "obj_controller", "own_items"), 1);
  EXPECT_EQ(saved_real(s.file("counted.sav"), "obj_shop_cost", "shop_cost[1]"), 10);

  auto applied = s["applied"];
  // 10 ore paid; the frame's passive income of 0.1 per second follows.
  EXPECT_NEAR(num(applied["global"]["ore_count"]), 0.1 / 30, 1e-12);
  EXPECT_EQ(entity(applied, "shop")["shop_cost"][1], 10.5);
  EXPECT_EQ(applied["global"]["ore_per_second"], 0.1);
  EXPECT_NEAR(num(applied["global"]["add_click"]), 0.02, 1e-15);
  EXPECT_NEAR(num(applied["global"]["ore_per_click"]), 1.02, 1e-15);
  EXPECT_EQ(entity(applied, "controller")["max_base_click"], 7);
  EXPECT_FALSE(find(applied, "upgrade_tab", 1, 1).is_null());

  auto offered = s["offered"];
  EXPECT_EQ(entity(offered, "shop")["shop_upgrade"][1][1], 1);
  // Miner skills (114 × 5) comes with the first pickaxe too.
  EXPECT_EQ(entity(offered, "shop")["upgr_list"], nlohmann::json::array({570, 1001}));
  EXPECT_EQ(find(offered, "upgrade_tab", 1, 1)["cost"], 100);

  EXPECT_EQ(saved_real(s.file("saved.sav"), "obj_shop_cost", "shop_cost[1]"), 10.5);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "obj_shop", "shop_upgrade[1,1]"), 1);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "obj_controller", "ore_per_second"), 0.1);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "obj_controller", "ore"), 0);
  expect_same_progress(s["offered"], s["restarted"]);
}

TEST(ShopScenario, QuickReleasesBuyOnlyWhatTheBalanceCoversAtThePriceCharged) {
  // Pickaxes cost 10, then 10.5. Two releases on the first row a few frames apart (the second
  // tap pressed and released in one frame): the second buys only when what the first left
  // covers the raised price, and the ore never goes below 0.
  struct Case {
    double ore;
    int gap;  // frames between the releases
    int bought;
  };
  const std::string tap = "press 1008 1174\nrelease\nframes 1";
  for (const Case& k : {Case{20.4, 1, 1}, Case{20.4, 2, 1}, Case{20.4, 3, 1}, Case{20.6, 1, 2},
                        Case{20.6, 2, 2}, Case{20.6, 3, 2}}) {
    const std::string what = std::to_string(k.ore) + " gap " + std::to_string(k.gap);
    Scenario s("[obj_controller]\nore_count=" + std::to_string(k.ore) + "\n");
    s.add("frames 1").add(open_shop()).add(tap).dump("first");
    if (k.gap > 1) s.add("frames " + std::to_string(k.gap - 1));
    s.add(tap).add("frames 20").dump("after");
    s.run();
    // The point is the row's, at rest.
    ASSERT_EQ(entity(s["first"], "controller")["own_items"], 1) << what;
    auto after = s["after"];
    EXPECT_EQ(entity(after, "controller")["own_items"], k.bought) << what;
    EXPECT_GE(num(after["global"]["ore_count"]), 0) << what;
    EXPECT_EQ(entity(after, "shop")["shop_cost"][1], k.bought == 1 ? 10.5 : 11.025) << what;
  }
}

TEST(ShopScenario, RestartBetweenCountingAndApplyingKeepsThePurchaseWhole) {
  Scenario s("[obj_controller]\nore_count=1000\n");
  s.add(open_shop()).add("tap-on shop_tab num=2\nrestart\nframes 10").dump("after");
  s.run();
  auto d = s["after"];
  EXPECT_EQ(entity(d, "shop")["shop_cost"][2], 157.5);
  EXPECT_EQ(entity(d, "shop")["shop_upgrade"][2][0], 1);
  EXPECT_EQ(entity(d, "shop")["shop_upgrade"][2][1], 1);
  EXPECT_FALSE(find(d, "upgrade_tab", 2, 1).is_null());
  EXPECT_EQ(d["global"]["ore_per_second"], 0.5);
  // Closing ran the apply frame and the seven up to the full save, then ten more ran.
  EXPECT_NEAR(num(d["global"]["ore_count"]), 850 + (8 + 10) * 0.5 / 30, 1e-9);
}

TEST(ShopScenario, GesturesThatMustNotBuy) {
  Scenario s("[obj_controller]\nore_count=1000\n");
  s.add(open_shop());
  // A drag that starts on a row moves the list and buys nothing.
  s.add("drag 700 1300 1250 5\nframes 40").dump("dragged");
  // A tap on a gliding list stops it without buying; the same tap once it stands buys.
  s.add("drag 700 1700 1640 2\ntap-on shop_tab num=2").dump("caught");
  s.add("frames 5\ntap-on shop_tab num=2\nframes 2").dump("bought");
  // Released at the height of the bar (at most half the view + 10) nothing is bought.
  s.add("drag 600 1100 1900 2\nframes 40\ndrag 600 1900 1770 13\nframes 5").dump("raised");
  s.add("tap 700 1020\nframes 2").dump("bar");
  s.run();

  EXPECT_EQ(entity(s["dragged"], "controller")["own_items"], 0);
  auto caught = s["caught"];
  EXPECT_EQ(entity(caught, "controller")["own_items"], 0);
  EXPECT_EQ(entity(caught, "shop")["v"], 0);
  EXPECT_EQ(entity(s["bought"], "controller")["own_items"], 1);
  // Row 1 stands across the tap point, so the press was over it.
  double row1 = num(find(s["raised"], "shop_tab", 1)["y"]);
  ASSERT_LT(row1 - 128, 1020);
  ASSERT_GT(row1 + 128, 1020);
  EXPECT_EQ(entity(s["bar"], "controller")["own_items"], 1);
}

TEST(ShopScenario, PriceGrowsFivePercentPerUnitAndMilestonesQueueEntries) {
  Scenario s("[obj_controller]\nore_count=1000000\n");
  s.add(open_shop());
  for (int i = 0; i < 30; ++i) s.add("tap-on shop_tab num=2");
  s.add("frames 5").dump("bought");
  s.run();

  auto d = s["bought"];
  double price = 150;
  for (int i = 0; i < 30; ++i) price += price / 100 * 5;
  auto shop = entity(d, "shop");
  EXPECT_EQ(num(shop["shop_cost"][2]), price);
  auto row = find(d, "shop_tab", 2);
  EXPECT_EQ(row["value"], 30);
  EXPECT_EQ(row["totalcost_s"], tab_price(price).text);
  EXPECT_NEAR(num(d["global"]["ore_per_second"]), 30 * 0.5, 1e-9);
  // The 10th and 20th units reach levels 2 and 3 of achievement 52, the 25th
  // purchase the first infrastructure level; a level-3 reward is whole.
  auto list = shop["achiev_ready_list"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].get<std::string>().rfind("52 2-", 0), 0u);
  EXPECT_EQ(list[1].get<std::string>().rfind("52 3-", 0), 0u);
  EXPECT_EQ(list[1].get<std::string>().find('.'), std::string::npos);
  EXPECT_EQ(list[2].get<std::string>().rfind("41 0-", 0), 0u);
  EXPECT_EQ(sounds_named(d, "snd_achiev_").size(), 3u);
}

TEST(ShopScenario, AMilestoneAlreadyReachedOnlyChimes) {
  // Achievement 52 stands at level 3 (stored state 2): its tenth unit queues nothing.
  Scenario s("[obj_controller]\nore_count=100000\n[achievs]\n52=2\n");
  s.add(open_shop());
  for (int i = 0; i < 10; ++i) s.add("tap-on shop_tab num=2");
  s.add("frames 3").dump("d");
  s.run();
  auto d = s["d"];
  EXPECT_EQ(entity(d, "shop")["achiev_ready_list"], nlohmann::json::array());
  EXPECT_EQ(find(d, "achiev_tab", 52)["ach_upgrade"], 3);
  EXPECT_EQ(sounds_named(d, "snd_achiev_").size(), 1u);
}

TEST(ShopScenario, TheRestoreRebuildsTheReadyListFromTheFileOnce) {
  // Two entries wait under keys with a gap; a tap in frame 2 queues a third before
  // the restore of frame 6 reads the file.
  Scenario s("[obj_controller]\nore_count_clicks=999\n[achievs]\n1=1\n52=3\n"
             "[obj_upgrade_tab_main]\n101=2\n106=1\n"
             "[achiev_ready_list]\n0=2\n2=\"1 0-90\"\n5=\"31 0-90\"\n");
  s.add("frames 1\ntap-on ore").dump("early").add("frames 3").dump("restored");
  s.add("frames 2").dump("marked").copy_save("saved.sav");
  s.run();

  EXPECT_EQ(entity(s["early"], "shop")["achiev_ready_list"],
            nlohmann::json::array({"21 0-90"}));
  auto d = s["restored"];
  auto shop = entity(d, "shop");
  EXPECT_EQ(shop["achiev_ready_list"], nlohmann::json::array({"1 0-90", "31 0-90", "21 0-90"}));
  EXPECT_EQ(shop["main_upgr_list"][0], 2);
  EXPECT_EQ(shop["main_upgr_list"][5], 1);
  EXPECT_EQ(shop["save_achiev_list"][52], 3);
  EXPECT_EQ(entity(d, "controller")["achiev_unlocked"], 2);
  auto cell = find(d, "achiev_tab", 52);
  EXPECT_EQ(cell["ach_num"], 2);
  EXPECT_EQ(cell["ach_upgrade"], 4);
  auto marked = find(s["marked"], "achiev_tab", 52);
  EXPECT_EQ(marked["unlocked"], 1);
  EXPECT_EQ(marked["cover_color"], 16777215);
  EXPECT_EQ(find(s["marked"], "achiev_tab", 2)["unlocked"], 0);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "achiev_ready_list", "0"), 3);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "achievs", "52"), 3);
  EXPECT_EQ(saved_real(s.file("saved.sav"), "achievs", "1"), 1);
}

TEST(ShopScenario, CopperRecoloursTheFirstRowsWithoutChangingTheCurrency) {
  Scenario s("[obj_controller]\nore_count=1000000\n");
  s.add(open_shop()).add(buy(3)).add("frames 10").dump("copper");
  s.add("restart\nframes 10").dump("restarted");
  s.run();

  auto d = s["copper"];
  auto c = entity(d, "controller");
  const Color copper = make_color(255, 147, 51);
  EXPECT_EQ(c["ore"], 1);
  EXPECT_EQ(c["ore_color"], copper);
  EXPECT_EQ(c["ore_picture"], 0);
  EXPECT_EQ(d["global"]["costmod"], 1);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(find(d, "shop_tab", n)["ore_color"], copper) << n;
    EXPECT_EQ(find(d, "shop_tab", n)["ore_picture"], 0) << n;
  }
  EXPECT_EQ(entity(d, "shop")["shop_cost"][1], 10);
  EXPECT_EQ(entity(d, "shop")["shop_upgrade_bonus"][1], 0.1);
  EXPECT_EQ(sounds_named(d, "snd_switch_").size(), 1u);
  expect_same_progress(d, s["restarted"]);
}

TEST(ShopScenario, UpgradesBeforeAndAfterTheTopazCurrencyChangeSurviveARestart) {
  Scenario s("[obj_controller]\nore_count=3000000000\n");
  s.add(open_shop()).add(buy(1)).add(buy(3));
  s.add(open_upgrades()).add(buy_upgrade(1, 1)).dump("upgraded");
  s.add("tap-on button_shop\nframes 10").add(show_row(12)).add(buy(12)).add("frames 10");
  s.dump("topaz").copy_save("topaz.sav");
  s.add("tap-on button_upgrades\nframes 10").add(buy_upgrade(1, 2)).dump("after");
  s.add("restart\nframes 10").dump("restarted");
  s.run();

  auto up = s["upgraded"];
  auto shop = entity(up, "shop");
  EXPECT_EQ(shop["shop_upgrade_bonus"][1], 0.2);
  EXPECT_EQ(shop["shop_cost"][1], 11.5);  // 10.5 + round(0.525)
  // Boost level 1 (101 × 5) with the first of item 3, Miner skills with the first pickaxe.
  EXPECT_EQ(shop["upgr_list"], nlohmann::json::array({505, 570, 1002, 3001}));
  EXPECT_EQ(find(up, "upgrade_tab", 1, 2)["cost"], 1000);
  EXPECT_TRUE(find(up, "upgrade_tab", 1, 1).is_null());  // slid out and removed
  EXPECT_NEAR(num(up["global"]["ore_per_second"]), 0.1 + 0.1 + 2, 1e-12);

  auto topaz = s["topaz"];
  shop = entity(topaz, "shop");
  EXPECT_EQ(topaz["global"]["costmod"], 1e6);
  EXPECT_EQ(entity(topaz, "controller")["ore"], 2);
  // Small prices and incomes are lifted to 10 and 0.1 shown; the rest stays.
  EXPECT_EQ(shop["shop_cost"][1], 1e7);
  EXPECT_EQ(shop["shop_upgrade_bonus"][1], 1e5);
  EXPECT_EQ(shop["shop_cost"][3], 1e7);
  EXPECT_EQ(shop["shop_cost"][12], 1.05e9);
  EXPECT_EQ(shop["shop_upgrade_bonus"][12], 2.2e7);
  EXPECT_EQ(shop["shop_cost"][13], 5e9);
  EXPECT_EQ(find(topaz, "upgrade_tab", 1, 2)["cost"], 1e7);
  EXPECT_EQ(find(topaz, "upgrade_tab", 1, 2)["totalcost"], 10);
  EXPECT_NEAR(num(topaz["global"]["ore_per_second"]), 0.2 + 2 + 2.2e7, 1e-6);
  const Color topaz_color = make_color(95, 197, 209);
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(find(topaz, "shop_tab", n)["ore_color"], topaz_color) << n;
    EXPECT_EQ(find(topaz, "shop_tab", n)["ore_picture"], 1) << n;
  }
  // The file holds the income before the bought upgrade's doubling.
  EXPECT_EQ(saved_real(s.file("topaz.sav"), "shop_upgrade_bonus", "shop_upgrade_bonus[1]"), 5e4);
  EXPECT_EQ(saved_real(s.file("topaz.sav"), "obj_shop_cost", "shop_cost[1]"), 1e7);

  auto after = s["after"];
  shop = entity(after, "shop");
  EXPECT_EQ(shop["shop_upgrade_bonus"][1], 2e5);
  EXPECT_EQ(shop["shop_cost"][1], 1.05e7);
  EXPECT_NEAR(num(after["global"]["ore_per_second"]), 0.2 + 2 + 2.2e7 + 1e5, 1e-6);
  // Upgrade 3 of the pickaxe costs 10 000 raw, under one shown unit: one unit.
  EXPECT_EQ(find(after, "upgrade_tab", 1, 3)["cost"], 1e6);

  auto restarted = s["restarted"];
  expect_same_progress(after, restarted);
  // An offered upgrade's price is computed afresh: Copper's, lifted to 10 shown by
  // the currency change, is one shown unit again.
  EXPECT_EQ(find(after, "upgrade_tab", 3, 1)["cost"], 1e7);
  EXPECT_EQ(find(restarted, "upgrade_tab", 3, 1)["cost"], 1e6);
  EXPECT_EQ(find(restarted, "upgrade_tab", 1, 3)["cost"], 1e6);
}

TEST(ShopScenario, ItemUpgradesDoubleTheIncomeOfEveryUnitAndSlideOutOneAtATime) {
  Scenario s("[obj_controller]\nore_count=200000\n");
  s.add(open_shop()).add(buy(1)).add(buy(1)).add(buy(1)).dump("three");
  s.add(open_upgrades()).dump("offered");
  // A quick second tap on the row that is sliding out buys nothing.
  s.add("tap-on upgrade_tab num=1 num2=1\nframes 1").dump("sliding");
  s.add("tap-on upgrade_tab num=1 num2=1\nframes 20").dump("first");
  s.add(buy_upgrade(1, 2)).dump("second").add(buy_upgrade(1, 3)).dump("third");
  s.add(buy_upgrade(1, 4)).dump("all");
  s.add("tap-on button_shop\nframes 10\ndraws " + s.file("draws.json").string());
  s.run();

  EXPECT_EQ(entity(s["three"], "shop")["shop_cost"][1], 11.57625);
  EXPECT_EQ(find(s["offered"], "upgrade_tab", 1, 1)["cost"], 100);
  auto sliding = find(s["sliding"], "upgrade_tab", 1, 1);
  EXPECT_EQ(sliding["moving_out"], 1);
  EXPECT_EQ(num(sliding["x"]), 1008 + 160);
  auto first = s["first"];
  auto c = entity(first, "controller");
  EXPECT_EQ(c["own_upgrades"], 1);
  EXPECT_NEAR(num(first["global"]["ore_per_second"]), 0.3 + 0.3, 1e-12);
  EXPECT_NEAR(num(first["global"]["add_click"]), 0.06 + 0.06, 1e-12);
  EXPECT_EQ(entity(first, "shop")["shop_upgrade_bonus"][1], 0.2);
  EXPECT_EQ(entity(first, "shop")["shop_cost"][1], 12.57625);  // + round(0.5788125)
  EXPECT_EQ(find(first, "upgrade_tab", 1, 2)["cost"], 1000);

  auto all = s["all"];
  EXPECT_EQ(entity(all, "controller")["own_upgrades"], 4);
  EXPECT_EQ(entity(all, "shop")["shop_upgrade_bonus"][1], 1.6);
  // Only Miner skills, offered with the first pickaxe, is left.
  EXPECT_EQ(entity(all, "shop")["upgr_list"], nlohmann::json::array({570}));
  EXPECT_EQ(all["global"]["shop_items_number"], 1);
  EXPECT_TRUE(find(all, "upgrade_tab", 1).is_null());
  EXPECT_EQ(find(all, "shop_tab", 1)["upgrade"], nlohmann::json::array({nullptr, 2, 2, 2, 2}));
  // 100, 1 000, 10 000 and 100 000, whatever the number of pickaxes.
  EXPECT_EQ(find(s["second"], "upgrade_tab", 1, 3)["cost"], 1e4);
  EXPECT_EQ(find(s["third"], "upgrade_tab", 1, 4)["cost"], 1e5);
  bool gold_name = false;
  for (const auto& cmd : read_json(s.file("draws.json")))
    if (cmd["op"] == "text" && cmd["text"] == "Pickaxe")
      gold_name = cmd["color"] == make_color(254, 209, 20);
  EXPECT_TRUE(gold_name);
}

TEST(ShopScenario, DiamondsReachTheLastTierAndTheEndItemsPriceNeverGrows) {
  Scenario s("[obj_controller]\nore_count=1e35\n");
  s.add(open_shop());
  for (int n : {3, 12, 18, 24, 30, 36, 42, 49}) s.add(show_row(n)).add(buy(n)).add("frames 8");
  s.dump("diamonds");
  s.add("drag 600 1900 1100 2\nframes 60").add(buy(50)).add(buy(50)).add("frames 8").dump("end");
  s.add("restart\nframes 10").dump("restarted");
  s.run();

  auto d = s["diamonds"];
  auto c = entity(d, "controller");
  EXPECT_EQ(c["ore"], 8);
  EXPECT_EQ(c["ore_color"], make_color(63, 225, 194));
  EXPECT_EQ(d["global"]["costmod"], 1e24);
  for (int n = 1; n <= 50; ++n)
    EXPECT_EQ(find(d, "shop_tab", n)["ore_color"], make_color(63, 225, 194)) << n;
  EXPECT_EQ(entity(d, "shop")["shop_cost"][1], 10 * 1e24);  // lifted to 10 shown
  EXPECT_EQ(sounds_named(d, "snd_switch_").size(), 8u);

  auto end = s["end"];
  EXPECT_EQ(entity(end, "shop")["shop_upgrade"][50][0], 2);
  EXPECT_EQ(entity(end, "shop")["shop_cost"][50], 2.5e34);
  EXPECT_TRUE(find(end, "upgrade_tab", 50).is_null());  // the end item has no upgrades
  expect_same_progress(end, s["restarted"]);
}

TEST(ShopScenario, ADragGlidesSlowingByTwoAndAHalfAndEasesBackFromTheBounds) {
  Scenario s;
  s.add(open_shop()).add("frames 30").dump("rest");
  s.add("press 700 1900\nframes 1\nmove 700 1860\nframes 1\nmove 700 1820\nframes 1").dump("d1");
  s.add("move 700 1780\nframes 1").dump("d2");
  s.add("release\nframes 1").dump("g1").add("frames 1").dump("g2").add("frames 40").dump("g3");
  // Two pixels a frame move nothing; a touch in the upper half never scrolls.
  s.add("drag 700 1500 1490 5").dump("slow").add("drag 1570 1000 1400 4\nframes 1").dump("upper");
  // Pulled down 100 units at the top, held, then let go.
  s.add("drag 600 1100 1900 2\nframes 60").dump("top");
  s.add("press 700 1200\nframes 1\nmove 700 1302.5\nframes 1\nframes 1").dump("pulled");
  s.add("release\nframes 1").dump("e1").add("frames 1").dump("e2").add("frames 1").dump("e3");
  // A fling up rests with the last row 150 above the bottom of the scene.
  s.add("drag 600 1900 1100 2\nframes 80").dump("bottom");
  s.run();

  auto y = [&](const std::string& n) { return num(entity(s[n], "shop")["y"]); };
  EXPECT_NEAR(y("rest"), kTopRest, 1e-4);
  EXPECT_NEAR(y("d1") - y("d2"), 37.5, 1e-9);
  EXPECT_NEAR(y("d2") - y("g1"), 35, 1e-9);
  EXPECT_NEAR(y("g1") - y("g2"), 32.5, 1e-9);
  EXPECT_EQ(entity(s["g2"], "shop")["direction"], "up");
  EXPECT_EQ(entity(s["g2"], "shop")["v"], 32.5);
  EXPECT_NEAR(y("d2") - y("g3"), 262.5, 1e-9);
  EXPECT_EQ(entity(s["g3"], "shop")["v"], 0);
  EXPECT_NEAR(y("slow"), y("g3"), 1e-9);
  EXPECT_NEAR(y("upper"), y("g3"), 1e-9);

  EXPECT_NEAR(y("pulled") - y("top"), 100, 1e-6);  // no bound while the finger is down
  EXPECT_NEAR(y("pulled") - y("e1"), 25, 1e-3);
  EXPECT_NEAR(y("e1") - y("e2"), 18.75, 1e-3);
  EXPECT_NEAR(y("e2") - y("e3"), 14.0625, 1e-3);
  EXPECT_NEAR(y("bottom") + 270 * 50, 2048 - 150, 1e-3);
  // Rows far down the list are shown, rows above the panel are not.
  EXPECT_TRUE(find(s["bottom"], "shop_tab", 50)["visible"].get<bool>());
  EXPECT_FALSE(find(s["bottom"], "shop_tab", 46)["visible"].get<bool>());
}

// The columns of the picture's top rows (its header) that stand out as a line one pixel wide
// from two neighbours alike in a third of those rows or more: a seam, which the art never draws.
std::vector<int> dark_columns(const Image& img, int rows) {
  auto lum = [&](int x, int y) {
    const uint32_t p = img.at(x, y);
    return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
  };
  std::vector<int> seams;
  for (int x = 1; x + 1 < img.width; ++x) {
    int dark = 0, seen = 0;
    for (int y = 1; y < rows; y += std::max(1, rows / 24), ++seen)
      dark += std::abs(lum(x, y) - lum(x - 1, y)) >= 8 &&
              std::abs(lum(x, y) - lum(x + 1, y)) >= 8 &&
              std::abs(lum(x - 1, y) - lum(x + 1, y)) < 4;
    if (dark * 3 >= seen) seams.push_back(x);
  }
  return seams;
}

TEST(ShopScenario, TheHeadersTilesMeetWithoutASeamAtEverySizeAndThroughTheZoom) {
  struct Size {
    const char* display;
    int height;
  } sizes[] = {{"540x960", 960}, {"720x1280", 1280}, {"1080x1920", 1920}, {"1536x2048", 2048}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.display);
    Scenario s;
    s.add("frames 3\nscreenshot " + s.file("rest.png").string());
    for (int i = 0; i < 25; ++i) s.add("tap-on ore");
    s.add("screenshot " + s.file("zoom.png").string());
    s.add(open_shop()).add("screenshot " + s.file("shop.png").string());
    s.run(std::string("--display ") + size.display);
    for (const char* shot : {"rest.png", "zoom.png", "shop.png"}) {
      SCOPED_TRACE(shot);
      Image img;
      std::string error;
      ASSERT_TRUE(read_png(s.file(shot).string(), img, error)) << error;
      // The header's stone band: the top 160 of the scene's 2048 units.
      const auto seams = dark_columns(img, size.height * 160 / 2048);
      EXPECT_TRUE(seams.empty()) << "a seam at x = " << seams.front();
    }
  }
}

TEST(ShopScenario, AHeldListFollowsTheFingerOneToOneAndAFlickGlidesAlikeAtEveryHeight) {
  const char* displays[] = {"1152x2048", "1080x1920", "540x960", "1536x2048", "720x1280"};
  double glide = -1;
  for (const char* display : displays) {
    SCOPED_TRACE(display);
    Scenario s;
    s.add(open_shop()).add("frames 30").dump("rest");
    s.add("press 1024 1900\nframes 1\nmove 1024 1850\nframes 1\nmove 1024 1780\nframes 1");
    s.dump("held").add("release\nframes 60").dump("glided");
    s.run(std::string("--display ") + display);
    auto y = [&](const std::string& n) { return num(entity(s[n], "shop")["y"]); };
    // The finger moved 120 units in two frames; each frame's friction takes 2.5 of it.
    EXPECT_NEAR(y("rest") - y("held"), 120 - 2 * 2.5, 1e-9);
    if (glide < 0) glide = y("rest") - y("glided");
    EXPECT_NEAR(y("rest") - y("glided"), glide, 1e-9);
  }
  EXPECT_GT(glide, 120);
}

TEST(ShopScenario, ShortListsRestAtTheTopAndTheStatisticsPageScrollsThirteenRows) {
  Scenario s("[obj_controller]\nore_count=1000\n");
  s.add(open_shop()).add(buy(1)).add(buy(2));
  s.add("tap-on button_upgrades\nframes 10\ndrag 600 1900 1100 2\nframes 80").dump("upgrades");
  s.add("tap-on button_stats\nframes 10\ndrag 600 1900 1100 2\nframes 80").dump("stats");
  s.run();
  auto up = s["upgrades"];
  // Two item upgrades and Miner skills.
  EXPECT_EQ(up["global"]["shop_items_number"], 3);
  EXPECT_NEAR(num(entity(up, "shop")["y"]), kTopRest, 1e-3);
  auto st = s["stats"];
  EXPECT_EQ(st["global"]["screen"], 3);
  EXPECT_EQ(st["global"]["shop_items_number"], 13);
  EXPECT_NEAR(num(entity(st, "shop")["y"]) + 270 * 13, 2048 - 150, 1e-3);
}

TEST(ShopScenario, OpeningAndClosingTakeExactlyFiveStepsAndTheBackKeyToo) {
  Scenario s;
  s.add("frames 5\ntap-on button_shop").dump("o1").add("frames 3").dump("o4");
  s.add("frames 1").dump("o5").add("frames 1").dump("open");
  s.add("back\nframes 1").dump("b1").add("frames 4").dump("b5").add("frames 1").dump("closed");
  s.run();

  auto c = [&](const std::string& n) { return entity(s[n], "controller"); };
  EXPECT_NEAR(num(c("o1")["up_mode2"]), kMn, 1e-9);
  EXPECT_EQ(s["o1"]["global"]["screen"], 1);
  EXPECT_FALSE(find(s["o4"], "shop_tab", 1)["visible"].get<bool>());  // hidden while opening
  EXPECT_NEAR(num(c("o5")["up_mode2"]), 1044.08, 0.01);
  EXPECT_NEAR(num(c("o5")["backx"]), 0.775, 1e-9);
  EXPECT_NEAR(num(c("o5")["up_mode"]), -283.5, 1e-9);
  EXPECT_EQ(c("o5")["to_shop"], 1);
  auto open = c("open");
  EXPECT_EQ(open["to_shop"], 0);
  EXPECT_EQ(open["up_mode2"], c("o5")["up_mode2"]);  // the timer ended it: no sixth step
  EXPECT_TRUE(find(s["open"], "shop_tab", 1)["visible"].get<bool>());
  for (const char* b : {"button_shop", "button_upgrades", "button_stats"}) {
    auto e = entity(s["open"], b);
    EXPECT_NEAR(num(e["ar1"]), 2048.0 * 23 / 24 - 0.97 * num(open["up_mode2"]), 1e-9) << b;
  }
  EXPECT_EQ(entity(s["open"], "button_shop")["moving"], 0);

  EXPECT_EQ(s["b1"]["global"]["screen"], 0);
  EXPECT_NEAR(num(c("b1")["up_mode2"]), 4 * kMn, 1e-6);  // the back key steps in its own frame
  EXPECT_NEAR(num(c("b5")["up_mode2"]), 0, 1e-9);
  EXPECT_NEAR(num(c("b5")["backx"]), 1, 1e-12);
  EXPECT_NEAR(num(c("b5")["up_mode"]), 0, 1e-9);
  EXPECT_EQ(c("closed")["to_main"], 0);
  EXPECT_EQ(sounds_named(s["closed"], "snd_button").size(), 2u);
  for (const char* b : {"button_shop", "button_upgrades", "button_stats"})
    EXPECT_NEAR(num(entity(s["closed"], b)["ar1"]), 2048.0 * 23 / 24, 1e-9) << b;
}

TEST(ShopScenario, OverlappingMovementsLeaveTheBarAndAllButtonsAtRest) {
  Scenario s;
  s.add("frames 5\ntap-on button_shop\ntap-on button_shop").dump("mid").add("frames 10");
  s.dump("rest");
  s.run();
  EXPECT_EQ(s["mid"]["global"]["screen"], 0);
  auto c = entity(s["rest"], "controller");
  EXPECT_NEAR(num(c["up_mode2"]), 0, 1e-9);
  EXPECT_NEAR(num(c["backx"]), 1, 1e-12);
  EXPECT_EQ(c["to_shop"], 0);
  EXPECT_EQ(c["to_main"], 0);
  EXPECT_EQ(entity(s["rest"], "button_shop")["moving"], 0);
  for (const char* b : {"button_shop", "button_upgrades", "button_stats"})
    EXPECT_NEAR(num(entity(s["rest"], b)["ar1"]), 2048.0 * 23 / 24, 1e-9) << b;
}

TEST(ShopScenario, ListScreensSwitchAtOnceAndRememberTheirOwnScrollPositions) {
  Scenario s("[obj_controller]\nore_count=1000\n");
  s.add(open_shop()).add("drag 700 1900 1500 40\nframes 10").dump("scrolled");
  s.add("tap-on button_upgrades\nframes 1").dump("upgrades");
  s.add("tap-on button_shop\nframes 1").dump("back_to_shop");
  // The back key leaves without remembering: the shop reopens where its button left it.
  s.add("drag 700 1900 1700 20\nframes 10\nback\nframes 10").add(open_shop()).dump("reopened");
  s.run();

  const double scrolled = num(entity(s["scrolled"], "shop")["y"]);
  EXPECT_LT(scrolled, kTopRest - 250);
  auto up = s["upgrades"];
  EXPECT_EQ(up["global"]["screen"], 2);
  EXPECT_EQ(entity(up, "controller")["to_shop"], 0);  // no movement between list screens
  EXPECT_EQ(entity(up, "button_shop")["slider_pos1"], scrolled);
  EXPECT_EQ(up["global"]["shop_items_number"], 0);
  EXPECT_EQ(entity(s["back_to_shop"], "shop")["y"].get<double>(), scrolled);
  EXPECT_EQ(s["back_to_shop"]["global"]["shop_items_number"], 50);
  EXPECT_NEAR(num(entity(s["reopened"], "shop")["y"]), scrolled, 1e-9);
}

TEST(ShopScenario, BadgesCountWhatCanBePaidAndAreDrawn) {
  Scenario s("[obj_controller]\nore_count=1000\n");
  s.add("frames 95").dump("first").add(open_shop()).add(buy(1));
  s.add("frames 60\ndraws " + s.file("draws.json").string()).dump("later");
  s.run();

  EXPECT_EQ(entity(s["first"], "button_shop")["enabled_count"], 3);  // items 1 to 3
  EXPECT_EQ(entity(s["first"], "button_upgrades")["enabled_count"], 0);
  auto later = s["later"];
  EXPECT_EQ(entity(later, "button_shop")["enabled_count"], 2);  // 990 ore: not Copper
  EXPECT_EQ(entity(later, "button_upgrades")["enabled_count"], 1);
  int badges = 0;
  std::vector<std::string> numbers;
  for (const auto& cmd : read_json(s.file("draws.json"))) {
    if (cmd["op"] == "sprite" && cmd["sprite"] == "sp_enabled_count" && cmd["frame"] == 1)
      ++badges;
    if (cmd["op"] == "text" && cmd["font"] == "font7") numbers.push_back(cmd["text"]);
  }
  EXPECT_EQ(badges, 2);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "1"}));
}

TEST(ShopScenario, RussianLabelsMakeNarrowerButtonsAndWiderGaps) {
  std::map<std::string, double> gap;
  for (std::string lang : {"en", "ru"}) {
    Scenario s;
    s.add("frames 1").dump("d");
    s.run(kDisplay + " --lang " + lang);
    auto d = s["d"];
    double widths = 0, centres[3];
    int i = 0;
    for (const char* b : {"button_shop", "button_upgrades", "button_stats"}) {
      auto e = entity(d, b);
      double w = 8 * (std::round(num(e["td"]) / 8) + 4);
      widths += w;
      centres[i++] = num(e["ar0"]);
    }
    gap[lang] = (1150 - widths) / 4;
    const double left = 432 + (1152 - 1150) / 2.0;
    auto w = [&](const char* b) { return 8 * (std::round(num(entity(d, b)["td"]) / 8) + 4); };
    EXPECT_NEAR(centres[0], left + gap[lang] + w("button_shop") / 2, 1e-9);
    EXPECT_NEAR(centres[2] + w("button_stats") / 2 + gap[lang], left + 1150, 1e-9);
    if (lang == "ru") EXPECT_EQ(entity(d, "button_shop")["ar2"], "Магазин");
  }
  EXPECT_GT(gap["ru"], gap["en"]);
}

TEST(ShopScenario, EveryScreenDrawsInBothLanguages) {
  for (std::string lang : {"en", "ru"}) {
    Scenario s("[obj_controller]\nore_count=100000\n");
    s.add("frames 5").add("screenshot " + s.file("main.png").string());
    s.add(open_shop()).add(buy(1)).add(buy(2));
    s.add("screenshot " + s.file("shop.png").string());
    s.add(open_upgrades() + "screenshot " + s.file("upgrades.png").string());
    s.add("tap-on upgrade_tab num=1\nframes 3\nscreenshot " + s.file("owned.png").string());
    s.add("frames 20\ntap-on button_stats\nframes 10\nscreenshot " + s.file("stats.png").string());
    s.run("--lang " + lang);
    for (const char* png : {"main.png", "shop.png", "upgrades.png", "owned.png", "stats.png"})
      EXPECT_GT(std::filesystem::file_size(s.file(png)), 10000u) << lang << " " << png;
    if (const char* keep = std::getenv("PEBBLERAGE_KEEP_SCREENS")) {
      for (const char* png : {"main.png", "shop.png", "upgrades.png", "owned.png", "stats.png"})
        std::filesystem::copy_file(s.file(png),
                                   std::filesystem::path(keep) / (lang + "_" + png),
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }
}

TEST(ShopScenario, PricesAndIncomesNearTheLargestDoubleSaturate) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // One pickaxe with two upgrades bought and the third offered, at amounts near the limit.
  Scenario s(
      "[obj_controller]\nore_count=1.79e308\n"
      "[shop_upgrade_bonus]\nshop_upgrade_bonus[1]=1e308\n"
      "[obj_shop_cost]\nshop_cost[1]=1.75e308\n"
      "[obj_shop]\nshop_upgrade[1,0]=1\nshop_upgrade[1,1]=2\nshop_upgrade[1,2]=2\n"
      "shop_upgrade[1,3]=1\n");
  s.add(open_shop()).dump("loaded").add(buy(1)).dump("bought");
  s.add(open_upgrades()).add(buy_upgrade(1, 3)).add("frames 10").dump("upgraded");
  s.add("restart\nframes 10").dump("restarted");
  s.run();

  // The doublings of the bought upgrades stop at the limit.
  EXPECT_EQ(entity(s["loaded"], "shop")["shop_upgrade_bonus"][1], kMax);
  auto bought = s["bought"];
  EXPECT_EQ(find(bought, "shop_tab", 1)["value"], 2);
  EXPECT_EQ(entity(bought, "shop")["shop_cost"][1], kMax);
  EXPECT_EQ(bought["global"]["ore_per_second"], kMax);
  EXPECT_EQ(find(bought, "shop_tab", 1)["totalcost_s"], "1 797 693 134*10");
  EXPECT_EQ(find(bought, "shop_tab", 1)["step"], 299);
  auto upgraded = s["upgraded"];
  EXPECT_EQ(entity(upgraded, "controller")["own_upgrades"], 1);
  for (const char* g : {"ore_count", "ore_per_second", "add_click", "ore_per_click"})
    EXPECT_TRUE(upgraded["global"][g].is_number()) << g;
  EXPECT_EQ(upgraded["global"]["ore_per_second"], kMax);
  EXPECT_EQ(entity(upgraded, "shop")["shop_cost"][1], kMax);

  // The file holds finite numbers only, and the next start reads them back.
  const std::string text = read_file(s.file("data") / "Save.sav");
  EXPECT_EQ(non_finite_lines(text), "");
  auto restarted = s["restarted"];
  EXPECT_EQ(restarted["global"]["ore_per_second"], kMax);
  EXPECT_EQ(entity(restarted, "shop")["shop_cost"][1], kMax);
  EXPECT_EQ(entity(restarted, "shop")["shop_upgrade_bonus"][1], kMax);
}

// A press at (700, Y), the moves given (each followed by one frame), a release.
std::string gesture(double y, const std::vector<double>& moves) {
  std::string s = "press 700 " + std::to_string(y) + "\nframes 1\n";
  for (double m : moves) s += "move 700 " + std::to_string(m) + "\nframes 1\n";
  return s + "release\nframes 1\n";
}

// Pulls the list resting at its top 100 units further down and lets it go.
const std::string kOverscroll = gesture(1200, {1302.5, 1302.5});

TEST(ShopScenario, ARowBuysOnlyOnAListAtRestFromPressToRelease) {
  // Row 1 stands at 1174 with the list at its top rest; 1000 ore pays it.
  const double row1 = kTopRest + 270;
  struct Case {
    const char* name;
    std::string gesture;
    int bought;
    bool near_bound;  // the press comes within a few units of the bound
  };
  const Case cases[] = {
      // The list's only movement comes in the frame before the release.
      {"one-frame flick", gesture(row1, {row1 - 30}), 0, false},
      // Up 37.5 and back 37.5, then held still for a frame.
      {"drag up and back", gesture(row1, {row1 - 40, row1, row1}), 0, false},
      {"tap while easing back", kOverscroll + "frames 2\n" + gesture(row1, {}), 0, false},
      // Eased back to 0.56 from the bound, then to 0.42: at rest, although it still eases.
      {"tap half a unit out", kOverscroll + "frames 17\n" + gesture(row1, {}), 0, true},
      {"tap within half a unit", kOverscroll + "frames 18\n" + gesture(row1, {}), 1, true},
      {"tap at rest", gesture(row1, {}), 1, false},
      // A drag of 2.5 pixels a frame or less never moves the list.
      {"jittery tap", gesture(row1, {row1 - 2, row1 - 4, row1 - 2}), 1, false},
  };
  for (const Case& c : cases) {
    Scenario s("[obj_controller]\nore_count=1000\n");
    s.add(open_shop()).add("frames 30");
    // The state the press meets: the dump is taken in the frame before it.
    const std::string& g = c.gesture;
    const size_t press = g.rfind("press ");
    s.add(g.substr(0, press)).dump("press").add(g.substr(press)).add("frames 2").dump("after");
    s.run();
    const double from_bound = num(entity(s["press"], "shop")["y"]) - kTopRest;
    EXPECT_EQ(entity(s["after"], "controller")["own_items"], c.bought)
        << c.name << ", " << from_bound << " from the bound at the press";
    if (c.near_bound) {
      EXPECT_GT(from_bound, 0.3) << c.name;
      EXPECT_LT(from_bound, 0.7) << c.name;
      EXPECT_EQ(from_bound < 0.5, c.bought == 1) << c.name;
    }
  }
}

TEST(ShopScenario, UpgradeRowsFollowTheSameRestRule) {
  Scenario s("[obj_controller]\nore_count=100000\n");
  s.add(open_shop()).add(buy(1)).add(buy(1));
  // A first visit starts 120 units past the top bound: ten frames later it still eases.
  s.add("tap-on button_upgrades\nframes 10\ntap-on upgrade_tab num=1 num2=1\nframes 20");
  s.dump("easing").add("frames 20");
  const double row1 = kTopRest + 270;
  s.add(gesture(row1, {row1 - 30}) + "frames 20").dump("flicked");
  s.add("frames 40").add(buy_upgrade(1, 1)).dump("rest");
  s.run();
  EXPECT_EQ(entity(s["easing"], "controller")["own_upgrades"], 0);
  EXPECT_EQ(entity(s["flicked"], "controller")["own_upgrades"], 0);
  EXPECT_EQ(entity(s["rest"], "controller")["own_upgrades"], 1);
}

TEST(ShopScenario, RowsAreDrawnWhereTheListStandsAndNeverAboveTheCutOff) {
  Scenario s;
  s.add(open_shop()).add("frames 30\ndrag 600 1900 1400 40\nframes 40");
  // A fast fling up, 600 pixels in one frame, watched frame by frame as it glides.
  s.add("press 600 1900\nframes 1\nmove 600 1300");
  constexpr int kFrames = 12;
  for (int f = 0; f < kFrames; ++f) {
    s.add("frames 1").dump("f" + std::to_string(f));
    s.add("draws " + s.file("f" + std::to_string(f) + ".draws").string());
    if (f == 0) s.add("release");
  }
  s.add("screenshot " + s.file("fling.png").string());
  s.run();

  const double half_row = 128, cut_off = 2048 / 2 - 190;
  for (int f = 0; f < kFrames; ++f) {
    const std::string name = "f" + std::to_string(f);
    const auto d = s[name];
    const double list_y = num(entity(d, "shop")["y"]);
    const double bar_bottom = 2048 - num(entity(d, "controller")["up_mode2"]);
    int rows = 0;
    bool bar_covers = false;
    for (const auto& cmd : read_json(s.file(name + ".draws"))) {
      // A draw record holds only its own kind's fields: value() reads a missing one safely.
      if (cmd.value("sprite", "") == "sp_main_plash" && cmd.value("frame", -1) != 2) {
        ++rows;
        bar_covers = false;
        const double y = num(cmd["y"]);
        // At the list's position as the frame left it, on a whole row position.
        const double p = (y - list_y) / 270;
        EXPECT_NEAR(p, std::round(p), 1e-9) << name;
        EXPECT_GT(y - half_row, cut_off) << name;
      }
      // The bar, drawn over the rows, is opaque down to its lower edge.
      if (cmd.value("op", "") == "rect" && num(cmd["alpha"]) == 1 && num(cmd["y1"]) <= cut_off &&
          num(cmd["y2"]) >= bar_bottom - 1e-9)
        bar_covers = true;
    }
    EXPECT_GE(rows, 4) << name;
    EXPECT_TRUE(bar_covers) << name;
  }
  if (const char* keep = std::getenv("PEBBLERAGE_KEEP_SCREENS"))
    std::filesystem::copy_file(s.file("fling.png"), std::filesystem::path(keep) / "fling.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// The main scene's scale as the bar's position alone gives it.
double movement_scale(const nlohmann::json& c) { return 1 - 0.045 * num(c["up_mode2"]) / kMn; }

TEST(ShopScenario, AListButtonPressedWhileTheBarClosesKeepsTheScenesScale) {
  Scenario s;
  // The close steps in the five frames after its press; the second tap-on presses in the second.
  s.add("frames 5").add(open_shop()).add("tap-on button_shop\nframes 1").dump("closing");
  s.add("tap-on button_upgrades").dump("reopened");
  s.add("frames 20").dump("open").add("tap-on button_upgrades\nframes 20").dump("rest");
  s.run();
  auto c = [&](const std::string& n) { return entity(s[n], "controller"); };
  EXPECT_EQ(c("closing")["to_main"], 1);
  // Pressed where it was drawn, while the bar moves.
  EXPECT_EQ(c("reopened")["to_shop"], 1);
  EXPECT_EQ(s["reopened"]["global"]["screen"], 2);
  // No jump: the scene keeps the scale of the bar's place, step by step.
  for (const char* n : {"closing", "reopened", "open"})
    EXPECT_NEAR(num(c(n)["backx"]), movement_scale(c(n)), 1e-9) << n;
  EXPECT_NEAR(num(c("open")["backx"]), 0.775, 1e-9);
  EXPECT_NEAR(num(c("rest")["backx"]), 1, 1e-12);
}

TEST(ShopScenario, ACombosEndWhileTheBarClosesLeavesTheSceneAtScaleOne) {
  Scenario s;
  // The ore is tapped on the shop screen; the combo, idle 15 frames later, ends in
  // the 16th, two steps into the closing movement pressed 13 frames after the tap.
  s.add("frames 5").add(open_shop()).add("tap-on ore\nframes 11\ntap-on button_shop").dump("c1");
  s.add("frames 1").dump("c2").add("frames 20").dump("rest");
  s.run();
  auto c = [&](const std::string& n) { return entity(s[n], "controller"); };
  EXPECT_EQ(c("c1")["closing_on"], 2);
  EXPECT_EQ(c("c2")["closing_on"], 0);
  EXPECT_EQ(c("c2")["to_main"], 1);
  EXPECT_NEAR(num(c("c2")["backx"]), movement_scale(c("c2")), 1e-9);
  EXPECT_NEAR(num(c("rest")["backx"]), 1, 1e-12);
  EXPECT_NEAR(num(c("rest")["up_mode"]), 0, 1e-9);
}

TEST(ShopScenario, TheMainSceneRestsAtScaleOneAfterAnySequenceOfMovementsAndCombos) {
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"back key, then a press as it closes",
       open_shop() + "back\nframes 2\ntap-on button_stats\nframes 10\nback\n"},
      {"presses overlapping every movement",
       "tap-on button_shop\nframes 2\ntap-on button_shop\ntap-on button_shop\ntap-on "
       "button_upgrades\nframes 1\nback\ntap-on button_stats\nframes 3\ntap-on button_stats\n"},
      {"a combo zooming through the close and ending at rest",
       open_shop() + "tap-on ore\ntap-on button_shop\ntap-on ore\ntap-on ore\nframes 3\ntap-on ore\n"},
      {"a combo zooming on the main screen, ending on the shop screen",
       "tap-on ore\ntap-on ore\nframes 10\ntap-on ore\nframes 3\ntap-on button_shop\nframes 40\n"
       "tap-on button_shop\n"},
      {"a combo ending as a reopening press interrupts the close",
       open_shop() + "tap-on ore\nframes 11\ntap-on button_shop\ntap-on button_shop\nframes 1\n"
       "tap-on button_shop\n"},
  };
  for (const Case& k : cases) {
    Scenario s;
    s.add("frames 5").add(k.script).add("frames 60").dump("rest");
    s.run();
    auto d = s["rest"];
    auto c = entity(d, "controller");
    ASSERT_EQ(d["global"]["screen"], 0) << k.name;
    EXPECT_EQ(c["to_shop"], 0) << k.name;
    EXPECT_EQ(c["to_main"], 0) << k.name;
    EXPECT_EQ(c["closing_on"], 0) << k.name;
    EXPECT_NEAR(num(c["up_mode2"]), 0, 1e-9) << k.name;
    EXPECT_NEAR(num(c["up_mode"]), 0, 1e-9) << k.name;
    EXPECT_NEAR(num(c["backx"]), 1, 1e-12) << k.name;
  }
}

}  // namespace
}  // namespace pr::test
