#include "social/sharing_button.h"

#include <nlohmann/json.hpp>

#include "core/globals.h"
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
  if (!panel) {
    destroy();
    return;
  }
  alpha = panel->alpha;
  if (press == 1) {
    xscale -= mmin;
    if (xscale <= 0.8) press = 2;
  } else if (press == 2) {
    xscale += mmin;
    if (xscale >= 1) {
      // At rest again; the steps do not add up to exactly 1 in binary.
      xscale = 1;
      press = 0;
      arm(0, 1);
    }
  }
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
