/*
 * Shows an achievement's details over a darkened view until a press off the panel or another
 * setter of fading closes it. Creation places the panel and blocks taps, timer 0 then joins the
 * popup stack and adds the close button, and each frame moves the fade along. Once faded out, the
 * popup removes its button, leaves the stack and destroys itself.
 */
#include "achievements/achiev_popup_check.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_catalogue.h"
#include "achievements/achiev_popup_unlock.h"
#include "achievements/closer.h"
#include "achievements/achiev_popups.h"
#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void AchievPopupCheck::on_create() {
  const View& v = world().view;
  sprite = spr("sp_popup_plash_small");
  depth = AchievPopupUnlock::kDepth;
  alpha = 0;
  x = v.left + v.width / 2 - 561;
  y = v.top + v.height / 2 - 255;
  plash_x = x;
  plash_y = y;
  global.popup_open = 1;
  // The texts and badge depend on achiev_upgrade, which must be set before this timer fires.
  arm(0, 1);
}

void AchievPopupCheck::on_timer(int n) {
  if (n != 0) return;
  World& w = world();
  const Controller& c = *w.first<Controller>();
  // Level 1 (an item achievement not yet unlocked) shows as its first level.
  const AchievLevel& level = achievement_level(achiev_upgrade);
  achiev_preff = achiev_upgrade > 0 ? level.suffix : "";
  achiev_postf = level_postfix(c, achiev_upgrade);
  achiev_num = level.badge;
  popup_num = join_popup_stack(w);
  depth = AchievPopupUnlock::kDepth - popup_num;
  // Half a step in front of the panel keeps the button behind the next popup: number 2 lies at
  // -12, its button at -12.5 and number 3 at -13.
  w.create<Closer>(x + 1039, y + 102, id(), depth - 0.5);
}

void AchievPopupCheck::on_frame() {
  World& w = world();
  fade_in_step(alpha, fading);
  if (fading == 2) {
    alpha -= 0.1;
    // From 0.75 the fade-out takes eight frames. The tolerance keeps a rounding remainder near
    // zero from adding another.
    if (alpha <= 1e-9) {
      // Matching on the target spares the close buttons of other open popups.
      for (Closer* b : w.all<Closer>())
        if (b->target == id()) b->destroy();
      leave_popup_stack(w, popup_num);
      destroy();
      return;
    }
  }
  // A press anywhere off the panel closes it.
  const TouchPoint& t = w.input.touch[0];
  // This also works during the fade-in, since fade_in_step does nothing once fading is 2.
  if (t.pressed && !area_contains(t.x, t.y)) fading = 2;
}

void AchievPopupCheck::on_draw() {
  draw_popup(world(), alpha, sprite, plash_x, plash_y,
             {achiev_sprite, achiev_image, achiev_name, achiev_description, achiev_preff,
              achiev_postf, achiev_upgrade, achiev_num},
             "", plash_y + 240, plash_y + 375);
}

void AchievPopupCheck::dump_fields(nlohmann::json& o) const {
  o["achiev_sprite"] = sprite_dump_name(achiev_sprite);
  o["achiev_image"] = achiev_image;
  o["achiev_name"] = achiev_name;
  o["achiev_description"] = achiev_description;
  o["achiev_upgrade"] = achiev_upgrade;
  o["achiev_preff"] = achiev_preff;
  o["achiev_postf"] = achiev_postf;
  o["achiev_num"] = achiev_num;
  o["fading"] = fading;
  o["popup_num"] = popup_num;
  o["plash_x"] = plash_x;
  o["plash_y"] = plash_y;
}

}  // namespace pr
