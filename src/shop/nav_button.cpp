#include "shop/nav_button.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/fitted_text.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/world.h"
#include "shop/button_shop.h"
#include "shop/button_stats.h"
#include "shop/button_upgrades.h"
#include "shop/shop.h"
#include "social/sharing.h"

namespace pr {

namespace {

constexpr SpriteId kButton = spr("sp_main_button");
// One eighth of the button image: the unit of the button's pieces.
const double kSd = sprite_info(kButton).width / 8;

NavButton* button_for(World& w, int s) {
  switch (s) {
    case 1: return w.first<ButtonShop>();
    case 2: return w.first<ButtonUpgrades>();
    default: return w.first<ButtonStats>();
  }
}

}  // namespace

double text_in_button_widtn(World& w, const std::string& label) {
  const Controller& c = *w.first<Controller>();
  const double width = w.platform.text->width(c.main_font, label);
  return kSd * (std::round(width / kSd) + 4);
}

double& remembered_position(World& w, int s) { return button_for(w, s)->slider_pos; }

double list_rows(World& w, int s) {
  if (s == 1) return 50;
  if (s == 2) return static_cast<double>(w.first<Shop>()->upgr_list.size());
  return 13;
}

void NavButton::on_create() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  const View& view = w.view;
  depth = 0;
  sprite = kButton;
  ar2 = label();
  td = w.platform.text->width(c.main_font, ar2);
  color = c.main_color_ore;

  // The bar is 1150 units wide, centred in the view, with equal gaps around the buttons.
  const double w1 = text_in_button_widtn(w, c.l_n_shop), w2 = text_in_button_widtn(w, c.l_n_upgrades),
               w3 = text_in_button_widtn(w, c.l_n_stats);
  const double left = view.left + (view.width - 1150) / 2;
  const double g = (1150 - w1 - w2 - w3) / 4;
  if (target == 1) ar0 = left + g + w1 / 2;
  else if (target == 2) ar0 = left + g + w1 + g + w2 / 2;
  else ar0 = left + g + w1 + g + w2 + g + w3 / 2;

  ar11 = view.height * 23 / 24;
  place(ar11 - 0.97 * c.up_mode2);
  slider_pos = w.first<Shop>()->y;
}

void NavButton::place(double new_ar1) {
  ar1 = new_ar1;
  // The hit area, as the entity's box: the drawn button from the left cap to the
  // right cap's far edge, half the image's height above and below. (Reaching a
  // further eighth-image left of the left cap would overlap the neighbour's area
  // with the English labels, so that one press would act on two buttons.)
  const double c = std::round(td / kSd) - 6;
  const double left_cap = ar0 - kSd * c / 2 - 5 * kSd, right_cap = ar0 + kSd * c / 2 - 3 * kSd;
  x = left_cap;
  y = ar1;
  xscale = (right_cap + 8 * kSd - x) / sprite_info(kButton).width;
  yscale = 1;
}

bool NavButton::hit(double px, double py) const { return area_contains(px, py); }

void NavButton::on_frame() {
  const World& w = world();
  const TouchPoint& t = w.input.touch[0];
  // A button acts as the finger goes down, without waiting for the release.
  if (t.pressed && hit(t.x, t.y) && global.popup_open == 0) navigate();
  const Controller& c = *w.first<Controller>();
  color = global.screen == target ? c.main_color : c.main_color_ore;
}

void NavButton::navigate() {
  World& w = world();
  Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();
  ButtonShop& bar = *w.first<ButtonShop>();
  const int shown = static_cast<int>(global.screen);

  if (shown == 0) {
    // Open: the main scene shrinks away and the bar rises. The combo's zoom is
    // cleared; pressed while a closing movement runs, the scene keeps that
    // movement's scale, so the two movements together end where they began.
    shop.y = slider_pos;
    c.to_shop = 1;
    c.backx = c.movement_scale();
    c.up_mode3 = 0;
    c.arm(0, c.mnmult);
    global.screen = target;
    bar.moving = 1;
  } else if (shown == target) {
    // Close: back to the main screen.
    slider_pos = shop.y;
    c.to_main = 1;
    c.arm(1, c.mnmult);
    global.screen = 0;
    bar.moving = 1;
  } else {
    // Between list screens at once, each keeping its own scroll position.
    remembered_position(w, shown) = shop.y;
    global.screen = target;
    shop.y = slider_pos;
  }

  global.shop_items_number = list_rows(w, target);
  // The share panel belongs to the statistics screen: it fades out as the screen is left.
  if (shown == 3 && global.screen != 3) close_sharing(w);
  if (target == 3 && global.screen == 3) {
    // The statistics texts are rebuilt for the screen just entered, under its share panel.
    open_sharing(w);
    ButtonStats& stats = *w.first<ButtonStats>();
    stats.ready = 0;
    stats.arm(0, 10);
  }
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_button"), 1, false);
    sound.set_pitch(voice, w.random.uniform(0.9, 1.1));
  }
  pressed();
}

void NavButton::draw_button(Canvas& cv) const {
  const Controller& c = *world().first<Controller>();
  const double n = std::round(td / kSd) - 6;
  cv.sprite(kButton, 3, ar0 - kSd * n / 2 - 5 * kSd, ar1, 1, 1, 0, color, 1);
  // The middle reaches two units under the right cap, drawn next, so that no rounding of where
  // the two meet leaves a column of the bar showing between them.
  cv.sprite(kButton, 4, ar0 - kSd * n / 2 + 3 * kSd, ar1, n - 6 + 2 / kSd, 1, 0, color, 1);
  cv.sprite(kButton, 5, ar0 + kSd * n / 2 - 3 * kSd, ar1, 1, 1, 0, color, 1);
  cv.text(c.main_font, ar2, ar0, ar1, HAlign::center, VAlign::middle, color);
}

void NavButton::draw_badge(Canvas& cv) const {
  if (enabled_count <= 0) return;
  const double bx = ar0 + td / 2 - 15, by = ar1 - 67;
  cv.sprite(spr("sp_enabled_count"), 1, bx, by);
  // Up to three digits stay inside the badge's circle.
  const std::string count = plain_number(enabled_count);
  const FontId font = fit_text(*world().platform.text, {fnt("font7"), fnt("font5")}, count, 48);
  cv.text(font, count, bx, by, HAlign::center, VAlign::middle, make_color(0, 0, 0));
}

void NavButton::dump_button(nlohmann::json& o) const {
  o["ar0"] = ar0;
  o["ar1"] = ar1;
  o["ar11"] = ar11;
  o["ar2"] = ar2;
  o["td"] = td;
  o["color"] = color;
}

}  // namespace pr
