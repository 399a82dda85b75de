#include "shop/button_shop.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"
#include "shop/button_stats.h"
#include "shop/button_upgrades.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"

namespace pr {

namespace {
// The colour of the bar's stone, behind its groove.
constexpr Color kBarBacking = make_color(20, 13, 8);
}  // namespace

const std::string& ButtonShop::label() const { return world().first<Controller>()->l_n_shop; }

void ButtonShop::on_create() {
  NavButton::on_create();
  arm(0, 60);
  arm(1, 90);
}

void ButtonShop::on_timer(int n) {
  World& w = world();
  if (n == 0) {
    // A new flicker speed of the light strip.
    if (light_alpha >= 1) light_changing = 2 * w.random.uniform(-0.005, -0.0001);
    else if (light_alpha <= 0.4) light_changing = 2 * w.random.uniform(0.0001, 0.005);
    else light_changing = 2 * w.random.uniform(-0.005, 0.005);
    arm(0, w.random.uniform(10, 30));
  } else if (n == 1) {
    // The badge: how many items the player can buy now.
    const Controller& c = *w.first<Controller>();
    int count = 0;
    for (const ShopTab* row : w.all<ShopTab>())
      if (c.ore >= row->ore_type && row->totalcost <= displayed_ore()) ++count;
    enabled_count = count;
    if (global.screen == 1) global.shop_items_number = 50;
    arm(1, 90);
  }
}

void ButtonShop::on_frame() {
  light_alpha += light_changing;
  if (light_alpha >= 1 || light_alpha <= 0.4) arm(0, 1);
  NavButton::on_frame();
}

void ButtonShop::on_end_frame() {
  // The bar follows the transition for as long as one runs. It moves once every
  // button has tested this frame's press, so each is hit where it was drawn.
  World& w = world();
  if (moving == 1) {
    const double up = w.first<Controller>()->up_mode2;
    place(ar11 - 0.97 * up);
    for (NavButton* b : {static_cast<NavButton*>(w.first<ButtonUpgrades>()),
                         static_cast<NavButton*>(w.first<ButtonStats>())})
      if (b) b->place(b->ar11 - 0.97 * up);
  }
}

void ButtonShop::on_draw() {
  Canvas& cv = world().canvas;
  draw_bar(cv);
  draw_button(cv);
  draw_badge(cv);
  if (const ButtonStats* stats = world().first<ButtonStats>()) stats->draw_button(cv);
}

void ButtonShop::draw_bar(Canvas& cv) const {
  World& w = world();
  const View& view = w.view;
  const Controller& c = *w.first<Controller>();
  const SpriteId tile = spr("sp_main_tile_down"), cover = spr("sp_main_grad_cover");
  const double bar_y = view.top + view.height - c.up_mode2;
  // The bar is opaque: its glass groove shows the light strip and nothing else,
  // so the rows that pass behind the bar on their way out of the list stay hidden.
  cv.rect(view.left, bar_y - sprite_info(tile).height * 2, view.left + view.width, bar_y,
          kBarBacking);
  // The light strip, then the bottom tiles under their gradient.
  cv.sprite(spr("sp_lightning"), 0, view.left, view.top + view.height - 120 - 1.02 * c.up_mode2,
            c.lightning_lenght, 1, 0, c.ore_color, light_alpha);
  for (int i = 0; i < 4; ++i)
    cv.sprite(tile, 0, view.left + sprite_info(tile).width * 2 * i, bar_y, 2, 2);
  for (int i = 0; i < 4; ++i)
    cv.sprite(cover, 0, view.left + sprite_info(cover).width * 2 * i, bar_y, 2, 2);
}

void ButtonShop::dump_fields(nlohmann::json& o) const {
  dump_button(o);
  o["enabled_count"] = enabled_count;
  o["slider_pos1"] = slider_pos;
  o["moving"] = moving;
  o["light_alpha"] = light_alpha;
  o["light_changing"] = light_changing;
}

}  // namespace pr
