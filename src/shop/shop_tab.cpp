#include "shop/shop_tab.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "achievements/achiev_tab.h"
#include "achievements/ready_list.h"
#include "core/controller.h"
#include "core/fitted_text.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/catalogue.h"
#include "shop/shop.h"
#include "shop/tiers.h"
#include "shop/upgrade_tab.h"
#include "upgrades/upgrade_tab_main.h"

namespace pr {

namespace {

constexpr SpriteId kFirstItem = spr("sp_item_1");
static_assert(spr("sp_item_50") == kFirstItem + 49, "item pictures must be listed in order");

constexpr const char* kCtl = "obj_controller";
const Color kDimmed = make_color(64, 64, 64);

// The currency note of the rows whose item changes the currency, and the tier it leads to.
int currency_tier(int n) {
  switch (n) {
    case 12: return 2;
    case 24: return 4;
    case 36: return 6;
    case 49: return 8;
    default: return -1;
  }
}

}  // namespace

Color tier_color(const Controller& c, int t) {
  const Color colors[] = {c.ore_color_0, c.ore_color_1, c.ore_color_2, c.ore_color_3, c.ore_color_4,
                          c.ore_color_5, c.ore_color_6, c.ore_color_7, c.ore_color_8};
  return colors[std::clamp(t, 0, 8)];
}

Color catalogue_nugget_color(const Controller& c, int n) {
  return tier_color(c, n == 49 ? 8 : kCatalogue[n].tier);
}

double catalogue_nugget_picture(int n) {
  if (n == 50) return 1;
  // Alternating blocks of rows: 1-12, 13-18, 19-24, ... 43-49.
  const int ends[] = {12, 18, 24, 30, 36, 42, 49};
  for (int i = 0; i < 7; ++i)
    if (n <= ends[i]) return i % 2;
  return 0;
}

SpriteId item_picture(int n) { return kFirstItem + std::clamp(n, 1, kItems) - 1; }

ShopTab* shop_row(World& w, int n) {
  for (ShopTab* row : w.all<ShopTab>())
    if (row->num == n) return row;
  return nullptr;
}

bool infrastructure_check(World& w, IniStore& ini) {
  Controller& c = *w.first<Controller>();
  if (c.own_items + c.own_upgrades + c.own_global_upgrades < c.achiv_ore_infra_check ||
      c.achiv_ore_infra_check_num >= 8)
    return false;
  queue_ready_entry(ini, c.ready_list(),
                    ready_entry(40 + static_cast<int>(c.achiv_ore_infra_check_num), 0,
                                c.achievement_reward()));
  c.achiv_ore_infra_check_num += 1;
  if (c.achiv_ore_infra_check_num < 8)
    c.achiv_ore_infra_check = c.achiv_ore_infra[static_cast<int>(c.achiv_ore_infra_check_num)];
  ini.write_real(kCtl, "achiv_ore_infra_check_num", c.achiv_ore_infra_check_num);
  return true;
}

void ShopTab::on_create() {
  // The tap area is the row's background picture.
  sprite = spr("sp_main_plash");
  depth = 50;
  visible = false;
  arm(0, 1);
}

void ShopTab::on_timer(int n) {
  switch (n) {
    case 0:
      set_up();
      break;
    case 1:
      apply_purchase();
      break;
    case 2: {
      const Controller& c = *world().first<Controller>();
      totalcost = world().first<Shop>()->shop_cost[num] / global.costmod;
      Powered p = tab_price(totalcost);
      totalcost_s = p.text;
      step = p.exponent;
      step_width = world().platform.text->width(c.main_font3, totalcost_s);
      break;
    }
    case 3: {
      // One refresh rebuilds the income texts of every row.
      Shop& shop = *world().first<Shop>();
      if (shop.income_texts_frame == world().frame) break;
      shop.income_texts_frame = world().frame;
      for (ShopTab* row : world().all<ShopTab>()) row->rebuild_income_text();
      break;
    }
    case 10:
      just_clicked = 0;
      break;
    default:
      break;
  }
}

void ShopTab::rebuild_income_text() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  Powered p = item_income(w.first<Shop>()->shop_upgrade_bonus[num] / global.costmod, c.l_persec);
  add_value = p.text;
  add_value_head = p.head;
  value_step = p.exponent;
  value_width = w.platform.text->width(fnt("font28"), p.head);
}

void ShopTab::set_up() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();

  // The offered upgrade's value, name and its width.
  value = shop.shop_upgrade[num][0];
  name = c.l_upgr[num][0];
  name_width = w.platform.text->width(fnt("font4"), name);
  name_font = name_width > 780 ? fnt("font4_1") : c.main_font4;

  // Catalogue facts and look.
  ore_type = kCatalogue[num].tier;
  cost1 = kCatalogue[num].price;
  picture = item_picture(num);
  ore_color = catalogue_nugget_color(c, num);
  ore_picture = catalogue_nugget_picture(num);
  const int note_tier = currency_tier(num);
  plash_img = note_tier >= 0 ? 1 : 0;
  if (note_tier >= 0) {
    value_color = tier_color(c, note_tier);
    if (value == 0) value_string = c.l_switch;
  }

  // Rows of tiers already passed take the current tier's look.
  if (c.ore > ore_type) {
    ore_type = c.ore;
    ore_color = c.ore_color;
    ore_picture = c.ore_picture;
  }

  // The offered upgrade comes back; bought ones double the loaded income.
  if (num < kItems && shop.shop_upgrade[num][1] >= 1) {
    for (int k = 1; k <= 4; ++k) {
      if (shop.shop_upgrade[num][k] == 1) {
        w.create<UpgradeTab>(w.view.left + w.view.width / 2, y, num, k);
        break;
      }
    }
    for (int k = 1; k <= 4; ++k) {
      if (shop.shop_upgrade[num][k] == 2) {
        upgrade[k] = 2;
        shop.shop_upgrade_bonus[num] = sat_mul(shop.shop_upgrade_bonus[num], 2);
      }
    }
  }

  // The price and income texts are built next frame.
  arm(2, 1);
  arm(3, 1);
}

void ShopTab::on_end_frame() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  const Shop& shop = *w.first<Shop>();
  y = shop.row_y(num);
  visible = shop.shows_row(1, y);
  if (visible) can_buy = c.ore >= ore_type && displayed_ore() >= totalcost ? 1 : 0;
}

void ShopTab::on_tap_pressed() {
  if (visible) press_y = y;
}

void ShopTab::on_tap_released() {
  // can_buy was set against the price as it stood at the end of the last frame; a purchase
  // applied since has raised it, so the balance must also cover the price charged now.
  const Shop& shop = *world().first<Shop>();
  const bool covered = displayed_ore() >= shop.shop_cost[num] / global.costmod;
  if (visible && shop.release_buys(y, press_y) && can_buy == 1 && covered) count_purchase();
  press_y = 0;
}

void ShopTab::count_purchase() {
  World& w = world();
  Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();

  // One more unit owned; the first of an item counts as a new kind.
  c.own_items += 1;
  if (shop.shop_upgrade[num][0] == 0) c.unic_items += 1;
  shop.shop_upgrade[num][0] += 1;
  value += 1;
  const double owned = shop.shop_upgrade[num][0];

  // The owned count is saved at once.
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_shop", upgrade_key(num, 0), owned);
  ini.write_real(kCtl, "own_items", c.own_items);
  ini.write_real(kCtl, "unic_items", c.unic_items);

  // The purchase is applied next frame; closing the game lets it finish.
  arm(1, 1, true);

  // The infrastructure achievement counts every item owned.
  if (infrastructure_check(w, ini)) c.arm_chime(5);

  // Ownership milestones: 10, 20, 50 and 100 units give levels 2 to 5.
  const double milestones[] = {10, 20, 50, 100};
  for (int i = 0; i < 4; ++i) {
    if (owned != milestones[i]) continue;
    const int level = i + 2;
    c.arm_chime(1);
    const AchievTab* cell = achievement_cell(w, 50 + num);
    const double current = cell ? cell->ach_upgrade : 1;
    if (current < level) {
      double reward = c.achievement_reward();
      if (level == 3) reward = std::round(reward);
      queue_ready_entry(ini, c.ready_list(), ready_entry(50 + num, level, reward));
    }
  }
  ini.close();

  // The tap flash.
  just_clicked = 1;
  arm(10, 7);
}

void ShopTab::apply_purchase() {
  World& w = world();
  Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();
  IniStore& ini = *w.platform.ini;

  // Paid, at the price the release was checked against (a purchase applied the frame before
  // raised it before the price text caught up).
  totalcost = shop.shop_cost[num] / global.costmod;
  global.ore_count = sat_add(global.ore_count, -sat_mul(totalcost, global.costmod));

  // The end item's price never grows.
  if (num != kItems)
    shop.shop_cost[num] = sat_add(shop.shop_cost[num], shop.shop_cost[num] / 100 * global.sperc);
  ini.open(kSaveFile);
  ini.write_real("obj_shop_cost", cost_key(num), shop.shop_cost[num]);
  ini.close();

  // The first unit offers the first upgrade. A row already created for it
  // (two purchases applied before its offer ran) counts as offered.
  bool first_offer = num != kItems && shop.shop_upgrade[num][1] == 0;
  for (UpgradeTab* u : w.all<UpgradeTab>())
    if (u->num == num && u->num2 == 1) first_offer = false;
  if (first_offer) {
    w.create<UpgradeTab>(w.view.left + w.view.width / 2, y, num, 1);
    value_string.clear();
    c.max_base_click += 1;
    if (num == 1) c.max_base_click += 1;
    first_purchase_offers(w, num);
  }

  // The first unit records the tier; a tier item switches it.
  if (shop.shop_upgrade[num][0] == 1) {
    if (is_tier_item(num)) switch_tier(w, num);
    ini.open(kSaveFile);
    ini.write_real(kCtl, "ore", c.ore);
    ini.close();
  }

  // The purchase sound.
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_click"), 1, false);
    sound.set_pitch(voice, w.random.uniform(0.7, 1.1));
  }

  // The saves of the ore count, the incomes and the tier's look.
  c.arm(3, 6, true);
  c.arm(6, 7, true);

  // The item's income joins the income per second and the tap.
  global.ore_per_second = sat_add(global.ore_per_second, shop.shop_upgrade_bonus[num]);
  global.add_click = sat_add(global.add_click, shop.shop_upgrade_bonus[num] / 100 * global.pperc);
  global.ore_per_click = sat_add(global.base_click, global.add_click);

  // The price and income texts next frame; the shop saves its prices three frames later.
  arm(2, 1);
  arm(3, 1);
  shop.arm(2, 3);
}

void ShopTab::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  const SpriteInfo& plash = sprite_info(sprite);
  const double sph = plash.height / 2, spw = plash.width / 2;
  const Color text_color = can_buy == 1 ? c.main_color_white : c.main_color_grey;

  cv.sprite(sprite, static_cast<int>(plash_img), x, y);
  if (just_clicked == 1) cv.sprite(sprite, 2, x, y, 1, 1, 0, c.ore_color, 0.25);

  if (can_buy == 1) cv.sprite(picture, 0, x - spw + sph, y, 1.8, 1.8);
  else cv.sprite(picture, 0, x - spw + sph, y, 1.8, 1.8, 0, kDimmed, 0.7);

  cv.sprite(spr("sp_main_samorodok"), static_cast<int>(ore_picture), x - spw + 2.5 * sph, y + 11,
            0.8, 0.8, 0, ore_color, 1);

  // Texts are placed from their measured widths, and the price and the currency note take a
  // smaller font where their place cannot hold them.
  TextMetrics& m = *w.platform.text;
  const std::string owned = plain_number(value);
  const double owned_right = x + spw - sph / 2 + 10;
  const double owned_left = owned_right - m.width(fnt("font2_1"), owned);

  const double price_x = x - spw + 3 * sph;
  const FontId price_font = fit_raised(m, {c.main_font3, c.main_font4, fnt("font4_1")},
                                       totalcost_s, step, owned_left - 20 - price_x);
  draw_raised(cv, m, price_font, totalcost_s, step, {}, price_x, y + 10,
              can_buy == 1 ? c.ore_color : c.main_color_grey);

  const double text_x = x - spw + 2 * sph + 20;
  if (value_step > 0)
    draw_raised(cv, m, fnt("font28"), add_value_head, value_step,
                std::string_view(add_value).substr(add_value_head.size()), text_x, y + 85,
                text_color);
  else
    cv.text(fnt("font28"), add_value, text_x, y + 85, HAlign::left, VAlign::middle, text_color);

  const bool gold = num == kItems || upgrade[4] == 2;
  cv.text(name_font, name, text_x, y - 70, HAlign::left, VAlign::middle,
          gold ? c.main_color : text_color);
  if (!value_string.empty()) {
    const double note_x = text_x + name_width + 15;
    const FontId note_font = fit_text(m, {fnt("font4_2"), fnt("font4_1"), fnt("font5")},
                                      value_string, x + spw - 50 - note_x);
    cv.text(note_font, value_string, note_x, y - 70, HAlign::left, VAlign::middle, value_color);
  }

  cv.text(fnt("font2_1"), owned, owned_right, y, HAlign::right, VAlign::middle,
          c.main_color_grey);
}

void ShopTab::dump_fields(nlohmann::json& o) const {
  o["num"] = num;
  o["value"] = value;
  o["upgrade"] = {nullptr, upgrade[1], upgrade[2], upgrade[3], upgrade[4]};
  o["cost1"] = cost1;
  o["ore_type"] = ore_type;
  o["totalcost"] = totalcost;
  o["can_buy"] = can_buy;
  o["value_string"] = value_string;
  o["value_color"] = value_color;
  o["ore_color"] = ore_color;
  o["ore_picture"] = ore_picture;
  o["new_color"] = new_color;
  o["plash_img"] = plash_img;
  o["press_y"] = press_y;
  o["just_clicked"] = just_clicked;
  o["totalcost_s"] = totalcost_s;
  o["step"] = step;
  o["add_value"] = add_value;
  o["value_step"] = value_step;
  o["step_width"] = step_width;
  o["value_width"] = value_width;
  o["name_width"] = name_width;
  o["name"] = name;
  o["name_font"] = name_font >= 0 ? nlohmann::json(font_info(name_font).name) : nullptr;
}

}  // namespace pr
