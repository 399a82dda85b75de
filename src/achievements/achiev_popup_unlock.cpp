#include "achievements/achiev_popup_unlock.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_catalogue.h"
#include "achievements/achiev_surface.h"
#include "achievements/achiev_tab.h"
#include "achievements/achiev_popups.h"
#include "achievements/closer.h"
#include "achievements/sharing_fb_achiev.h"
#include "achievements/sharing_tw_achiev.h"
#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

namespace {

// The panel's rest and start heights.
double rest_y(const View& v) { return v.top + v.height / 2 - 458; }
double start_y(const View& v) { return v.top + v.height + 542; }

}  // namespace

void AchievPopupUnlock::on_create() {
  const View& v = world().view;
  sprite = spr("sp_popup_plash");
  depth = kDepth;
  alpha = 0;
  x = v.left + v.width / 2 - 561;
  y = start_y(v);
  plash_x = x;
  plash_y = y;
  global.popup_open = 1;

  // The slide-in: fast towards a point 100 above the rest, then a third of the
  // remaining distance a frame for three frames, then pinned at the rest.
  menu_in.add_step(0, [this] {
    const View& v = world().view;
    yplus = (start_y(v) - (rest_y(v) - 100)) / 9.5 + 40;
  });
  menu_in.add_step(10.2, [this] { yplus = (y - rest_y(world().view)) / 3; });
  menu_in.add_step(13.8, [this] {
    y = rest_y(world().view);
    yplus = 0;
  });
  // Closing the game lets the unlock finish.
  arm(0, 1, true);
}

void AchievPopupUnlock::on_begin_frame() {
  menu_in.advance();
  y -= yplus;
  x -= xplus;
}

void AchievPopupUnlock::on_timer(int n) {
  if (n == 0) open();
  if (n == 1) pay_reward();
}

void AchievPopupUnlock::open() {
  World& w = world();
  Controller& c = *w.first<Controller>();

  // How the level shows; level 0 shows none of it.
  const AchievLevel& level = achievement_level(achiev_upgrade);
  achiev_preff = achiev_upgrade > 0 ? level.suffix : "";
  achiev_postf = level_postfix(c, achiev_upgrade);
  achiev_num = level.badge;

  // The cell takes the level; a further level of an item achievement is no new unlock.
  if (achiev_upgrade < 3) c.achiev_unlocked += 1;
  if (AchievTab* cell = achievement_cell(w, num)) {
    cell->ach_num = achiev_num;
    cell->ach_upgrade = achiev_upgrade;
    cell->arm(2, 1, true);
  }
  // The grid is rendered again after the cell has been marked.
  if (AchievSurface* grid = w.first<AchievSurface>()) grid->arm(0, 1);

  compute_reward();

  // A later popup covers an earlier one.
  popup_num = join_popup_stack(w);
  depth = kDepth - popup_num;

  // Its buttons, drawn over the panel.
  w.create<Closer>(x, y, id(), depth - 0.5);
  w.create<SharingFbAchiev>(x, y, id(), depth - 0.5);
  w.create<SharingTwAchiev>(x, y, id(), depth - 0.5);

  menu_in.start(0, 1.2, false);
}

void AchievPopupUnlock::compute_reward() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  double amount = c.achievement_reward();
  // The first share of the game is worth far more.
  if (c.first_share == 0) amount = sat_mul(amount, 2000);
  // Never less than one unit of the current tier.
  if (amount / global.costmod < 1) amount = global.costmod;
  sharing_money_r = amount;
  sharing_money = reward_amount(amount / global.costmod);
  ore_width = w.platform.text->width(c.main_font2, sharing_money) / 2 + 30;
}

void AchievPopupUnlock::pay_reward() {
  // Both share buttons may end their press: the reward is paid once.
  if (shared != 0) return;
  World& w = world();
  Controller& c = *w.first<Controller>();
  shared = 1;
  global.ore_count = sat_add(global.ore_count, sharing_money_r);
  c.arm(6, 2);
  if (c.first_share == 0) {
    c.first_share = 1;
    IniStore& ini = *w.platform.ini;
    ini.open(kSaveFile);
    ini.write_real("obj_controller", "first_share", 1);
    ini.close();
  }
}

void AchievPopupUnlock::on_frame() {
  plash_x = x;
  plash_y = y;
  fade_in_step(alpha, fading);
  if (fading == 2) {
    // Out to the left, ever faster.
    alpha -= 0.1;
    x -= 120;
    xplus += 40;
    if (alpha <= 1e-9) close_up();
  }
}

void AchievPopupUnlock::close_up() {
  World& w = world();
  // A post that went out is paid whether or not the popup waits for its payment.
  if (timer_running(1)) {
    disarm(1);
    pay_reward();
  }
  for (Closer* b : w.all<Closer>())
    if (b->target == id()) b->destroy();
  for (SharingFbAchiev* b : w.all<SharingFbAchiev>())
    if (b->target == id()) b->destroy();
  for (SharingTwAchiev* b : w.all<SharingTwAchiev>())
    if (b->target == id()) b->destroy();
  leave_popup_stack(w, popup_num);
  destroy();
}

void AchievPopupUnlock::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const Controller& c = *w.first<Controller>();
  const double px = plash_x, py = plash_y, cx = px + 561;
  draw_popup(w, alpha, sprite, px, py,
             {achiev_sprite, achiev_image, achiev_name, achiev_description, achiev_preff,
              achiev_postf, achiev_upgrade, achiev_num},
             c.l_achiev_unlocked, py + 273, py + 397);
  cv.text(fnt("font9"), c.l_achiev_share, cx, py + 584, HAlign::center, VAlign::middle,
          c.main_color_grey_l);
  cv.sprite(spr("sp_main_samorodok"), static_cast<int>(c.ore_picture), cx - ore_width, py + 694,
            1, 1, 0, c.ore_color, 1);
  cv.text(c.main_font2, sharing_money, cx, py + 694, HAlign::center, VAlign::middle,
          c.main_color);
  cv.text(fnt("font7"), c.l_achiev_or, cx, py + 860, HAlign::center, VAlign::middle,
          c.main_color_grey_l);
}

void AchievPopupUnlock::dump_fields(nlohmann::json& o) const {
  o["num"] = num;
  o["achiev_upgrade"] = achiev_upgrade;
  o["achiev_sprite"] = sprite_dump_name(achiev_sprite);
  o["achiev_image"] = achiev_image;
  o["achiev_name"] = achiev_name;
  o["achiev_description"] = achiev_description;
  o["achiev_preff"] = achiev_preff;
  o["achiev_postf"] = achiev_postf;
  o["achiev_num"] = achiev_num;
  o["sharing_money_r"] = sharing_money_r;
  o["sharing_money"] = sharing_money;
  o["ore_width"] = ore_width;
  o["fading"] = fading;
  o["shared"] = shared;
  o["popup_num"] = popup_num;
  o["plash_x"] = plash_x;
  o["plash_y"] = plash_y;
  o["yplus"] = yplus;
  o["xplus"] = xplus;
}

}  // namespace pr
