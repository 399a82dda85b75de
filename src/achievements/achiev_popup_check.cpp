#include "achievements/achiev_popup_check.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_catalogue.h"
#include "achievements/achiev_popup_unlock.h"
#include "achievements/closer.h"
#include "achievements/popup_stack.h"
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
  w.create<Closer>(x + 1039, y + 102, id(), depth - 0.5);
}

void AchievPopupCheck::on_frame() {
  World& w = world();
  if (fading == 0) {
    alpha += 0.05;
    if (alpha >= 0.75 - 1e-9) {
      alpha = 0.75;
      fading = 1;
    }
  } else if (fading == 2) {
    alpha -= 0.1;
    if (alpha <= 1e-9) {
      for (Closer* b : w.all<Closer>())
        if (b->target == id()) b->destroy();
      leave_popup_stack(w, popup_num);
      destroy();
      return;
    }
  }
  // A press anywhere off the panel closes it.
  const TouchPoint& t = w.input.touch[0];
  if (t.pressed && !area_contains(t.x, t.y)) fading = 2;
}

void AchievPopupCheck::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const View& v = w.view;
  const Controller& c = *w.first<Controller>();
  const double px = plash_x, py = plash_y, cx = px + 561;
  const bool levelled = achiev_upgrade > 0;
  cv.rect(v.left, v.top, v.left + v.width, v.top + v.height, make_color(0, 0, 0), alpha);
  cv.sprite(sprite, 0, px, py);
  if (achiev_sprite >= 0) cv.sprite(achiev_sprite, static_cast<int>(achiev_image), cx, py + 90);
  cv.text(fnt("font1"), levelled ? achiev_name + achiev_preff : achiev_name, cx, py + 240,
          HAlign::center, VAlign::middle, c.main_color);
  cv.text_wrapped(fnt("font9"), levelled ? achiev_description + achiev_postf : achiev_description,
                  cx, py + 375, HAlign::center, VAlign::middle, 70, 1020, c.main_color_grey_l);
  if (levelled)
    cv.sprite(spr("sp_achiev_upgrade_nums"), static_cast<int>(achiev_num), cx, py + 90);
}

void AchievPopupCheck::dump_fields(nlohmann::json& o) const {
  o["achiev_sprite"] =
      achiev_sprite >= 0 ? nlohmann::json(sprite_info(achiev_sprite).name) : nullptr;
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
