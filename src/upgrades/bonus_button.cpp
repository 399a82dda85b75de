#include "upgrades/bonus_button.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "core/press_bounce.h"
#include "engine/world.h"
#include "upgrades/boost_popup.h"

namespace pr {

void BonusButton::on_create() {
  World& w = world();
  // In front of the lists and the header.
  depth = 10;
  sprite = spr("sp_bonus_button");
  alpha = 0.85;
  ar0 = w.view.left + w.view.width - 66;
  ar1 = w.view.top + 350;
  x = ar0 - 59;
  y = ar1;
  td = w.platform.text->width(fnt("main_font"), "Boost");
}

void BonusButton::on_timer(int n) {
  if (n == 0) {
    world().create<BoostPopup>(0, 0);
  } else if (n == 1) {
    // Recovered.
    ads_ready = 1;
    alpha = 0.85;
  }
}

void BonusButton::on_tap_released() {
  World& w = world();
  if (global.popup_open != 0 || w.exists<BoostPopup>() || ads_ready != 1) return;
  press = 1;
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_button"), 1, false);
    sound.set_pitch(voice, w.random.uniform(1.3, 1.5));
  }
}

void BonusButton::on_frame() {
  // The press: down to 0.8, back to 1, and the popup one frame later.
  if (press_bounce(press, xscale, mmin)) arm(0, 1);
  yscale = xscale;
}

void BonusButton::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  if (global.boost_mode == 1) {
    // The label box with the seconds left.
    const SpriteId box = spr("sp_main_button");
    cv.sprite(box, 6, ar0 - 64 - td, ar1, td, 1);
    cv.sprite(box, 0, ar0 - td - 128, ar1);
    cv.sprite(box, 2, ar0 - 64, ar1);
    const double cx = ar0 - 64 - td / 2;
    cv.text(c.main_font, c.l_boost, cx, ar1 - 22, HAlign::center, VAlign::middle, c.main_color);
    cv.text(fnt("font5"), plain_number(std::round(c.boost_time / 30)) + c.l_sec, cx, ar1 + 31,
            HAlign::center, VAlign::middle, c.main_color_white);
    return;
  }
  cv.sprite(sprite, 0, x, y, xscale, yscale, 0, kUntinted, alpha);
  // What the offer shows as it opens is made ready before it is asked for.
  for (SpriteId s : {spr("sp_boost_plash"), spr("sp_boost_button"), spr("sp_boost_video")})
    cv.prepare(s, 0);
  // While recovering, the lit form rises from the bottom: 1 unit at first, all of it at the end.
  if (ads_ready == 0 && timer_running(1)) {
    const SpriteInfo& info = sprite_info(sprite);
    const double top = 0.04 * static_cast<double>(timer_left(1));
    cv.sprite_part(sprite, 1, 0, top, info.width, info.height - top, x - info.origin_x,
                   y - info.origin_y + top);
  }
}

void BonusButton::dump_fields(nlohmann::json& o) const {
  o["ads_ready"] = ads_ready;
  o["press"] = press;
  o["mmin"] = mmin;
  o["ar0"] = ar0;
  o["ar1"] = ar1;
  o["td"] = td;
}

}  // namespace pr
