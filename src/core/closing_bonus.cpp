/*
 * Draws the closing bonus as a badge of two end pieces around a stretched middle, sized to its
 * percentage text. The controller's closing_on drives the fade: on_frame derives geometry and
 * alpha from the controller, and on_draw places the pieces and texts by them.
 */
#include "core/closing_bonus.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/number_format.h"
#include "engine/world.h"

namespace pr {

namespace {
std::string percent_text(double p) { return '+' + plain_number(p) + '%'; }
}  // namespace

void ClosingBonus::on_create() {
  const View& v = world().view;
  ar0 = v.left + 50;
  ar1 = v.top + 350;
  alpha = 0;
  sd = sprite_info(spr("sp_main_button")).width / sep;
  cl = std::round(td / sd);
  pg = ar0;
}

void ClosingBonus::on_frame() {
  const Controller* c = world().first<Controller>();
  td = world().platform.text->width(c->main_font, percent_text(std::round(c->closing_pers))) - 50;
  cl = std::round(td / sd);
  pg = ar0;
  zg = ar0 + 64 + td;
  // State 1 fades in over 250 frames from nothing; state 2 fades out over 100, but only while the
  // percentage is 10 or less; any other state hides the badge at once.
  if (c->closing_on == 1) {
    alpha = std::min(1.0, alpha + 0.004);
  } else if (c->closing_on == 2) {
    if (c->closing_pers <= 10) alpha = std::max(0.0, alpha - 0.01);
  } else {
    alpha = 0;
  }
}

void ClosingBonus::on_draw() {
  const Controller* c = world().first<Controller>();
  Canvas& cv = world().canvas;
  const SpriteId button = spr("sp_main_button");
  cv.sprite(button, 6, ar0 + 64, ar1, td, 1, 0, kUntinted, alpha);
  cv.sprite(button, static_cast<int>(ppr), pg, ar1, 1, 1, 0, kUntinted, alpha);
  cv.sprite(button, static_cast<int>(zzr), zg, ar1, 1, 1, 0, kUntinted, alpha);
  // Centred on the middle's width rounded to whole steps of sd: with sd 10 and td 94, cl is 9 and
  // the text sits 45 right of the middle's start.
  const double tx = ar0 + 64 + sd * cl / 2;
  cv.text(c->main_font, percent_text(std::floor(c->closing_pers)), tx, ar1 - 21, HAlign::center,
          VAlign::middle, c->main_color, alpha);
  cv.text(fnt("font5"), c->l_per_tap, tx, ar1 + 28, HAlign::center, VAlign::middle,
          c->main_color_white, alpha);
}

void ClosingBonus::dump_fields(nlohmann::json& o) const {
  o["ar0"] = ar0;
  o["ar1"] = ar1;
  o["sep"] = sep;
  o["sd"] = sd;
  o["td"] = td;
  o["cl"] = cl;
  o["pg"] = pg;
  o["zg"] = zg;
  o["ppr"] = ppr;
  o["zzr"] = zzr;
}

}  // namespace pr
