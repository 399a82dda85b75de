// Achievements driven through the headless runner: the group and item checks,
// the ready list in the save file across restarts, the cup's claim chain, the
// unlock popup's slide, reward and share posts, the back key, and the grid's
// rendering after a restart.
#include <limits>
#include <string>
#include <vector>

#include "scenario.h"

namespace pr::test {
namespace {

// The first entity of a kind whose field has the value.
nlohmann::json entity_where(const nlohmann::json& d, const std::string& kind,
                            const std::string& field, const nlohmann::json& value) {
  for (const auto& e : d["entities"])
    if (e["kind"] == kind && e[field] == value) return e;
  return nullptr;
}

nlohmann::json ready_list(const nlohmann::json& d) { return entity(d, "shop")["achiev_ready_list"]; }

// The entries' "number level-" heads, without the rewards.
std::vector<std::string> heads(const nlohmann::json& list) {
  std::vector<std::string> out;
  for (const auto& e : list) {
    std::string s = e;
    out.push_back(s.substr(0, s.find('-') + 1));
  }
  return out;
}

const std::string kOpenShop = "tap-on button_shop\nframes 30\n";
// From its release the cup presses for eight frames; the claim follows, the
// unlocker fills in a frame later, the popup appears the next and opens the one after.
const std::string kClaim = "tap-on achiev_cup\nframes 11\n";
// A popup at rest, ready for its buttons.
const std::string kSettle = "frames 20\n";
constexpr int kLocked = 30 + 30 * 256 + 30 * 65536;
constexpr int kUntinted = 16777215;

TEST(AchievScenario, EachGroupAwardsOneLevelPerCheckAtItsThresholds) {
  struct Case {
    std::string name, save, before, check;
    std::string counter, threshold;
    std::vector<std::string> first, second;
    double thresholds[2];
  };
  const Case cases[] = {
      {"wealth", "ore_count_all=1e9", "frames 88", "frames 1350", "achiv_ore_count_check_num",
       "achiv_ore_count_check", {"1 0-"}, {"1 0-", "2 0-"}, {1e6, 1e8}},
      {"industrialization", "ore_count_auto=1e7", "frames 88", "frames 1350",
       "achiv_ore_auto_check_num", "achiv_ore_auto_check", {"11 0-"}, {"11 0-", "12 0-"},
       {1e6, 1e9}},
      {"micromanagement", "ore_count_clicks=25000", "frames 10", "tap-on ore",
       "achiv_ore_clicks_check_num", "achiv_ore_clicks_check", {"21 0-"}, {"21 0-", "22 0-"},
       {5000, 20000}},
      // The combo check runs in every frame the combo is active: one level a frame.
      {"combo", "max_bonus=200", "frames 10\npress 1024 1024", "frames 1",
       "achiv_ore_bonus_check_num", "achiv_ore_bonus_check", {"31 0-"}, {"31 0-", "32 0-"},
       {30, 150}},
      {"infrastructure", "own_items=100\nore_count=1000", kOpenShop,
       "tap-on shop_tab num=1\nframes 2", "achiv_ore_infra_check_num", "achiv_ore_infra_check",
       {"41 0-"}, {"41 0-", "42 0-"}, {80, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s("[obj_controller]\n" + c.save + "\n");
    s.add(c.before).dump("before").add(c.check).dump("first").add(c.check).dump("second");
    s.run();
    EXPECT_TRUE(ready_list(s["before"]).empty());
    auto first = s["first"], second = s["second"];
    EXPECT_EQ(heads(ready_list(first)), c.first);
    EXPECT_EQ(heads(ready_list(second)), c.second);
    EXPECT_EQ(entity(first, "controller")[c.counter], 2);
    EXPECT_EQ(entity(first, "controller")[c.threshold], c.thresholds[0]);
    EXPECT_EQ(entity(second, "controller")[c.counter], 3);
    EXPECT_EQ(entity(second, "controller")[c.threshold], c.thresholds[1]);
    // Every entry is waiting in the file too, and the cup shows their number.
    EXPECT_EQ(entity(second, "achiev_cup")["ach_ready_num"], 2);
    EXPECT_EQ(entity(second, "achiev_cup")["visible"], true);
  }
}

TEST(AchievScenario, ItemLevelsAtTenTwentyFiftyAndAHundredUnitsWithAWholeLevelThreeReward) {
  // With 0.37 ore a second and one a tap the reward is 6.37 × 15 = 95.55. The fourth
  // item wants the copper tier.
  Scenario s(
      "[obj_controller]\nore=1\nore_count=1e7\nore_per_second=0.37\nachiv_ore_infra_check_num=8\n"
      "[obj_shop]\nshop_upgrade[1,0]=9\nshop_upgrade[2,0]=19\nshop_upgrade[3,0]=49\n"
      "shop_upgrade[4,0]=99\n");
  s.add(kOpenShop);
  for (int n : {2, 1, 3, 4}) s.add("tap-on shop_tab num=" + std::to_string(n) + "\nframes 3");
  s.dump("d");
  s.run();
  auto list = ready_list(s["d"]);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], "52 3-96");
  EXPECT_EQ(heads(list), (std::vector<std::string>{"52 3-", "51 2-", "53 4-", "54 5-"}));
  // The other levels keep their fraction.
  EXPECT_NE(list[1].get<std::string>().find('.'), std::string::npos);
}

TEST(AchievScenario, TheReadyListSurvivesRestartsWithGapsInItsKeysAndAWrongCount) {
  Scenario s("[obj_controller]\nore_count_clicks=999\n"
             "[achiev_ready_list]\n0=3\n2=\"1 0-90\"\n5=\"31 0-90\"\n");
  s.add("frames 10").dump("start").copy_save("start.sav");
  s.add(kClaim).add("frames 1").copy_save("claimed.sav");
  s.add("restart\nframes 10").dump("restarted");
  s.add("tap-on ore\nframes 1").copy_save("queued.sav").dump("queued");
  s.add(kClaim).dump("second");
  s.run();

  // The count is repaired from the keys, which keep their numbers.
  EXPECT_EQ(ready_list(s["start"]), nlohmann::json::array({"1 0-90", "31 0-90"}));
  EXPECT_EQ(saved_real(s.file("start.sav"), "achiev_ready_list", "0"), 2);
  EXPECT_EQ(entity(s["start"], "achiev_cup")["ach_ready_num"], 2);
  // The claim takes the lowest key, and its achievement is stored unlocked.
  const auto claimed = s.file("claimed.sav");
  EXPECT_EQ(saved_text(claimed, "achiev_ready_list", "2"), "<none>");
  EXPECT_EQ(saved_text(claimed, "achiev_ready_list", "5"), "31 0-90");
  EXPECT_EQ(saved_real(claimed, "achiev_ready_list", "0"), 1);
  EXPECT_EQ(saved_real(claimed, "achievs", "1"), 1);
  // After a restart the entry of key 5 still waits and cell 1 is unlocked.
  auto r = s["restarted"];
  EXPECT_EQ(ready_list(r), nlohmann::json::array({"31 0-90"}));
  EXPECT_EQ(entity(r, "controller")["achiev_unlocked"], 1);
  EXPECT_EQ(entity_where(r, "achiev_tab", "num", 1)["unlocked"], 1);
  // A new entry goes above every waiting key and overwrites none.
  const auto queued = s.file("queued.sav");
  EXPECT_EQ(saved_text(queued, "achiev_ready_list", "5"), "31 0-90");
  EXPECT_EQ(saved_text(queued, "achiev_ready_list", "6"), "21 0-90");
  EXPECT_EQ(saved_real(queued, "achiev_ready_list", "0"), 2);
  // They are claimed in the order they were queued.
  EXPECT_EQ(entity(s["second"], "achiev_popup_unlock")["num"], 31);
  EXPECT_EQ(ready_list(s["second"]), nlohmann::json::array({"21 0-90"}));
}

TEST(AchievScenario, ANewEntryBehindTheHighestKeyIsKeptAndTheOrderToo) {
  // The highest key, 234, is taken: the waiting entries move to keys 1, 2, ... in their order
  // and the 1 000th tap's entry follows them, so a claim or a restart loses none of them.
  struct Case {
    std::string keys;
    std::vector<std::string> waiting;
  };
  for (const Case& k : {Case{"234=\"31 0-90\"\n", {"31 0-90"}},
                        Case{"7=\"1 0-90\"\n234=\"31 0-90\"\n", {"1 0-90", "31 0-90"}}}) {
    Scenario s("[obj_controller]\nore_count_clicks=999\n[achiev_ready_list]\n" + k.keys);
    s.add("frames 10\ntap-on ore\nframes 1").copy_save("queued.sav");
    s.add("restart\nframes 10").dump("restarted");
    // Closing a popup claims the next entry.
    s.add(kClaim).add(kSettle).dump("claim0");
    for (size_t i = 1; i <= k.waiting.size(); ++i)
      s.add("tap-on closer\nframes 4").add(kSettle).dump("claim" + std::to_string(i));
    s.run();
    std::vector<std::string> all = k.waiting;
    all.push_back("21 0-90");
    const auto queued = s.file("queued.sav");
    for (size_t i = 0; i < all.size(); ++i)
      EXPECT_EQ(saved_text(queued, "achiev_ready_list", std::to_string(i + 1)), all[i]) << k.keys;
    EXPECT_EQ(saved_text(queued, "achiev_ready_list", "234"), "<none>") << k.keys;
    EXPECT_EQ(saved_real(queued, "achiev_ready_list", "0"), all.size()) << k.keys;
    EXPECT_EQ(ready_list(s["restarted"]), nlohmann::json(all)) << k.keys;
    for (size_t i = 0; i < all.size(); ++i) {
      auto popup = entity(s["claim" + std::to_string(i)], "achiev_popup_unlock");
      ASSERT_FALSE(popup.is_null()) << k.keys << i;
      EXPECT_EQ(popup["num"], std::stoi(all[i])) << k.keys << i;
    }
  }
}

TEST(AchievScenario, EntriesWaitingInASaveFromBeforeTheCupAreClaimedOneByOne) {
  // The section as the game wrote it before it had a cup: a click, an
  // infrastructure, an item and a wealth entry, the count written after the first
  // key, rewards with fractions.
  Scenario s("[obj_controller]\nachiv_ore_clicks_check_num=2\nachiv_ore_infra_check_num=2\n"
             "achiv_ore_count_check_num=2\n"
             "[achiev_ready_list]\n1=\"21 0-95.55\"\n0=4\n2=\"41 0-95.55\"\n"
             "3=\"51 2-95.55\"\n4=\"1 0-98.85\"\n");
  s.add("frames 10").dump("start").add(kClaim).add(kSettle).dump("first");
  for (int i = 0; i < 3; ++i)
    s.add("tap-on closer\nframes 4").add(kSettle).dump("popup" + std::to_string(i + 2));
  s.add("tap-on closer\nframes 4").add(kSettle).dump("done").copy_save("done.sav");
  s.run();

  EXPECT_EQ(ready_list(s["start"]),
            nlohmann::json::array({"21 0-95.55", "41 0-95.55", "51 2-95.55", "1 0-98.85"}));
  EXPECT_EQ(entity(s["start"], "achiev_cup")["ach_ready_num"], 4);
  const std::pair<std::string, std::string> shown[] = {
      {"first", "Micromanagement I"}, {"popup2", "Infrastructure I"},
      {"popup3", "Pickaxe I"}, {"popup4", "Wealth I"}};
  for (const auto& [dump, name] : shown) {
    auto p = s[dump];
    ASSERT_EQ(count_kind(p, "achiev_popup_unlock"), 1) << dump;
    auto popup = entity(p, "achiev_popup_unlock");
    EXPECT_EQ(popup["achiev_name"].get<std::string>() + popup["achiev_preff"].get<std::string>(),
              name);
  }
  auto done = s["done"];
  EXPECT_EQ(count_kind(done, "achiev_popup_unlock"), 0);
  EXPECT_EQ(done["global"]["popup_open"], 0);
  EXPECT_EQ(entity(done, "achiev_cup")["visible"], false);
  EXPECT_EQ(entity(done, "controller")["achiev_unlocked"], 4);
  for (const char* k : {"1", "21", "41", "51"})
    EXPECT_EQ(saved_real(s.file("done.sav"), "achievs", k), 1) << k;
  EXPECT_EQ(saved_real(s.file("done.sav"), "achiev_ready_list", "0"), 0);
}

TEST(AchievScenario, AQueueOfThreeIsShownInOrderAndTheCupHidesFromTheThirdClaim) {
  Scenario s("[achievs]\n52=1\n"
             "[achiev_ready_list]\n0=3\n1=\"9 0-90\"\n2=\"21 0-90\"\n3=\"52 3-90\"\n");
  s.add("frames 10").dump("start");
  // The chain frame by frame from the release of the tap on the cup.
  s.add("tap-on achiev_cup\nframes 7").dump("pressed");
  s.add("frames 1").dump("claimed").add("frames 2").dump("created");
  s.add("frames 1").dump("opened").add("frames 1").dump("marked").draws("marked_draws");
  s.add(kSettle).dump("first");
  s.add("tap-on closer\nframes 1").dump("closing");
  s.add("frames 3").dump("next_created").add("frames 1").dump("both");
  s.add(kSettle).dump("second");
  s.add("tap-on closer\nframes 4").add(kSettle).dump("third");
  s.add("tap-on closer\nframes 3").dump("last_closing").add(kSettle).dump("done");
  s.run();

  EXPECT_EQ(entity(s["start"], "controller")["achiev_unlocked"], 1);
  EXPECT_EQ(entity(s["pressed"], "achiev_cup")["xscale"], 1);
  EXPECT_EQ(count_kind(s["pressed"], "achiev_unlocker"), 0);
  EXPECT_EQ(entity(s["claimed"], "achiev_unlocker")["num"], 9);
  EXPECT_EQ(entity(s["claimed"], "achiev_cup")["ach_ready_num"], 2);
  auto created = entity(s["created"], "achiev_popup_unlock");
  EXPECT_EQ(created["num"], 9);
  EXPECT_EQ(created["achiev_name"], "Wealth IX");
  EXPECT_EQ(count_kind(s["created"], "achiev_unlocker"), 0);
  EXPECT_EQ(count_kind(s["created"], "closer"), 0);
  EXPECT_EQ(s["created"]["global"]["popup_open"], 1);
  EXPECT_EQ(count_kind(s["opened"], "closer"), 1);
  EXPECT_EQ(count_kind(s["opened"], "sharing_fb_achiev"), 1);
  EXPECT_EQ(count_kind(s["opened"], "sharing_tw_achiev"), 1);
  EXPECT_EQ(entity(s["opened"], "shop")["popup_list"], nlohmann::json::array({0}));
  EXPECT_EQ(entity_where(s["opened"], "achiev_tab", "num", 9)["unlocked"], 0);
  EXPECT_EQ(entity_where(s["marked"], "achiev_tab", "num", 9)["unlocked"], 1);
  EXPECT_EQ(entity(s["marked"], "controller")["achiev_unlocked"], 2);
  // The grid is rendered again with the claimed cell untinted (slot 9: column 2, row 1).
  bool cell_drawn = false;
  for (const auto& c : read_json(s.file("marked_draws.json")))
    if (c.value("target", "") == "achiev_surf" && c["sprite"] == "sp_achiev_wealth" &&
        c["frame"] == 8) {
      cell_drawn = true;
      EXPECT_EQ(c["x"], 85 + 170 * 2);
      EXPECT_EQ(c["y"], 85 + 170);
      EXPECT_EQ(c["color"], kUntinted);
    }
  EXPECT_TRUE(cell_drawn);

  // Closing claims the next entry one frame after the close button acts; for a
  // few frames both popups exist and the game stays blocked.
  EXPECT_EQ(entity(s["closing"], "achiev_popup_unlock")["fading"], 2);
  EXPECT_EQ(entity(s["next_created"], "achiev_unlocker"), nullptr);
  EXPECT_EQ(count_kind(s["next_created"], "achiev_popup_unlock"), 2);
  auto both = s["both"];
  EXPECT_EQ(count_kind(both, "achiev_popup_unlock"), 2);
  EXPECT_EQ(entity_where(both, "achiev_popup_unlock", "num", 21)["popup_num"], 1);
  EXPECT_EQ(entity_where(both, "achiev_popup_unlock", "num", 21)["depth"], -11);
  EXPECT_EQ(both["global"]["popup_open"], 1);
  EXPECT_EQ(count_kind(s["second"], "achiev_popup_unlock"), 1);
  EXPECT_EQ(entity(s["second"], "achiev_popup_unlock")["num"], 21);
  EXPECT_EQ(count_kind(s["second"], "closer"), 1);

  // The third is a further level of an item achievement: no new unlock.
  auto third = entity(s["third"], "achiev_popup_unlock");
  EXPECT_EQ(third["num"], 52);
  EXPECT_EQ(third["achiev_preff"], "II");
  EXPECT_EQ(third["achiev_postf"], "20 times");
  EXPECT_EQ(third["achiev_num"], 1);
  EXPECT_EQ(entity(s["third"], "controller")["achiev_unlocked"], 3);
  EXPECT_EQ(entity(s["third"], "achiev_cup")["visible"], false);
  auto cell = entity_where(s["third"], "achiev_tab", "num", 52);
  EXPECT_EQ(cell["ach_upgrade"], 3);
  EXPECT_EQ(cell["ach_num"], 1);

  // The last close opens nothing, and the game takes taps again once it has slid out.
  EXPECT_EQ(s["last_closing"]["global"]["popup_open"], 1);
  auto done = s["done"];
  EXPECT_EQ(count_kind(done, "achiev_popup_unlock"), 0);
  EXPECT_EQ(count_kind(done, "achiev_unlocker"), 0);
  EXPECT_EQ(count_kind(done, "closer"), 0);
  EXPECT_EQ(count_kind(done, "sharing_fb_achiev"), 0);
  EXPECT_EQ(done["global"]["popup_open"], 0);
  EXPECT_EQ(entity(done, "shop")["popup_list"], nlohmann::json::array());

  // The cup's press sounds high; each close clicks lower the more entries still wait.
  std::vector<double> clicks;
  for (const auto& snd : done["sounds"]) {
    if (snd["name"] == "snd_button") {
      EXPECT_GE(snd["pitch"].get<double>(), 1.3);
      EXPECT_LE(snd["pitch"].get<double>(), 1.5);
    }
    if (snd["name"] == "snd_click") clicks.push_back(snd["pitch"]);
  }
  EXPECT_EQ(sounds_named(done, "snd_button").size(), 1u);
  EXPECT_EQ(clicks, (std::vector<double>{1 - 2 / 100.0, 1 - 1 / 100.0, 1}));
}

TEST(AchievScenario, ThePopupSlidesUpToItsRestAndOutToTheLeftEverFaster) {
  Scenario s("[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n");
  // The popup is created 10 frames after the release and opens in the next.
  s.add("frames 10\ntap-on achiev_cup\nframes 10");
  for (int i = 0; i <= 12; ++i) s.add("frames 1").dump("in" + std::to_string(i));
  s.add(kSettle).dump("settled").add("tap-on closer").dump("out0");
  for (int i = 1; i < 4; ++i) s.add("frames 1").dump("out" + std::to_string(i));
  s.run();

  auto y = [&](int i) { return entity(s["in" + std::to_string(i)], "achiev_popup_unlock")["y"].get<double>(); };
  const double start = 2048 + 542, rest = 1024 - 458;
  const double fast = (start - (rest - 100)) / 9.5 + 40;
  EXPECT_EQ(entity(s["in0"], "achiev_popup_unlock")["x"], 432 + 576 - 561);
  EXPECT_EQ(y(0), start);
  // Eight fast frames carry it to near 100 above its rest, ...
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(y(i), start - fast * i, 1e-6) << i;
  // ... three frames close on the rest by a third of the distance each, and it stays.
  const double third = (start - fast * 8 - rest) / 3;
  for (int i = 9; i <= 11; ++i) EXPECT_NEAR(y(i), start - fast * 8 - third * (i - 8), 1e-6) << i;
  EXPECT_EQ(y(12), rest);
  EXPECT_EQ(entity(s["in12"], "achiev_popup_unlock")["yplus"], 0);
  EXPECT_EQ(entity(s["in12"], "achiev_popup_unlock")["plash_y"], rest);
  // The backdrop darkens by 0.05 a frame up to 0.75.
  auto alpha = [&](const std::string& n) {
    return entity(s[n], "achiev_popup_unlock")["alpha"].get<double>();
  };
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(alpha("in" + std::to_string(i + 1)) - alpha("in" + std::to_string(i)), 0.05, 1e-9);
  EXPECT_EQ(alpha("settled"), 0.75);
  EXPECT_EQ(entity(s["settled"], "achiev_popup_unlock")["fading"], 1);

  std::vector<double> xs;
  for (int i = 0; i < 4; ++i)
    xs.push_back(entity(s["out" + std::to_string(i)], "achiev_popup_unlock")["x"].get<double>());
  EXPECT_EQ(xs[0] - xs[1], 120);
  EXPECT_EQ(xs[1] - xs[2], 160);
  EXPECT_EQ(xs[2] - xs[3], 200);
}

TEST(AchievScenario, TheFirstShareIsWorthTwoThousandfoldAndEachPopupPaysOnce) {
  Scenario s("[achiev_ready_list]\n0=2\n1=\"1 0-90\"\n2=\"2 0-90\"\n");
  s.add("frames 10").add(kClaim).add(kSettle).dump("offer");
  // Facebook, then Twitter before the first press has ended: two posts, one payment.
  s.add("tap-on sharing_fb_achiev\ntap-on sharing_tw_achiev\nframes 20").dump("shared");
  s.copy_save("shared.sav");
  s.add("tap-on sharing_fb_achiev\nframes 20").dump("again");
  s.add("tap-on closer\nframes 12").add(kSettle).dump("next");
  s.run();

  auto offer = entity(s["offer"], "achiev_popup_unlock");
  // No items and one ore a tap: (0 + 6) × 15 × 2000.
  EXPECT_EQ(offer["sharing_money_r"], 180000);
  EXPECT_EQ(offer["sharing_money"], "  180 000");
  const double before = s["offer"]["global"]["ore_count"];

  auto shared = s["shared"];
  EXPECT_EQ(shared["global"]["ore_count"].get<double>() - before, 180000);
  // The lifetime counters do not count the reward.
  EXPECT_EQ(entity(shared, "controller")["ore_count_all"], entity(s["offer"], "controller")["ore_count_all"]);
  EXPECT_EQ(entity(shared, "controller")["first_share"], 1);
  EXPECT_EQ(saved_real(s.file("shared.sav"), "obj_controller", "first_share"), 1);
  EXPECT_EQ(entity(shared, "achiev_popup_unlock")["shared"], 1);
  EXPECT_EQ(entity(shared, "sharing_fb_achiev")["shared"], 1);
  EXPECT_EQ(entity(shared, "sharing_tw_achiev")["shared"], 1);
  ASSERT_EQ(shared["posts"].size(), 1u);
  auto post = shared["posts"][0];
  EXPECT_EQ(post["picture"], shared["global"]["PostPicture"]);
  EXPECT_EQ(post["link"], shared["global"]["PostLink"]);
  EXPECT_EQ(post["name"], "Pebblerage");
  EXPECT_EQ(post["caption"], "Pebblerage");
  EXPECT_EQ(post["description"], "I just played Pebblerage and get new achievement!");
  ASSERT_EQ(shared["urls"].size(), 1u);
  EXPECT_EQ(shared["urls"][0],
            "https://twitter.com/intent/tweet?original_referer=https%3A%2F%2Fpebblerage.example%2F"
            "&text=I%20just%20played%20Pebblerage%20and%20get%20new%20achievement%21");

  // A shared popup takes no further share.
  EXPECT_EQ(s["again"]["posts"].size(), 1u);
  EXPECT_EQ(s["again"]["global"]["ore_count"], shared["global"]["ore_count"]);
  // The next popup offers the plain amount.
  auto next = entity(s["next"], "achiev_popup_unlock");
  EXPECT_EQ(next["num"], 2);
  EXPECT_EQ(next["sharing_money_r"], 90);
  EXPECT_EQ(next["shared"], 0);
}

TEST(AchievScenario, TheOfferIsAtLeastOneUnitOfTheCurrentTier) {
  // Topaz counts in millions: 90 raw ore is raised to one displayed unit.
  Scenario s("[obj_controller]\nore=2\ncostmod=1000000\nfirst_share=1\n"
             "[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n");
  s.add("frames 10").add(kClaim).add(kSettle).dump("offer");
  s.add("tap-on sharing_tw_achiev\nframes 20").dump("paid");
  s.run();
  auto offer = entity(s["offer"], "achiev_popup_unlock");
  EXPECT_EQ(offer["sharing_money_r"], 1e6);
  EXPECT_EQ(offer["sharing_money"], "  1");
  EXPECT_EQ(s["paid"]["global"]["ore_count"].get<double>() -
                s["offer"]["global"]["ore_count"].get<double>(),
            1e6);
}

TEST(AchievScenario, AnOfferBeyondTheLargestAmountStopsThereAndSoDoesThePayment) {
  // 1e307 a second, fifteen-fold and then two-thousand-fold, is past every double.
  Scenario s("[obj_controller]\nore_per_second=1e307\nore_count=1e308\n"
             "[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n");
  s.add("frames 10").add(kClaim).add(kSettle).dump("offer");
  s.add("tap-on sharing_fb_achiev\nframes 20").dump("paid");
  s.run();
  const double most = std::numeric_limits<double>::max();
  auto offer = entity(s["offer"], "achiev_popup_unlock");
  EXPECT_EQ(offer["sharing_money_r"], most);
  EXPECT_FALSE(offer["sharing_money"].get<std::string>().empty());
  EXPECT_EQ(entity(s["paid"], "achiev_popup_unlock")["shared"], 1);
  EXPECT_EQ(s["paid"]["global"]["ore_count"], most);
}

TEST(AchievScenario, TheCupStandsBesideTheBoostButtonAndItsPopupKeepsTheGameBlocked) {
  // A bought Boost level 1 brings the boost button at start.
  const std::string save = "[obj_upgrade_tab_main]\n101=2\n"
                           "[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n";
  const double home = 432 + 1152 - 138;
  {
    Scenario s(save);
    s.add("frames 10").dump("beside");
    s.add("tap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 20").dump("boosting");
    s.run();
    EXPECT_EQ(entity(s["beside"], "achiev_cup")["x"], home - 168);
    EXPECT_EQ(entity(s["beside"], "achiev_cup")["y"], 350);
    ASSERT_EQ(s["boosting"]["global"]["boost_mode"], 1);
    EXPECT_EQ(entity(s["boosting"], "achiev_cup")["x"], home - 168 - 207);
  }
  // The boost button tapped while the cup presses: both popups open, and whichever
  // goes first leaves the game blocked until the other has gone too.
  struct Order {
    std::string name, first, gone, second;
  };
  const Order orders[] = {
      {"boost first", "tap 700 60", "boost_popup", "tap-on closer"},
      {"unlock first", "tap-on closer", "achiev_popup_unlock", "tap 700 60"},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    Scenario s(save);
    s.add("frames 10\ntap-on achiev_cup\ntap-on bonus_button\nframes 20").dump("both");
    s.add(o.first + "\nframes 20").dump("one_gone");
    s.add(o.second + "\nframes 20").dump("done");
    s.run();
    EXPECT_EQ(count_kind(s["both"], "boost_popup"), 1);
    EXPECT_EQ(count_kind(s["both"], "achiev_popup_unlock"), 1);
    EXPECT_EQ(count_kind(s["one_gone"], o.gone), 0);
    EXPECT_EQ(count_kind(s["one_gone"], "boost_popup") +
                  count_kind(s["one_gone"], "achiev_popup_unlock"),
              1);
    EXPECT_EQ(s["one_gone"]["global"]["popup_open"], 1);
    EXPECT_EQ(count_kind(s["done"], "boost_popup"), 0);
    EXPECT_EQ(count_kind(s["done"], "achiev_popup_unlock"), 0);
    EXPECT_EQ(s["done"]["global"]["popup_open"], 0);
  }
}

TEST(AchievScenario, TheBackKeyClosesThePopupsAndOnlyThenLeavesTheScreen) {
  Scenario s("[achiev_ready_list]\n0=2\n1=\"1 0-90\"\n2=\"2 0-90\"\n");
  s.add("frames 10\ntap-on button_stats\nframes 20").add(kClaim).add("frames 5");
  // The key arms every close button, which acts in the next frame.
  s.add("back\nframes 2").dump("closing").add("frames 3").dump("next");
  s.add(kSettle).add("back\nframes 2").dump("closing2").add(kSettle).dump("closed");
  s.add("back\nframes 1").dump("left");
  s.run();
  EXPECT_EQ(entity(s["closing"], "achiev_popup_unlock")["fading"], 2);
  EXPECT_EQ(s["closing"]["global"]["screen"], 3);
  EXPECT_EQ(entity_where(s["next"], "achiev_popup_unlock", "num", 2)["fading"], 0);
  EXPECT_EQ(s["closing2"]["global"]["screen"], 3);
  EXPECT_EQ(count_kind(s["closed"], "achiev_popup_unlock"), 0);
  EXPECT_EQ(s["closed"]["global"]["popup_open"], 0);
  EXPECT_EQ(s["closed"]["global"]["screen"], 3);
  EXPECT_EQ(s["left"]["global"]["screen"], 0);
}

TEST(AchievScenario, ARestartRendersTheGridWithTheRestoredStatesAndBadges) {
  Scenario s("[achievs]\n1=1\n52=3\n53=1\n");
  // The restore runs in frame 6 and the grid is first rendered two frames later.
  s.add("frames 7").draws("before").add("frames 1").draws("rendered").dump("d");
  s.run();
  auto d = s["d"];
  EXPECT_EQ(entity(d, "controller")["achiev_unlocked"], 3);
  EXPECT_EQ(entity(d, "controller")["achiev_surf"], "achiev_surf");
  EXPECT_EQ(entity(d, "controller")["achiev_surf2"], "achiev_surf2");
  auto cell = entity_where(d, "achiev_tab", "num", 52);
  EXPECT_EQ(cell["ach_upgrade"], 4);
  EXPECT_EQ(cell["ach_num"], 2);
  for (const auto& c : read_json(s.file("before.json"))) EXPECT_FALSE(c.contains("target"));

  // What each cell's place in its image shows: picture, badge and tint.
  struct Drawn {
    std::string image, sprite;
    int frame;
    double x, y;
    int color;
  };
  const Drawn expected[] = {
      {"achiev_surf", "sp_achiev_wealth", 0, 85, 85, kUntinted},         // 1, unlocked
      {"achiev_surf", "sp_achiev_wealth", 1, 255, 85, kLocked},          // 2, locked
      {"achiev_surf", "sp_item_2", 0, 935, 935, kUntinted},              // 52, slot 36
      {"achiev_surf", "sp_achiev_upgrade_nums", 2, 935, 935, kUntinted},  // its level IV badge
      {"achiev_surf1", "sp_item_3", 0, 85, 85, kUntinted},               // 53, slot 37
      {"achiev_surf1", "sp_achiev_upgrade_nums", 0, 85, 85, kUntinted},
      {"achiev_surf1", "sp_achiev_upgrade_nums", 0, 255, 85, kLocked},    // 54, locked
      {"achiev_surf2", "sp_item_50", 0, 935, 255, kLocked},              // 100, slot 84
  };
  auto draws = read_json(s.file("rendered.json"));
  for (const auto& e : expected) {
    bool found = false;
    for (const auto& c : draws)
      found |= c.value("target", "") == e.image && c["sprite"] == e.sprite &&
               c["frame"] == e.frame && c["x"] == e.x && c["y"] == e.y && c["color"] == e.color;
    EXPECT_TRUE(found) << e.image << " " << e.sprite << " " << e.x << "," << e.y;
  }
  // Single-level cells carry no badge: image 0 holds 34 of them and two item cells.
  int badges = 0;
  for (const auto& c : draws)
    badges += c.value("target", "") == "achiev_surf" && c["sprite"] == "sp_achiev_upgrade_nums";
  EXPECT_EQ(badges, 2);
}

TEST(AchievScenario, EditedStatesAndEntriesLoadInRangeOrAreDropped) {
  Scenario s("[achievs]\n1=7\n2=-3\n52=1e300\n53=2.7\n54=nan\n"
             "[achiev_ready_list]\n0=4\n1=\"abc\"\n2=\"10 0-90\"\n3=\"52 9-90\"\n4=\"21 0-90\"\n");
  // The restore runs in frame 6; marking unlocked then sets the list's state to 1.
  s.add("frames 6").dump("start").add("frames 4").add(kClaim).add("frames 3").dump("claimed");
  s.copy_save("claimed.sav");
  s.run();
  auto start = s["start"];
  auto states = entity(start, "shop")["save_achiev_list"];
  EXPECT_EQ(states[1], 1);
  EXPECT_EQ(states[2], 0);
  EXPECT_EQ(states[52], 4);
  EXPECT_EQ(states[53], 2);
  EXPECT_EQ(states[54], 0);
  EXPECT_EQ(entity(start, "controller")["achiev_unlocked"], 3);
  EXPECT_EQ(entity_where(start, "achiev_tab", "num", 52)["ach_num"], 3);
  EXPECT_EQ(entity_where(start, "achiev_tab", "num", 53)["ach_upgrade"], 3);
  // The three entries nothing answers to go one a frame, and the fourth opens.
  auto claimed = s["claimed"];
  EXPECT_EQ(entity(claimed, "achiev_popup_unlock")["num"], 21);
  EXPECT_EQ(ready_list(claimed), nlohmann::json::array());
  EXPECT_EQ(saved_real(s.file("claimed.sav"), "achiev_ready_list", "0"), 0);
}

TEST(AchievScenario, ClosingTheGameRightAfterAClaimOrAShareLosesNeither) {
  Scenario s("[achiev_ready_list]\n0=2\n1=\"1 0-90\"\n2=\"2 0-90\"\n");
  // The claim takes the entry out of the file in the eighth frame after the release.
  s.add("frames 10\ntap-on achiev_cup\nframes 8\nrestart\nframes 10").dump("after_claim");
  s.add("tap-on achiev_cup\nframes 11").add(kSettle);
  s.add("tap-on sharing_fb_achiev\nframes 8\nrestart\nframes 10").dump("after_share");
  s.run();
  auto claim = s["after_claim"];
  EXPECT_EQ(entity_where(claim, "achiev_tab", "num", 1)["unlocked"], 1);
  EXPECT_EQ(ready_list(claim), nlohmann::json::array({"2 0-90"}));
  // The post went out in the frame before the restart; its reward was paid on closing.
  auto share = s["after_share"];
  EXPECT_EQ(share["global"]["ore_count"], 180000);
  EXPECT_EQ(entity(share, "controller")["first_share"], 1);
  EXPECT_EQ(entity_where(share, "achiev_tab", "num", 2)["unlocked"], 1);
}

TEST(AchievScenario, ACupTapWhileAClaimIsOnItsWayOpensNoSecondPopup) {
  // The claim comes eight frames after the first release; its popup two frames later. A
  // second release in either of those two frames claims nothing: one popup, one entry gone.
  for (const char* gap : {"frames 6", "frames 7"}) {
    SCOPED_TRACE(gap);
    Scenario s("[achiev_ready_list]\n0=2\n1=\"1 0-90\"\n2=\"2 0-90\"\n");
    s.add("frames 10\ntap-on achiev_cup").add(gap).add("tap-on achiev_cup\nframes 40").dump("open");
    s.add("tap-on closer\nframes 4").add(kSettle).dump("next");
    s.run();
    auto open = s["open"];
    EXPECT_EQ(count_kind(open, "achiev_popup_unlock"), 1);
    EXPECT_EQ(count_kind(open, "achiev_unlocker"), 0);
    EXPECT_EQ(entity(open, "achiev_popup_unlock")["num"], 1);
    EXPECT_EQ(entity(open, "shop")["popup_list"], nlohmann::json::array({0}));
    EXPECT_EQ(ready_list(open), nlohmann::json::array({"2 0-90"}));
    // The entry left waiting comes with the close, as usual.
    auto next = s["next"];
    ASSERT_EQ(count_kind(next, "achiev_popup_unlock"), 1);
    EXPECT_EQ(entity(next, "achiev_popup_unlock")["num"], 2);
    EXPECT_EQ(ready_list(next), nlohmann::json::array());
  }
}

TEST(AchievScenario, AShareWhosePostWentOutIsPaidOnceThoughThePopupClosesBeforeThePayment) {
  // The post goes out eight frames after the share's release and the payment was due five
  // frames later; the popup closed right after the share has slid out by then.
  struct Case {
    std::string name, share, close;
  };
  const Case cases[] = {
      {"facebook, closer at once", "tap-on sharing_fb_achiev", "tap-on closer"},
      {"twitter, closer two frames on", "tap-on sharing_tw_achiev", "frames 2\ntap-on closer"},
      {"facebook, back key", "tap-on sharing_fb_achiev", "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s("[achiev_ready_list]\n0=1\n1=\"1 0-90\"\n");
    s.add("frames 10").add(kClaim).add(kSettle).dump("offer");
    s.add(c.share).add(c.close).add("frames 30").dump("after").copy_save("after.sav");
    s.run();
    const double before = s["offer"]["global"]["ore_count"];
    auto after = s["after"];
    EXPECT_EQ(count_kind(after, "achiev_popup_unlock"), 0);
    EXPECT_EQ(after["posts"].size() + after["urls"].size(), 1u);
    EXPECT_EQ(after["global"]["ore_count"].get<double>() - before, 180000);
    EXPECT_EQ(entity(after, "controller")["first_share"], 1);
    EXPECT_EQ(saved_real(s.file("after.sav"), "obj_controller", "first_share"), 1);
  }
}

TEST(AchievScenario, ThePressOnStatsThatOpensTheScreenOpensNoCellUnderIt) {
  // Scrolled down, the grid lies under the Stats button of the main screen: the press that
  // opens the screen is the button's, not a tap on the cell there (Wealth VI, Epic upgrade I).
  for (const char* scroll : {"drag 700 1500 1260 20", "drag 700 1500 600 6"}) {
    SCOPED_TRACE(scroll);
    Scenario s;
    s.add("frames 10\ntap-on button_stats\nframes 40").add(scroll).add("frames 60");
    s.add("tap-on button_stats\nframes 40").dump("main");
    s.add("tap-on button_stats\nframes 10").dump("opened");
    s.run();
    EXPECT_EQ(s["main"]["global"]["screen"], 0);
    EXPECT_LT(entity(s["main"], "shop")["y"].get<double>(), 800);
    auto opened = s["opened"];
    EXPECT_EQ(opened["global"]["screen"], 3);
    EXPECT_EQ(count_kind(opened, "achiev_popup_check"), 0);
    EXPECT_EQ(opened["global"]["popup_open"], 0);
  }
}

TEST(AchievScenario, ACellOpensForAPressAndReleaseInOneFrameAsForATapOverTwo) {
  // The list scrolled to its bound: cells (column 2, row 12) and (column 0, row 10).
  struct Case {
    std::string name, tap, shown;
  };
  const Case cases[] = {
      {"one frame, Splitter", "press 921 1717\nrelease\nframes 1", "Splitter I"},
      {"two frames, Splitter", "tap 921 1717", "Splitter I"},
      {"one frame, Explosives", "press 581 1377\nrelease\nframes 1", "Explosives I"},
      {"two frames, Explosives", "tap 581 1377", "Explosives I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.add("frames 10\ntap-on button_stats\nframes 40\ndrag 700 1500 600 6\nframes 60");
    s.dump("scrolled").add(c.tap).add("frames 5").dump("tapped");
    s.run();
    EXPECT_NEAR(entity(s["scrolled"], "shop")["y"].get<double>(), -1612, 1);
    auto popup = entity(s["tapped"], "achiev_popup_check");
    ASSERT_FALSE(popup.is_null());
    EXPECT_EQ(popup["achiev_name"].get<std::string>() + popup["achiev_preff"].get<std::string>(),
              c.shown);
  }
}

}  // namespace
}  // namespace pr::test
