#include "core/controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "achievements/achiev_cup.h"
#include "achievements/closer.h"
#include "achievements/ready_list.h"
#include "core/click_score.h"
#include "core/closing_bonus.h"
#include "core/globals.h"
#include "core/ore.h"
#include "core/sound_button.h"
#include "core/tap_hint.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/button_shop.h"
#include "shop/button_stats.h"
#include "shop/button_upgrades.h"
#include "shop/catalogue.h"
#include "shop/shop.h"
#include "social/sharing.h"
#include "upgrades/ad_identifiers.h"
#include "upgrades/bonus_button.h"
#include "upgrades/boost_popup.h"
#include "upgrades/chacker.h"
#include "upgrades/gnoome_1.h"
#include "upgrades/gnoome_2.h"
#include "upgrades/upgrade_tab_main.h"

namespace pr {

namespace {

constexpr const char* kSave = "Save.sav";
constexpr const char* kSec = "obj_controller";

// A key of "obj_controller": the field it holds and the key sets it belongs to.
struct SaveKey {
  // Each row sets exactly one of the three member pointers and leaves the other two null. get and
  // set test them in the order field, global_field, color_field, so a row with none set would
  // dereference a null pointer in the last branch.
  const char* key;
  double Controller::*field = nullptr;
  double Globals::*global_field = nullptr;
  Color Controller::*color_field = nullptr;
  // startup and reload choose the keys load_keys reads, full those full_save writes, and quick
  // those periodic_save and pause_save write.
  bool startup, reload, full, quick;
};

using C = Controller;
using G = Globals;

// A new saved value needs a row here and nothing else, unless it needs a range check in load_keys.
// The five quick rows are the running totals and are also in the full set. Rows with full and
// quick both false, such as ore or own_items, are read by load_keys but not written by the
// table-driven saves.
const SaveKey kKeys[] = {
    {"ore", &C::ore, nullptr, nullptr, true, true, false, false},
    {"ore_color", nullptr, nullptr, &C::ore_color, true, true, true, false},
    {"ore_picture", &C::ore_picture, nullptr, nullptr, true, true, true, false},
    {"sound", nullptr, &G::sound, nullptr, true, true, true, false},
    {"ore_count", nullptr, &G::ore_count, nullptr, true, true, true, true},
    {"ore_per_second", nullptr, &G::ore_per_second, nullptr, true, true, true, false},
    {"ore_per_click", nullptr, &G::ore_per_click, nullptr, true, true, true, false},
    {"costmod", nullptr, &G::costmod, nullptr, true, true, true, false},
    {"max_click_num", nullptr, &G::max_click_num, nullptr, true, false, false, false},
    {"first_share", &C::first_share, nullptr, nullptr, true, false, false, false},
    {"base_click", nullptr, &G::base_click, nullptr, true, false, true, false},
    {"add_click", nullptr, &G::add_click, nullptr, true, false, true, false},
    {"max_base_click", &C::max_base_click, nullptr, nullptr, true, false, true, false},
    {"lvl_base_click", &C::lvl_base_click, nullptr, nullptr, true, false, true, false},
    {"ore_count_all", &C::ore_count_all, nullptr, nullptr, true, true, true, true},
    {"ore_count_hand", &C::ore_count_hand, nullptr, nullptr, true, true, true, true},
    {"ore_count_auto", &C::ore_count_auto, nullptr, nullptr, true, true, true, true},
    {"ore_count_clicks", &C::ore_count_clicks, nullptr, nullptr, true, true, true, true},
    {"unic_items", &C::unic_items, nullptr, nullptr, true, false, false, false},
    {"own_items", &C::own_items, nullptr, nullptr, true, true, false, false},
    {"own_upgrades", &C::own_upgrades, nullptr, nullptr, true, true, false, false},
    {"own_global_upgrades", &C::own_global_upgrades, nullptr, nullptr, true, false, false, false},
    {"max_bonus", &C::max_bonus, nullptr, nullptr, true, true, true, false},
    {"achiv_ore_count_check_num", &C::achiv_ore_count_check_num, nullptr, nullptr, true, true, true, false},
    {"achiv_ore_auto_check_num", &C::achiv_ore_auto_check_num, nullptr, nullptr, true, false, true, false},
    {"achiv_ore_clicks_check_num", &C::achiv_ore_clicks_check_num, nullptr, nullptr, true, true, true, false},
    {"achiv_ore_bonus_check_num", &C::achiv_ore_bonus_check_num, nullptr, nullptr, true, true, true, false},
    {"achiv_ore_infra_check_num", &C::achiv_ore_infra_check_num, nullptr, nullptr, true, false, true, false},
    {"boost_mode_perc_num", &C::boost_mode_perc_num, nullptr, nullptr, true, true, true, false},
    {"boost_mode_perc", &C::boost_mode_perc, nullptr, nullptr, true, true, true, false},
    {"closing_taps", &C::closing_taps, nullptr, nullptr, true, false, true, false},
    {"closing_downspeed", &C::closing_downspeed, nullptr, nullptr, true, false, true, false},
};

double get(Controller& c, const SaveKey& k) {
  if (k.field) return c.*k.field;
  if (k.global_field) return global.*k.global_field;
  // A colour is handed out as a plain number so that it fits the same read_real and write_real
  // calls as the other keys.
  return c.*k.color_field;
}

// The counterpart of get. Numbers are stored unchecked and load_keys repairs ranges afterwards;
// only colours are limited here, to the 24 bits 0 to 0xFFFFFF.
void set(Controller& c, const SaveKey& k, double v) {
  if (k.field) c.*k.field = v;
  else if (k.global_field) global.*k.global_field = v;
  else c.*k.color_field = clamped_int(v, 0, 0xFFFFFF);
}

// lo must not exceed hi: the upper bound is applied last and would win.
double clampd(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// This list lacks 2, while kTapSoundsB holds all nine numbers. The entries are sound numbers
// counted from 1, not indices.
const int kTapSoundsA[] = {1, 3, 4, 5, 6, 7, 8, 9};
const int kTapSoundsB[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// The order matters: sound number n stands at index n - 1.
const SoundId kTapSound[] = {snd("snd_tap_1"), snd("snd_tap_2"), snd("snd_tap_3"),
                             snd("snd_tap_4"), snd("snd_tap_5"), snd("snd_tap_6"),
                             snd("snd_tap_7"), snd("snd_tap_8"), snd("snd_tap_9")};

// Index into a 1-based threshold table: the element at the index, or the
// unreachable last one once the index has reached the bound.
template <size_t N>
double threshold(const double (&table)[N], double index) {
  // For the eleven-element ore table, index 0 gives element 1 (1e4), index 3 gives 1e8, and 10 or
  // anything larger gives element 10 (1e45).
  return table[clamped_int(index, 1, static_cast<int>(N) - 1)];
}

}  // namespace

SoundId random_tap_sound(Random& random) {
  // Three draws, two of them without snd_tap_2, which therefore comes seldom.
  int list = random.index(3);
  // With even draws, sound 2 comes up with a chance of 1/3 × 1/9 = 1/27, and each other sound with
  // 2/3 × 1/8 + 1/27 = 13/108.
  int n = list < 2 ? random.choose(kTapSoundsA) : random.choose(kTapSoundsB);
  return kTapSound[n - 1];
}

// Rounds to the nearest level before the lookup: 2.4 becomes level 2 and gives 100, 9 is cut to
// level 5 and gives 500.
double boost_percent(const Controller& c, double level) {
  // A level outside the table (an edited save) gives the nearest level's percent.
  return c.boost_mode_lvl[clamped_int(std::round(level), 0, 5)];
}

void Controller::on_create() {
  World& w = world();
  Platform& p = w.platform;
  global = Globals{};
  // The main scene lies behind everything else.
  depth = 1000;

  // Social client; richer particle effects.
  if (p.social) p.social->init();
  best_graph = 1;

  // View: the full scene height, a width that follows the display's aspect.
  double aspect = static_cast<double>(p.display_height) / p.display_width;
  double vw = std::round(2048.0 / aspect);
  double s = (2048.0 - vw) / 2.0;
  w.view.width = vw;
  w.view.height = 2048;
  w.view.top = 0;
  w.view.left = std::round(s - s / 28.0);

  // The settings supplied with the build, and the advertisement clients. An identifier of
  // the wrong form is reported once; the networks are asked with it all the same.
  const BuildSettings& bs = p.settings;
  global.AppId = bs.AppId;
  global.ZoneId = bs.ZoneId;
  global.ZoneId2 = bs.ZoneId2;
  global.ZoneId3 = bs.ZoneId3;
  global.V4VCZoneId = bs.ZoneId3;
  global.InterstitialUnit = bs.InterstitialUnit;
  global.PostPicture = bs.PostPicture;
  global.PostLink = bs.PostLink;
  global.MakerPage = bs.MakerPage;
  global.TweetEndpoint = bs.TweetEndpoint;
  if (std::string bad = malformed_ad_identifiers(bs); !bad.empty() && p.log) p.log->line(bad);
  if (p.video_ads) p.video_ads->init(global.AppId, global.ZoneId, global.V4VCZoneId);
  if (p.interstitial_ads) {
    p.interstitial_ads->init(global.InterstitialUnit);
    p.interstitial_ads->load();
  }

  // A quick second tap is an ordinary tap: the input layer never turns it into another button.
  // Timer 4 is armed at every start; it has no work of its own.
  arm(4, 10);

  // Start values (the members' initialisers), language, view-derived values.
  global.language = choose_language(p.device_language);
  lightning_lenght = w.view.width / 16.0;
  mn = (w.view.height - 85 - (w.view.height / 2 - 200)) / mnmult * 1.1;
  arm(5, 60);
  arm(3, 90);

  // The saved state, and the sections a first start lacks.
  IniStore& ini = *p.ini;
  ini.open(kSave);
  if (ini.section_exists(kSec)) load_keys(true);
  seed_sections();
  ini.close();

  // The thresholds of the achievement checks follow the loaded indices.
  set_thresholds();

  // The texts in the chosen language.
  fill(global.language, boost_mode_lvl);

  // The long-lived entities.
  const double cx = 1024, cy = 1024;
  w.create<Shop>(cx, cy);
  w.create<Ore>(cx, cy);
  w.create<ButtonShop>(cx, cy);
  w.create<ButtonUpgrades>(cx, cy);
  w.create<ButtonStats>(cx, cy);
  w.create<ClosingBonus>(cx, cy);
  w.create<Gnoome1>(0, 0);
  w.create<Gnoome2>(0, 0);
  w.create<AchievCup>(cx, cy);
  // Made after everything above, so the entities of every earlier start keep their places.
  w.create<SoundButton>(0, 0);
  if (ore_count_clicks == 0) w.create<TapHint>(0, 0);
}

void Controller::load_keys(bool startup) {
  IniStore& ini = *world().platform.ini;
  for (const auto& k : kKeys) {
    if (!(startup ? k.startup : k.reload)) continue;
    if (ini.key_exists(kSec, k.key)) set(*this, k, ini.read_real(kSec, k.key, get(*this, k)));
  }
  if (!startup && ini.key_exists(kSec, "language"))
    global.language = ini.read_string(kSec, "language", global.language);

  // Values the game itself never stores are brought back into range, so that
  // nothing indexes outside a table, divides by zero or runs away.
  // The tier indexes the colour and divisor tables.
  ore = clampd(std::round(ore), 0, 8);
  // The divisor must be one of the tiers' own, else amounts shown and paid diverge.
  if (!is_tier_divisor(global.costmod)) global.costmod = tier_divisor(clamped_int(ore, 0, 8));
  ore_picture = clampd(std::round(ore_picture), 0, 1);
  global.sound = global.sound != 0 ? 1 : 0;
  // One to ten touch points are examined for taps.
  global.max_click_num = clampd(std::round(global.max_click_num), 1, 10);
  // Achievement indices count from 1; beyond the bound they select the unreachable element.
  for (double* idx : {&achiv_ore_count_check_num, &achiv_ore_auto_check_num,
                      &achiv_ore_clicks_check_num, &achiv_ore_infra_check_num,
                      &achiv_ore_bonus_check_num})
    *idx = std::max(1.0, std::floor(*idx));
  // The boost level indexes the boost table: below 0 loads as 0. At start-up 6 or
  // more loads as 5; the reload at the end keeps it, and every use goes through
  // boost_percent, which never leaves the table.
  boost_mode_perc_num = std::max(0.0, std::round(boost_mode_perc_num));
  if (startup && boost_mode_perc_num >= 6) boost_mode_perc_num = 5;
  // The percent applied stays within what a boost level can give. A boost never outlives
  // the game that ran it, so a start has none in force, whatever a save during a boost kept;
  // the countdown sets it again at the next boost.
  boost_mode_perc = startup ? 0 : clampd(boost_mode_perc, 0, boost_mode_lvl[5]);
  // Taps per combo percent is a divisor and halves at most four times from 20.
  closing_taps = clampd(closing_taps, 20.0 / 16, 20);
  // The combo must keep decaying: from 1 percent a frame, divided at most four times by 1.5.
  closing_downspeed = clampd(closing_downspeed, 1 / std::pow(1.5, 4), 1);
}

// Fills in starting data for the shop and the upgrades without touching what is already there, so
// it can run at each start. It works on the file that on_create has open.
void Controller::seed_sections() {
  IniStore& ini = *world().platform.ini;
  // The test is made on the whole section: one that exists is left as it is, even if some of its
  // keys are missing.
  if (!ini.section_exists("shop_upgrade_bonus"))
    for (int n = 1; n <= kItems; ++n)
      ini.write_real("shop_upgrade_bonus", "shop_upgrade_bonus[" + std::to_string(n) + "]",
                     kCatalogue[n].income);
  if (!ini.section_exists("obj_shop_cost"))
    for (int n = 1; n <= kItems; ++n)
      ini.write_real("obj_shop_cost", "shop_cost[" + std::to_string(n) + "]", kCatalogue[n].price);
  if (!ini.section_exists("obj_shop")) {
    // Items 1 to kItems - 1 get five zeroed slots each, 0 to 4. The loop stops short of the last
    // number, and the key for item 50 is written separately below with slot 0 alone.
    for (int n = 1; n < kItems; ++n)
      for (int k = 0; k <= 4; ++k)
        ini.write_real("obj_shop",
                       "shop_upgrade[" + std::to_string(n) + "," + std::to_string(k) + "]", 0);
    ini.write_real("obj_shop", "shop_upgrade[50,0]", 0);
  }
  // These keys are tested one at a time, unlike the sections above. A save that holds 101 to 110
  // keeps those values and gains 111 to 117 as 0.
  for (int n = 101; n <= 117; ++n)
    if (!ini.key_exists("obj_upgrade_tab_main", std::to_string(n)))
      ini.write_real("obj_upgrade_tab_main", std::to_string(n), 0);
}

// Turns the five loaded indices into the values the checks compare with, so it has to follow
// load_keys. During play the checks move their own threshold on when they advance an index.
void Controller::set_thresholds() {
  achiv_ore_count_check = threshold(achiv_ore_count, achiv_ore_count_check_num);
  achiv_ore_clicks_check = threshold(achiv_ore_clicks, achiv_ore_clicks_check_num);
  achiv_ore_bonus_check = threshold(achiv_ore_bonus, achiv_ore_bonus_check_num);
  achiv_ore_infra_check = threshold(achiv_ore_infra, achiv_ore_infra_check_num);
  achiv_ore_auto_check = threshold(achiv_ore_auto, achiv_ore_auto_check_num);
}

// The shop is the first entity the controller creates, so it is there for every caller.
std::vector<std::string>& Controller::ready_list() { return world().first<Shop>()->achiev_ready_list; }

ParticleSystem& Controller::particles() { return *world().first<Shop>()->particle_ore; }

// Uses the income at the moment of the call. With 10 ore a second, 5 a click and the initial
// bonuses 6 and 15, the reward is (10 + 5 × 6) × 15 = 600.
double Controller::achievement_reward() const {
  return sat_mul(sat_add(global.ore_per_second, sat_mul(global.ore_per_click, ach_bonus1)),
                 ach_bonus2);
}

// This is timer 4 of the shop, not the controller's own timer 4. Without a shop the call does
// nothing.
void Controller::arm_chime(int frames) {
  if (Shop* shop = world().first<Shop>()) shop->arm(4, frames);
}

void Controller::on_begin_frame() {
  double fps = world().platform.fps;
  global.compens = fps < 30 ? 0.033 * fps : 1;
}

void Controller::on_frame() {
  // Passive income, held only while a popup is open during a boost.
  if (!(global.popup_open == 1 && global.boost_mode == 1)) {
    // The share of one frame, at 30 frames a second, plus the boost percent. With 300 ore a
    // second, a boost of 50 and compens at 1, a frame yields 10 + 5 = 15.
    ore_sec = sat_mul(sat_add(global.ore_per_second / 30,
                              global.ore_per_second / 30 / 100 * boost_mode_perc),
                      global.compens);
    // The same amount goes to the balance, to the passive total and to the overall total. Taps add
    // to the overall total too, but count under ore_count_hand instead of ore_count_auto.
    global.ore_count = sat_add(global.ore_count, ore_sec);
    ore_count_auto = sat_add(ore_count_auto, ore_sec);
    ore_count_all = sat_add(ore_count_all, ore_sec);
  }
  // Taps on the ore, then the combo and the press animation they start.
  taps_on_ore();
  // Has to follow the taps: they raise closing_pers without a limit, and combo_update caps it in
  // the same frame.
  combo_update();
  press_animation();

  // Light flicker.
  light_alpha += light_changing;
  // At either limit the flicker timer is brought forward, and its handler then picks a step that
  // leads back into the range.
  if (light_alpha >= 1 || light_alpha <= 0.4) arm(5, 1);

  // Transition steps.
  if (to_shop == 1) {
    // backx and up_mode2 must change together, by mn1 and mn for each step, because movement_scale
    // works out the scale from up_mode2 alone. After two steps it gives 1 - 2 × 0.045 = 0.91.
    backx -= mn1;
    up_mode -= mn2;
    up_mode2 += mn;
  }
  if (to_main == 1) {
    // The exact reverse of the step towards the shop. Equal numbers of steps bring the three
    // values back, and with both flags set the two movements cancel out.
    backx += mn1;
    up_mode += mn2;
    up_mode2 -= mn;
  }

  // Boost countdown, held while a popup is open.
  if (global.boost_mode == 1 && global.popup_open == 0) {
    boost_time -= global.compens;
    // Looked up again each frame, so a change of the boost level during a boost takes effect with
    // the next frame's income.
    boost_mode_perc = boost_percent(*this, boost_mode_perc_num);
    if (boost_time <= 0) end_boost();
  }

  // Pause save.
  if (world().input.paused) pause_save();
}

void Controller::end_boost() {
  World& w = world();
  global.boost_mode = 0;
  // Income and taps both add this percent without looking at boost_mode, so clearing the mode
  // alone would leave the boost in the amounts.
  boost_mode_perc = 0;
  // The gnomes go back to idling; the swing already armed lands once more, silently.
  if (Gnoome1* g = w.first<Gnoome1>()) {
    g->image_speed = 1;
    g->image_index = 20;
    g->arm(2, 29);
  }
  if (Gnoome2* g = w.first<Gnoome2>()) {
    g->image_speed = 1;
    g->image_index = 0;
    g->arm(2, 49);
  }
  if (Shop* shop = w.first<Shop>()) shop->arm(2, 5);
  // The button recovers for two minutes.
  if (BonusButton* b = w.first<BonusButton>()) {
    // The initial boost_restoration of 3600 frames is 120 seconds at 30 frames a second.
    b->arm(1, boost_restoration);
    b->alpha = 0.3;
    b->ads_ready = 0;
  }
}

void Controller::taps_on_ore() {
  World& w = world();
  Ore* ore_entity = w.first<Ore>();
  if (!ore_entity) return;
  // The ore's box grows with the combo's zoom over the boost button and the cup: a press on
  // either of them, while shown, is theirs and mines nothing.
  const BonusButton* boost = w.first<BonusButton>();
  const AchievCup* cup = w.first<AchievCup>();
  auto on_button = [&](double px, double py) {
    return (boost && boost->visible && boost->area_contains(px, py)) ||
           (cup && cup->visible && cup->area_contains(px, py));
  };
  int points = static_cast<int>(std::clamp(global.max_click_num, 1.0, 10.0));
  for (int i = 0; i < points; ++i) {
    const TouchPoint& t = w.input.touch[i];
    if (!t.pressed || !ore_entity->area_contains(t.x, t.y) || global.popup_open != 0 ||
        global.screen == 3 || on_button(t.x, t.y))
      continue;
    if (ore_press != 1 && ore_press != 2) ore_press = 1;
    ore_count_clicks += 1;

    double pre = sat_add(global.ore_per_click, global.ore_per_click / 100 * boost_mode_perc);
    double result = sat_add(pre, pre / 100 * closing_pers);
    ore_count_all = sat_add(ore_count_all, result);
    ore_count_hand = sat_add(ore_count_hand, result);
    double shown = result / global.costmod;
    if (shown <= 0.1) shown = 0.1;
    global.ore_count = sat_add(global.ore_count, sat_mul(shown, global.costmod));

    closing_on = 1;
    closing_cooldown = closing_cooldown_max;
    closing_pers += 1 / (closing_taps - closing_pers_mod);

    auto* score = w.create<ClickScore>(t.x, t.y);
    score->amount = shown;

    if (ore_count_clicks >= achiv_ore_clicks_check && achiv_ore_clicks_check_num < 6) {
      IniStore& ini = *w.platform.ini;
      ini.open(kSave);
      queue_ready_entry(ini, ready_list(),
                        ready_entry(static_cast<int>(achiv_ore_clicks_check_num) + 20, 0,
                                    achievement_reward()));
      achiv_ore_clicks_check_num += 1;
      if (achiv_ore_clicks_check_num < 6)
        achiv_ore_clicks_check = achiv_ore_clicks[static_cast<int>(achiv_ore_clicks_check_num)];
      ini.write_real(kSec, "achiv_ore_clicks_check_num", achiv_ore_clicks_check_num);
      ini.close();
      arm_chime(5);
    }

    if (global.sound == 1) w.platform.sound->play(random_tap_sound(w.random), 1, false);
  }
}

// closing_on is 0 without a combo, 1 while it is held and 2 while it decays. Only a tap leads back
// to 1.
void Controller::combo_update() {
  if (closing_on == 1) {
    if (closing_pers >= closing_pers_max) closing_pers = closing_pers_max;
    // Follows the cap, so the record takes in the limited value.
    if (closing_pers > max_bonus) max_bonus = closing_pers;
    // A tap sets 15 and this line takes off the first frame in the same pass. The hold runs out on
    // the fifteenth pass, and the decay begins on the one after.
    closing_cooldown -= 1;
    if (closing_cooldown <= 0) closing_on = 2;
    // The slow zoom of a running combo, on the main screen only. up_mode3 serves as its limit: 375
    // is passed after 2113 frames, by which time backx has grown by about 1.06.
    if (global.screen == 0 && up_mode3 < 375) {
      up_mode3 += 0.1775;
      backx += 0.0005;
    }
    // Indices 1 to 6 become entries 31 to 36. The test uses the lifetime record, so a record
    // beyond several thresholds advances one index a frame while the combo is held.
    if (max_bonus >= achiv_ore_bonus_check && achiv_ore_bonus_check_num < 7) {
      IniStore& ini = *world().platform.ini;
      ini.open(kSave);
      queue_ready_entry(ini, ready_list(),
                        ready_entry(static_cast<int>(achiv_ore_bonus_check_num) + 30, 0,
                                    achievement_reward()));
      achiv_ore_bonus_check_num += 1;
      if (achiv_ore_bonus_check_num < 7)
        achiv_ore_bonus_check = achiv_ore_bonus[static_cast<int>(achiv_ore_bonus_check_num)];
      ini.write_real(kSec, "achiv_ore_bonus_check_num", achiv_ore_bonus_check_num);
      ini.close();
      arm_chime(5);
    }
  } else if (closing_on == 2 && global.popup_open == 0) {
    if (global.screen == 0) {
      // The zoom unwinds sixty times as fast as it builds: 0.03 against 0.0005, and 10.65 against
      // 0.1775. The last step may overshoot, which the reset at the end of the combo settles.
      if (backx > 1) backx -= 0.03;
      if (up_mode3 > 0) up_mode3 -= 10.65;
    }
    closing_pers -= closing_downspeed;
    if (closing_pers <= 0) {
      closing_pers = 0;
      closing_on = 0;
      if (global.screen == 0) {
        // During a closing movement its remaining steps bring the scene to 1.
        backx = movement_scale();
        up_mode3 = 0;
      }
    }
  }
}

// ore_press is 0 at rest, 1 while shrinking, 2 while held and 3 while growing back. Release is
// read from the first touch point alone, whichever finger started the press.
void Controller::press_animation() {
  if (world().input.touch[0].released && ore_press != 0) ore_press = 3;
  if (ore_press == 1) {
    if (ore_press_sieze > 0.95) ore_press_sieze -= 0.025;
    // The light decides when the press is complete: it goes from 1 to 0.85 to 0.70, and the third
    // frame switches to state 2.
    if (ore_light_sieze > 0.75) ore_light_sieze -= 0.15;
    else ore_press = 2;
  } else if (ore_press == 3) {
    if (ore_press_sieze < 1) ore_press_sieze += 0.025;
    if (ore_light_sieze < 1) {
      ore_light_sieze += 0.15;
    } else if (ore_press_sieze >= 1) {
      // Both sizes have to be back before the state ends. Setting them to exactly 1 removes the
      // overshoot and rounding of the steps, which would otherwise build up over many taps.
      ore_press_sieze = 1;
      ore_light_sieze = 1;
      ore_press = 0;
    }
  }
}

void Controller::on_timer(int n) {
  World& w = world();
  switch (n) {
    // A movement's end lets the bar rest only when no other movement still runs,
    // so overlapping movements never leave the buttons behind the bar.
    case 0:
      to_shop = 0;
      if (ButtonShop* b = w.first<ButtonShop>(); b && to_main == 0) b->moving = 0;
      break;
    case 1:
      to_main = 0;
      if (ButtonShop* b = w.first<ButtonShop>(); b && to_shop == 0) b->moving = 0;
      break;
    case 2:
      boost_start();
      break;
    case 3:
      periodic_save();
      break;
    case 4:
      w.create<Chacker>(1024, 1024);
      break;
    case 5: {
      w.random.reseed();
      // The new step is at most 0.02 a frame. At a limit its sign is fixed to lead back inside; in
      // between it may go either way.
      if (light_alpha >= 1) light_changing = 4 * w.random.uniform(-0.005, -0.0001);
      else if (light_alpha <= 0.4) light_changing = 4 * w.random.uniform(0.0001, 0.005);
      else light_changing = 4 * w.random.uniform(-0.005, 0.005);
      // Keeps the flicker going: the handler arms itself again after 10 to 30 frames.
      arm(5, w.random.uniform(10, 30));
      break;
    }
    case 6:
      full_save();
      break;
    default:
      break;
  }
}

void Controller::periodic_save() {
  IniStore& ini = *world().platform.ini;
  ini.open(kSave);
  for (const auto& k : kKeys)
    if (k.quick) ini.write_real(kSec, k.key, get(*this, k));

  // The totals for overall and passive ore are compared only here, not each frame, so an
  // achievement may be noticed up to one save interval late. A total of 5e6 at index 1 queues
  // entry 1 now and entry 2 on the next run.
  if (achiv_ore_count_check_num < 10 && ore_count_all >= achiv_ore_count_check) {
    queue_ready_entry(ini, ready_list(),
                      ready_entry(static_cast<int>(achiv_ore_count_check_num), 0,
                                  achievement_reward()));
    achiv_ore_count_check_num += 1;
    if (achiv_ore_count_check_num < 10)
      achiv_ore_count_check = achiv_ore_count[static_cast<int>(achiv_ore_count_check_num)];
    ini.write_real(kSec, "achiv_ore_count_check_num", achiv_ore_count_check_num);
    arm_chime(5);
  }
  // Indices 1 to 7 become entries 11 to 17, which keeps them apart from the overall ore entries 1
  // to 9.
  if (achiv_ore_auto_check_num < 8 && ore_count_auto >= achiv_ore_auto_check) {
    queue_ready_entry(ini, ready_list(),
                      ready_entry(static_cast<int>(achiv_ore_auto_check_num) + 10, 0,
                                  achievement_reward()));
    achiv_ore_auto_check_num += 1;
    if (achiv_ore_auto_check_num < 8)
      achiv_ore_auto_check = achiv_ore_auto[static_cast<int>(achiv_ore_auto_check_num)];
    ini.write_real(kSec, "achiv_ore_auto_check_num", achiv_ore_auto_check_num);
    arm_chime(5);
  }
  ini.close();
  // 1350 frames are 45 seconds at 30 frames a second. Without this line the saves and both checks
  // above would stop after one run.
  arm(3, 1350);
}

void Controller::boost_start() {
  World& w = world();
  // Seconds into frames: 120 × 30 = 3600. The percent itself is not set here; on_frame looks it up
  // while boost_mode is 1.
  boost_time = boost_time_max * 30;
  global.boost_mode = 1;
  if (BonusButton* b = w.first<BonusButton>()) b->ads_ready = 0;
  if (Gnoome1* g = w.first<Gnoome1>()) g->arm(0, 1);
  if (Gnoome2* g = w.first<Gnoome2>()) g->arm(0, 1);
  if (Shop* shop = w.first<Shop>()) shop->arm(2, 10);
  Sound& sound = *world().platform.sound;
  // play counts boosts from 0 to 3 and wraps, so the music is due on one boost in four, starting
  // with the first. Boosts with the sound off are counted as well. The test for a playing voice
  // prevents a second copy on top of the first.
  if (global.sound == 1 && play == 0 && !sound.is_playing(snd("snd_ost"))) {
    int voice = sound.play(snd("snd_ost"), 1, false);
    sound.set_gain(voice, 0.75);
  }
  play += 1;
  if (play >= 4) play = 0;
}

namespace {
// While a popup's close button or the boost's popup exists the back key is theirs: it closes
// the popup only.
bool popup_takes_back(const World& w) { return w.exists<Closer>() || w.exists<BoostPopup>(); }
}  // namespace

bool Controller::back_goes_nowhere() const {
  return global.screen == 0 && !popup_takes_back(world());
}

void Controller::on_back_key() {
  // On the main screen there is nowhere to go back to.
  World& w = world();
  if (global.screen == 0 || popup_takes_back(w)) return;
  close_sharing(w);
  to_main = 1;
  // Armed before this frame's step, so one frame less gives the same five steps.
  arm(1, mnmult - 1);
  global.screen = 0;
  if (ButtonShop* b = w.first<ButtonShop>()) b->moving = 1;
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_button"), 1, false);
    sound.set_pitch(voice, w.random.uniform(0.9, 1.1));
  }
}

// Writes just the running totals. Unlike periodic_save it checks no achievements and arms no
// timer, so it can be called at any moment, and on_frame does so on each paused frame.
void Controller::pause_save() {
  IniStore& ini = *world().platform.ini;
  ini.open(kSave);
  for (const auto& k : kKeys)
    if (k.quick) ini.write_real(kSec, k.key, get(*this, k));
  ini.close();
}

void Controller::full_save() {
  IniStore& ini = *world().platform.ini;
  ini.open(kSave);
  for (const auto& k : kKeys) {
    if (!k.full) continue;
    ini.write_real(kSec, k.key, get(*this, k));
  }
  ini.write_string(kSec, "language", global.language);
  save_bought_global_upgrades(world(), ini);
  ini.close();
}

void Controller::toggle_sound() {
  global.sound = global.sound == 1 ? 0 : 1;
  // Silences music already playing too; switching the sound back on does not resume it.
  if (global.sound == 0) world().platform.sound->stop_all();
  IniStore& ini = *world().platform.ini;
  ini.open(kSave);
  ini.write_real(kSec, "sound", global.sound);
  ini.close();
}

void Controller::save_all() {
  pause_save();
  full_save();
}

// Replaces the live values of the reload keys with those in the file. Progress in them that has
// not been saved before this call is lost, so save_all has to come first where it should be kept.
// Without a file the live values stay.
void Controller::on_scene_end() {
  IniStore& ini = *world().platform.ini;
  if (!ini.file_exists(kSave)) return;
  ini.open(kSave);
  if (ini.section_exists(kSec)) load_keys(false);
  ini.close();
}

void Controller::on_game_end() { on_scene_end(); }

void Controller::on_draw() {
  Canvas& c = world().canvas;
  // The scene moves by twice up_mode: a step of 56.7 shifts it by 113.4. The five layers share
  // this centre and are drawn from back to front, with the stone cover over the ore.
  const double ax = 1024, ay = 1024 + 2 * up_mode;
  c.sprite(spr("sp_main_back1"), 0, ax, ay, backx, backx);
  // The flickering layer. Its last argument follows light_alpha: at rest, 0.4 gives 0.67 and 0.6
  // gives 1.
  c.sprite(spr("sp_main_ore_light1"), 0, ax, ay, backx, backx, 0, ore_color,
           ore_light_sieze * 2 * (light_alpha / 1.2));
  c.sprite(spr("sp_main_ore_light1"), 1, ax, ay, backx, backx, 0, ore_color, ore_light_sieze);
  // Only the ore is scaled by ore_press_sieze as well, so a press shrinks it inside an unmoved
  // surround.
  c.sprite(spr("sp_main_ore"), static_cast<int>(ore_picture), ax, ay, backx * ore_press_sieze,
           backx * ore_press_sieze, 0, ore_color, 1);
  c.sprite(spr("sp_main_stone_cover1"), 0, ax, ay, backx, backx);
}

void Controller::dump_fields(nlohmann::json& o) const {
  // Puts a null in place of the unused element 0, so positions in the dump match the indices that
  // count from 1.
  auto table = [](const double* t, size_t n) {
    nlohmann::json a = nlohmann::json::array();
    a.push_back(nullptr);
    for (size_t i = 1; i < n; ++i) a.push_back(t[i]);
    return a;
  };
  o["ore"] = ore;
  o["ore_color_0"] = ore_color_0;
  o["ore_color_1"] = ore_color_1;
  o["ore_color_2"] = ore_color_2;
  o["ore_color_3"] = ore_color_3;
  o["ore_color_4"] = ore_color_4;
  o["ore_color_5"] = ore_color_5;
  o["ore_color_6"] = ore_color_6;
  o["ore_color_7"] = ore_color_7;
  o["ore_color_8"] = ore_color_8;
  o["ore_color"] = ore_color;
  o["ore_picture"] = ore_picture;
  o["ore_press"] = ore_press;
  o["ore_press_sieze"] = ore_press_sieze;
  o["ore_light_sieze"] = ore_light_sieze;
  o["ore_sec"] = ore_sec;
  o["closing_on"] = closing_on;
  o["closing_pers"] = closing_pers;
  o["closing_pers_max"] = closing_pers_max;
  o["closing_taps"] = closing_taps;
  o["closing_pers_mod"] = closing_pers_mod;
  o["closing_cooldown"] = closing_cooldown;
  o["closing_cooldown_max"] = closing_cooldown_max;
  o["closing_downspeed"] = closing_downspeed;
  o["to_shop"] = to_shop;
  o["to_main"] = to_main;
  o["backx"] = backx;
  o["up_mode"] = up_mode;
  o["up_mode2"] = up_mode2;
  o["up_mode3"] = up_mode3;
  o["mnmult"] = mnmult;
  o["mn"] = mn;
  o["mn1"] = mn1;
  o["mn2"] = mn2;
  o["ore_count_all"] = ore_count_all;
  o["ore_count_hand"] = ore_count_hand;
  o["ore_count_auto"] = ore_count_auto;
  o["ore_count_clicks"] = ore_count_clicks;
  o["own_items"] = own_items;
  o["unic_items"] = unic_items;
  o["own_upgrades"] = own_upgrades;
  o["own_global_upgrades"] = own_global_upgrades;
  o["max_bonus"] = max_bonus;
  o["achiev_unlocked"] = achiev_unlocked;
  o["achiv_ore_count"] = table(achiv_ore_count, std::size(achiv_ore_count));
  o["achiv_ore_auto"] = table(achiv_ore_auto, std::size(achiv_ore_auto));
  o["achiv_ore_clicks"] = table(achiv_ore_clicks, std::size(achiv_ore_clicks));
  o["achiv_ore_infra"] = table(achiv_ore_infra, std::size(achiv_ore_infra));
  o["achiv_ore_bonus"] = table(achiv_ore_bonus, std::size(achiv_ore_bonus));
  o["achiv_ore_count_check_num"] = achiv_ore_count_check_num;
  o["achiv_ore_auto_check_num"] = achiv_ore_auto_check_num;
  o["achiv_ore_clicks_check_num"] = achiv_ore_clicks_check_num;
  o["achiv_ore_infra_check_num"] = achiv_ore_infra_check_num;
  o["achiv_ore_bonus_check_num"] = achiv_ore_bonus_check_num;
  o["achiv_ore_count_check"] = achiv_ore_count_check;
  o["achiv_ore_auto_check"] = achiv_ore_auto_check;
  o["achiv_ore_clicks_check"] = achiv_ore_clicks_check;
  o["achiv_ore_infra_check"] = achiv_ore_infra_check;
  o["achiv_ore_bonus_check"] = achiv_ore_bonus_check;
  o["ach_bonus1"] = ach_bonus1;
  o["ach_bonus2"] = ach_bonus2;
  o["first_share"] = first_share;
  o["max_base_click"] = max_base_click;
  o["lvl_base_click"] = lvl_base_click;
  o["baseClickUpgradeExists"] = baseClickUpgradeExists;
  // The boost table counts from 0.
  o["boost_mode_lvl"] = std::vector<double>(std::begin(boost_mode_lvl), std::end(boost_mode_lvl));
  o["boost_mode_perc_num"] = boost_mode_perc_num;
  o["boost_mode_perc"] = boost_mode_perc;
  o["boost_time"] = boost_time;
  o["boost_time_max"] = boost_time_max;
  o["boost_restoration"] = boost_restoration;
  o["play"] = play;
  // Fonts are dumped by name instead of by their id.
  o["main_font"] = font_info(main_font).name;
  o["main_font2"] = font_info(main_font2).name;
  o["main_font3"] = font_info(main_font3).name;
  o["main_font4"] = font_info(main_font4).name;
  o["main_font6"] = font_info(main_font6).name;
  o["main_color"] = main_color;
  o["main_color_white"] = main_color_white;
  o["main_color_grey"] = main_color_grey;
  o["main_color_grey_l"] = main_color_grey_l;
  o["main_color_ore"] = main_color_ore;
  o["lightning_lenght"] = lightning_lenght;
  o["light_alpha"] = light_alpha;
  o["light_changing"] = light_changing;
  o["best_graph"] = best_graph;
  // Gives null both for a surface never made (-1) and for an id whose surface no longer exists;
  // the name is asked for only while it does.
  auto surf = [&](int s) -> nlohmann::json {
    if (s < 0) return nullptr;
    return world().canvas.surface_exists(s) ? nlohmann::json(world().canvas.surface_name(s))
                                            : nlohmann::json(nullptr);
  };
  o["achiev_surf"] = surf(achiev_surf);
  o["achiev_surf1"] = surf(achiev_surf1);
  o["achiev_surf2"] = surf(achiev_surf2);
  dump(o);
}

}  // namespace pr
