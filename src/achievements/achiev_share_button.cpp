/*
 * Runs a tap through a press animation before anything is posted: an accepted release sets press,
 * press_step in on_end_frame drives it, and its true result arms timer 0, which starts the reward,
 * posts and spreads the shared state through timer 2.
 */
#include "achievements/achiev_share_button.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_popups.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void AchievShareButton::on_create() { sprite = spr("sp_popup_fbtw"); }

void AchievShareButton::on_tap_released() {
  if (global.popup_open == 1 && shared == 0) press = 1;
}

void AchievShareButton::on_timer(int n) {
  if (n == 0) {
    // The reward follows five frames later, whatever becomes of the post; closing
    // the game lets it be paid.
    if (Entity* popup = world().find(target)) popup->arm(1, 5, true);
    post();
    arm(2, 1);
    share_others();
  } else if (n == 2) {
    shared = 1;
  }
}

void AchievShareButton::on_end_frame() {
  // Copied from the popup each time, so the button travels with it and keeps its last place once
  // the popup is gone.
  if (Entity* popup = world().find(target)) {
    x = popup->x + dx_;
    y = popup->y + 880;
  }
  if (press_step(press, xscale)) arm(0, 1);
  yscale = xscale;
}

void AchievShareButton::on_draw() {
  Canvas& cv = world().canvas;
  cv.sprite(sprite, frame_, x, y, xscale, xscale);
  if (shared == 1) cv.sprite(sprite, shared_frame_, x, y, xscale, xscale);
}

void AchievShareButton::dump_fields(nlohmann::json& o) const {
  o["target"] = target;
  o["press"] = press;
  o["shared"] = shared;
}

}  // namespace pr
