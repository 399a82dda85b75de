#include "shop/upgrade_tab.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/fitted_text.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/catalogue.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"

namespace pr {

namespace {

const Color kDimmed = make_color(64, 64, 64);
const SoundId kUpgradeSounds[] = {snd("snd_upgrade_1"), snd("snd_upgrade_2"),
                                  snd("snd_upgrade_3"), snd("snd_upgrade_4")};
const char* const kLevels[] = {"", " 1:", " 2:", " 3:", " 4:"};

// The row fonts, from the largest to the smallest.
constexpr FontId kRowFonts[] = {fnt("main_font4"), fnt("font4_1"), fnt("font4_2"), fnt("font10")};

}  // namespace

void UpgradeTab::on_create() {
  UpgradeRow::on_create();
  start_x = x;
}

void UpgradeTab::on_timer(int n) {
  switch (n) {
    case 0:
      offer();
      break;
    case 1:
      apply_purchase();
      break;
    case 2:
      leave_list();
      break;
    case 4:
      if (global.sound == 1) {
        Sound& sound = *world().platform.sound;
        int voice = sound.play(world().random.choose(kUpgradeSounds), 1, false);
        sound.set_pitch(voice, world().random.uniform(0.9, 1.1));
      }
      break;
    default:
      UpgradeRow::on_timer(n);
      break;
  }
}

void UpgradeTab::offer() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();
  TextMetrics& text = *w.platform.text;

  // Offered: the state is saved at once.
  shop.shop_upgrade[num][num2] = 1;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_shop", upgrade_key(num, num2), 1);
  ini.close();

  // The row takes its sorted place in the list.
  enter_list();

  // From the catalogue price, whatever the item costs now; at least one shown unit.
  cost = kCatalogue[num].price * std::pow(global.uperc, num2);
  if (cost / global.costmod < 1) cost = global.costmod;
  totalcost = cost / global.costmod;
  arm(3, 5);

  // Texts and their fonts.
  lat_num = kLevels[num2];
  name = c.l_upgr[num][num2];
  parent_name = c.l_upgr[num][0] + c.l_level + lat_num;
  name_font = text.width(fnt("font4"), name) > 650 ? kRowFonts[3] : kRowFonts[0];
  parent_font = kRowFonts[1];
  if (text.width(parent_font, parent_name) > 600) parent_font = kRowFonts[2];
  if (text.width(parent_font, parent_name) > 600) parent_font = kRowFonts[3];

  // The item's picture.
  picture = item_picture(num);
}

void UpgradeTab::count_purchase() {
  World& w = world();
  Controller& c = *w.first<Controller>();

  // Paid at once.
  global.ore_count = sat_add(global.ore_count, -sat_mul(totalcost, global.costmod));
  // Applied next frame; closing the game lets it finish.
  arm(1, 1, true);
  // The counter, and the infrastructure check without a chime.
  c.own_upgrades += 1;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_controller", "own_upgrades", c.own_upgrades);
  infrastructure_check(w, ini);
  ini.close();
  // The upgrade sound, five frames later.
  arm(4, 5);
  // The tap flash.
  flash();
}

void UpgradeTab::apply_purchase() {
  World& w = world();
  Shop& shop = *w.first<Shop>();
  const double owned = shop.shop_upgrade[num][0];
  const double income = shop.shop_upgrade_bonus[num];

  // The units owned now mine twice as much from now on.
  const double gained = sat_mul(owned, income);
  global.ore_per_second = sat_add(global.ore_per_second, gained);
  global.add_click = sat_add(global.add_click, gained / 100 * global.pperc);
  global.ore_per_click = sat_add(global.base_click, global.add_click);

  // The item's row: doubled income, a dearer next unit.
  if (ShopTab* row = shop_row(w, num)) {
    row->upgrade[num2] = 2;
    row->arm(2, 3);
    row->arm(3, 4);
  }
  shop.shop_upgrade_bonus[num] = sat_mul(shop.shop_upgrade_bonus[num], 2);
  shop.shop_cost[num] =
      sat_add(shop.shop_cost[num], std::round(shop.shop_cost[num] / 100 * global.sperc));
  shop.arm(2, 5);

  // The doubled income is not stored: the file keeps the income before doublings.
  shop.shop_upgrade[num][num2] = 2;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_shop_cost", cost_key(num), shop.shop_cost[num]);
  ini.write_real("obj_shop", upgrade_key(num, num2), 2);
  ini.close();

  // The gold name of an item with all four upgrades follows from upgrade[4].
  // The next upgrade goes on offer.
  if (num2 < 4 && shop.shop_upgrade[num][num2 + 1] == 0)
    w.create<UpgradeTab>(w.view.left + w.view.width / 2, y, num, num2 + 1);

  // Slide out and leave the list, the purchase sound, the counters and the full save.
  slide_out();
}

void UpgradeTab::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  const Shop& shop = *w.first<Shop>();
  const SpriteInfo& plash = sprite_info(sprite);
  const double sph = plash.height / 2, spw = plash.width / 2;
  const SpriteId nugget = spr("sp_main_samorodok");

  cv.sprite(sprite, 0, x, y);
  if (just_clicked == 1) cv.sprite(sprite, 2, x, y, 1, 1, 0, c.ore_color, 0.25);

  if (shop.shop_upgrade[num][num2] == 2) {
    // Bought: everything slides with the row, untinted, and the price gives way to "Owned!".
    cv.sprite(picture, num2, x - spw + sph, y, 1.8, 1.8);
    cv.sprite(picture, 0, x - spw + 2 * sph + 64, y - sph / 2 + 10, 0.8, 0.8);
    cv.text(parent_font, parent_name, x - spw + 3 * sph + 10, y - 70, HAlign::left,
            VAlign::middle, c.main_color_white);
    cv.text(name_font, name, x - spw + 3 * sph + 10, y, HAlign::left, VAlign::middle,
            c.main_color_white);
    cv.text(name_font, "Owned!", x - spw + 2 * sph + 30, y + 70, HAlign::left, VAlign::middle,
            c.main_color);
    return;
  }

  const double X = start_x;
  const bool buy = can_buy == 1;
  const Color text_color = buy ? c.main_color_white : c.main_color_grey;
  if (buy) {
    cv.sprite(picture, num2, X - spw + sph, y, 1.8, 1.8);
    cv.sprite(picture, 0, X - spw + 2 * sph + 64, y - sph / 2 + 24, 0.8, 0.8);
  } else {
    cv.sprite(picture, num2, X - spw + sph, y, 1.8, 1.8, 0, kDimmed, 0.7);
    cv.sprite(picture, 0, X - spw + 2 * sph + 64, y - sph / 2 + 24, 0.8, 0.8, 0, kDimmed, 0.7);
  }
  const double text_x = X - spw + 3 * sph + 10;
  cv.text(parent_font, parent_name, text_x, y - 70, HAlign::left, VAlign::middle, text_color);
  cv.text(name_font, name, text_x, y - 15, HAlign::left, VAlign::middle, text_color);
  cv.sprite(nugget, static_cast<int>(c.ore_picture), X - spw + 2.5 * sph + 10, y + 66, 0.8, 0.8, 0,
            c.ore_color, 1);
  const Color price_color = buy ? c.ore_color : c.main_color_grey;
  TextMetrics& m = *world().platform.text;
  const FontId price_font = fit_raised(m, {c.main_font3, c.main_font4, fnt("font4_1")},
                                       totalcost_s, step, X + spw - 40 - text_x);
  draw_raised(cv, m, price_font, totalcost_s, step, {}, text_x, y + 70, price_color);
}

void UpgradeTab::dump_fields(nlohmann::json& o) const {
  dump_row(o);
  o["lat_num"] = lat_num;
  o["name"] = name;
  o["parent_name"] = parent_name;
  o["name_font"] = name_font >= 0 ? nlohmann::json(font_info(name_font).name) : nullptr;
  o["parent_font"] = parent_font >= 0 ? nlohmann::json(font_info(parent_font).name) : nullptr;
}

}  // namespace pr
