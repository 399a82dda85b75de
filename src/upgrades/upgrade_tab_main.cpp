#include "upgrades/upgrade_tab_main.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"
#include "upgrades/bonus_button.h"

namespace pr {

namespace {

constexpr const char* kSection = "obj_upgrade_tab_main";
constexpr int kMinerSkills = 114;
const Color kDimmed = make_color(64, 64, 64);

enum class Family { boost, speed, duration, miner };

// A catalogue entry: what it does, its price in raw ore, the sub-number a restart offers it
// with, and the item whose first purchase offers it (0: none).
struct GlobalUpgrade {
  Family family;
  double price;
  int num2;
  int trigger;
};

// 101..117. Miner skills (114) is priced from the tap's base yield when offered.
constexpr GlobalUpgrade kGlobal[] = {
    {Family::boost, 1000, 0, 3},        {Family::boost, 1e8, 1, 10},
    {Family::boost, 7.5e14, 2, 20},     {Family::boost, 4e21, 3, 30},
    {Family::boost, 2.5e28, 4, 40},     {Family::speed, 1e8, 0, 10},
    {Family::duration, 10000, 1, 4},    {Family::speed, 1.5e16, 0, 22},
    {Family::duration, 1.5e12, 1, 16},  {Family::speed, 2e24, 0, 34},
    {Family::duration, 2e20, 1, 28},    {Family::speed, 2.5e32, 0, 46},
    {Family::duration, 2.5e28, 1, 40},  {Family::miner, 6000, 1, 0},
    {Family::miner, 1e5, 1, 0},         {Family::miner, 1e7, 2, 0},
    {Family::miner, 1e9, 3, 0},
};

const GlobalUpgrade& entry(int num) { return kGlobal[num - 101]; }

SpriteId icon_sheet(Family f) {
  switch (f) {
    case Family::boost: return spr("sp_upgr_boost");
    case Family::speed:
    case Family::duration: return spr("sp_upgr_multiplier");
    default: return spr("sp_upgr_miner");
  }
}

void write_state(World& w, int num, double state) {
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real(kSection, std::to_string(num), state);
  ini.close();
}

}  // namespace

void offer_global_upgrade(World& w, int num, int num2) {
  w.create<UpgradeTabMain>(w.view.left + w.view.width / 2, 0, num, num2);
}

void first_purchase_offers(World& w, int n) {
  // In catalogue order, so item 10 offers 102 before 106 and item 40 105 before 113.
  for (int g = 101; g <= 117; ++g)
    if (entry(g).trigger == n) offer_global_upgrade(w, g, entry(g).num2);
  const Controller& c = *w.first<Controller>();
  if (c.max_base_click >= c.lvl_base_click && c.baseClickUpgradeExists == 0)
    offer_global_upgrade(w, kMinerSkills, 2);
}

void restore_global_upgrades(World& w, const std::vector<double>& states) {
  auto state = [&](int num) {
    const size_t i = static_cast<size_t>(num - 101);
    return i < states.size() ? states[i] : 0.0;
  };
  for (int g = 101; g <= 117; ++g)
    if (state(g) == 1) offer_global_upgrade(w, g, entry(g).num2);
  const Controller& c = *w.first<Controller>();
  if (state(kMinerSkills) == 2 && c.max_base_click > c.lvl_base_click)
    offer_global_upgrade(w, kMinerSkills, 1);
  // Any boost level bought, whichever came first, brings the button back.
  for (int g = 101; g <= 105; ++g)
    if (state(g) == 2) {
      w.create<BonusButton>(0, 0);
      break;
    }
}

void save_bought_global_upgrades(World& w, IniStore& ini) {
  // A row sliding out has had its effect: the effect and the bought state reach the file in
  // the same write, so no crash between two saves can leave an effect that is offered again.
  for (UpgradeTabMain* row : w.all<UpgradeTabMain>())
    if (row->moving_out == 1) ini.write_real(kSection, std::to_string(row->num), 2);
}

void UpgradeTabMain::on_timer(int n) {
  switch (n) {
    case 0:
      offer();
      break;
    case 1:
      apply_effect();
      break;
    case 2:
      remove();
      break;
    case 4:
      reoffer();
      break;
    default:
      UpgradeRow::on_timer(n);
      break;
  }
}

void UpgradeTabMain::offer() {
  World& w = world();
  Controller& c = *w.first<Controller>();
  const GlobalUpgrade& g = entry(num);

  // The icon sheet, the price and the texts from the catalogue.
  picture = icon_sheet(g.family);
  cost = g.price;
  name = c.l_upgr[num][num2];
  descript = c.l_upgr_descr[num][num2];
  name_font = w.platform.text->width(fnt("font4"), name) > 750 ? fnt("font4_1") : c.main_font4;

  // Miner skills costs three times more with every purchase; its icon follows the tier.
  if (num == kMinerSkills) {
    cost = sat_mul(6000, global.base_click);
    num2 = static_cast<int>(std::floor(c.ore / 2));
    c.baseClickUpgradeExists = 1;
  }

  // Into the sorted list, and offered in the save file.
  enter_list();
  write_state(w, num, 1);

  // Never less than one unit of the current tier.
  if (cost / global.costmod < 1) cost = global.costmod;
  totalcost = cost / global.costmod;
  arm(3, 5);
}

void UpgradeTabMain::count_purchase() {
  World& w = world();
  Controller& c = *w.first<Controller>();

  // Paid at once; the effect comes next frame, and closing the game lets it finish.
  global.ore_count = sat_add(global.ore_count, -sat_mul(totalcost, global.costmod));
  arm(1, 1, true);

  // Miner skills is not counted among the global upgrades.
  if (num != kMinerSkills) c.own_global_upgrades += 1;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_controller", "own_global_upgrades", c.own_global_upgrades);
  infrastructure_check(w, ini);
  ini.close();

  // The tap flash.
  flash();
}

void UpgradeTabMain::apply_effect() {
  World& w = world();
  Controller& c = *w.first<Controller>();

  // The boost follows the count of levels bought, whichever level it was; the button comes
  // with whichever level is bought while there is none (a start before level 1 was bought
  // may already have made it).
  switch (entry(num).family) {
    case Family::boost:
      c.boost_mode_perc_num += 1;
      if (!w.exists<BonusButton>()) w.create<BonusButton>(0, 0);
      break;
    case Family::speed:
      c.closing_taps /= 2;
      break;
    case Family::duration:
      c.closing_downspeed /= 1.5;
      break;
    case Family::miner:
      global.base_click = sat_mul(global.base_click, 3);
      global.ore_per_click = sat_add(global.base_click, global.add_click);
      c.lvl_base_click += 1;
      break;
  }

  // Miner skills may be offered again; the row slides out, and the effects reach the file
  // through the full save, which writes the bought state with them.
  arm(4, 10);
  slide_out();
}

void UpgradeTabMain::reoffer() {
  if (num != kMinerSkills) return;
  World& w = world();
  Controller& c = *w.first<Controller>();
  if (c.max_base_click > c.lvl_base_click) offer_global_upgrade(w, kMinerSkills, 2);
  else c.baseClickUpgradeExists = 0;
}

void UpgradeTabMain::remove() {
  write_state(world(), num, 2);
  leave_list();
}

void UpgradeTabMain::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  const SpriteInfo& plash = sprite_info(sprite);
  const double sph = plash.height / 2, spw = plash.width / 2;
  const bool buy = can_buy == 1;

  // Everything follows the row's x, so the whole row slides out as it stood.
  cv.sprite(sprite, 1, x, y);
  if (just_clicked == 1) cv.sprite(sprite, 2, x, y, 1, 1, 0, c.ore_color, 0.25);
  if (picture >= 0) {
    if (buy) cv.sprite(picture, num2, x - spw + sph, y, 1.8, 1.8);
    else cv.sprite(picture, num2, x - spw + sph, y, 1.8, 1.8, 0, kDimmed, 0.7);
  }
  const double text_x = x - spw + 2 * sph + 20;
  if (name_font >= 0)
    cv.text(name_font, name, text_x, y - 80, HAlign::left, VAlign::middle,
            buy ? c.main_color : c.main_color_grey);
  if (!descript.empty())
    cv.text_wrapped(fnt("font4_2"), descript, text_x, y - 10, HAlign::left, VAlign::middle, 36, 700,
                    buy ? c.main_color_white : c.main_color_grey);
  cv.sprite(spr("sp_main_samorodok"), static_cast<int>(c.ore_picture), x - spw + 2.5 * sph + 10,
            y + 75, 0.8, 0.8, 0, c.ore_color, 1);
  const double price_x = x - spw + 3 * sph + 10;
  const Color price_color = buy ? c.ore_color : c.main_color_grey;
  cv.text(c.main_font3, totalcost_s, price_x, y + 79, HAlign::left, VAlign::middle, price_color);
  if (step > 0)
    cv.text(fnt("font5"), plain_number(step), price_x + step_width + 5, y + 59, HAlign::left,
            VAlign::middle, price_color);
}

void UpgradeTabMain::dump_fields(nlohmann::json& o) const {
  dump_row(o);
  o["name"] = name;
  o["descript"] = descript;
  o["name_font"] = name_font >= 0 ? nlohmann::json(font_info(name_font).name) : nullptr;
}

}  // namespace pr
