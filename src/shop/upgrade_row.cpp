/*
 * Keeps the offered rows and the shop's sorted key list in step, and carries a row from its offer
 * to its removal. In UpgradeTab, timer 0 makes the offer and enters the list; from then on the end
 * of each frame finds the row's place by its key, and with it the position, visibility and
 * payability that the tap handlers test. A purchase leads to the slide-out, whose timer 2 takes
 * the key out again.
 */
#include "shop/upgrade_row.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

namespace {

void refresh_count(const Shop& shop) {
  if (global.screen == 2) global.shop_items_number = static_cast<double>(shop.upgr_list.size());
}

}  // namespace

// Compares exactly: with UpgradeTab's list_mult of 1000, item 3's upgrade 2 has the whole-number
// key 3002, which a double holds without rounding.
int upgrade_list_position(const Shop& shop, double key) {
  auto it = std::find(shop.upgr_list.begin(), shop.upgr_list.end(), key);
  return it == shop.upgr_list.end() ? -1 : static_cast<int>(it - shop.upgr_list.begin());
}

void insert_upgrade_key(Shop& shop, double key) {
  shop.upgr_list.push_back(key);
  std::sort(shop.upgr_list.begin(), shop.upgr_list.end());
  refresh_count(shop);
}

void remove_upgrade_key(Shop& shop, double key) {
  auto it = std::find(shop.upgr_list.begin(), shop.upgr_list.end(), key);
  if (it != shop.upgr_list.end()) shop.upgr_list.erase(it);
  std::sort(shop.upgr_list.begin(), shop.upgr_list.end());
  refresh_count(shop);
}

std::vector<UpgradeRow*> upgrade_rows(const World& w) {
  std::vector<UpgradeRow*> out;
  for (const auto& e : w.entities())
    if (e->alive())
      if (auto* row = dynamic_cast<UpgradeRow*>(e.get())) out.push_back(row);
  return out;
}

void UpgradeRow::on_create() {
  // The tap area is the row's background picture.
  sprite = spr("sp_main_plash");
  depth = 50;
  visible = false;
  // The offer writes the state; closing the game lets it run first.
  arm(0, 1, true);
}

// UpgradeTab handles its own timers first and passes the remaining numbers on to this one.
void UpgradeRow::on_timer(int n) {
  if (n == 3) rebuild_price_text();
  else if (n == 10) just_clicked = 0;
}

void UpgradeRow::enter_list() {
  insert_upgrade_key(*world().first<Shop>(), key());
  offered = true;
}

void UpgradeRow::leave_list() {
  remove_upgrade_key(*world().first<Shop>(), key());
  destroy();
}

void UpgradeRow::flash() {
  just_clicked = 1;
  arm(10, 7);
}

void UpgradeRow::slide_out() {
  World& w = world();
  arm(2, 15, true);
  // From here on_tap_released refuses the row, and on_end_frame moves it 160 units right in each
  // frame it is visible.
  moving_out = 1;
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_click"), 1, false);
    sound.set_pitch(voice, w.random.uniform(0.7, 1.2));
  }
  Controller& c = *w.first<Controller>();
  c.arm(3, 1, true);
  c.arm(6, 2, true);
}

void UpgradeRow::rebuild_price_text() {
  const Controller& c = *world().first<Controller>();
  Powered p = tab_price(totalcost);
  totalcost_s = p.text;
  step = p.exponent;
  step_width = world().platform.text->width(c.main_font3, totalcost_s);
}

void UpgradeRow::lift_price() {
  // A row created this frame prices itself in its offer, next frame.
  if (!offered) return;
  const double d = global.costmod;
  // With a costmod of 1000, a cost of 4000 would show as 4, so it becomes 10000 and totalcost 10.
  if (cost / d < 10) cost = 10 * d;
  totalcost = cost / d;
  arm(3, 5);
}

void UpgradeRow::on_end_frame() {
  // After the list has moved: drawn and hit-tested where it stands now.
  const Shop& shop = *world().first<Shop>();
  const int p = upgrade_list_position(shop, key());
  // A key that is not in the list gives p = -1: the row keeps its old y and is hidden.
  if (p >= 0) y = shop.row_y(1 + p);
  visible = p >= 0 && shop.shows_row(2, y);
  if (visible) {
    can_buy = displayed_ore() >= totalcost ? 1 : 0;
    if (moving_out == 1) x += 160;
  }
}

void UpgradeRow::on_tap_pressed() {
  if (visible) press_y = y;
}

void UpgradeRow::on_tap_released() {
  if (visible && world().first<Shop>()->release_buys(y, press_y) && can_buy == 1 &&
      moving_out == 0)
    count_purchase();
  // Forgets the press even when nothing was bought, so a later release cannot be matched with it.
  press_y = 0;
}

void UpgradeRow::dump_row(nlohmann::json& o) const {
  o["num"] = num;
  o["num2"] = num2;
  o["list_mult"] = list_mult;
  o["cost"] = cost;
  o["totalcost"] = totalcost;
  o["totalcost_s"] = totalcost_s;
  o["step"] = step;
  o["step_width"] = step_width;
  o["can_buy"] = can_buy;
  o["moving_out"] = moving_out;
  o["just_clicked"] = just_clicked;
  o["press_y"] = press_y;
}

}  // namespace pr
