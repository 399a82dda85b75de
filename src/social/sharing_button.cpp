/*
 * Gives the panel's buttons their shared life: a tap starts the press animation, its end arms
 * timer 0, and the timer calls the derived act(). Each frame also copies the panel's alpha.
 */
#include "social/sharing_button.h"

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "core/press_bounce.h"
#include "engine/world.h"
#include "social/sharing.h"

namespace pr {

namespace {

constexpr SpriteId kShare = spr("sp_stats_share");

}  // namespace

void SharingButton::on_create() {
  sprite = kShare;
  alpha = 0;
}

void SharingButton::on_frame() {
  const Sharing* panel = world().first<Sharing>();
  // The panel destroys only itself at the end of its fade; its buttons notice here and follow.
  if (!panel) {
    destroy();
    return;
  }
  alpha = panel->alpha;
  if (press_bounce(press, xscale, mmin)) arm(0, 1);
  yscale = xscale;
}

void SharingButton::on_timer(int n) {
  if (n == 0) act();
}

void SharingButton::on_tap_released() {
  // A second tap during the animation starts it again; the action still runs once.
  if (global.popup_open == 0) press = 1;
}

void SharingButton::on_draw() {
  Canvas& cv = world().canvas;
  cv.sprite(kShare, 0, x, y, xscale, yscale, 0, kUntinted, alpha);
  cv.sprite(kShare, picture_, x, y, xscale, yscale, 0, kUntinted, alpha);
}

void SharingButton::dump_fields(nlohmann::json& o) const {
  o["press"] = press;
  o["mmin"] = mmin;
}

}  // namespace pr
