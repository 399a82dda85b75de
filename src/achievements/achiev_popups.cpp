/*
 * Keeps the shop's list of open popups in step with the flag that blocks taps, and holds the
 * per-frame steps and drawing shared by the popups. A popup keeps the number it got on joining and
 * hands it back on leaving. The step functions hold no state of their own: they advance variables
 * owned by the caller.
 */
#include "achievements/achiev_popups.h"

#include <algorithm>

#include "achievements/achiev_popup_check.h"
#include "achievements/achiev_popup_unlock.h"
#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"
#include "shop/shop.h"
#include "upgrades/boost_popup.h"

namespace pr {

double join_popup_stack(World& w) {
  std::vector<double>& list = w.first<Shop>()->popup_list;
  const double num = static_cast<double>(list.size());
  list.push_back(num);
  global.popup_open = 1;
  return num;
}

void leave_popup_stack(World& w, double popup_num) {
  std::vector<double>& list = w.first<Shop>()->popup_list;
  // Removes one entry at most, so another popup holding an equal number keeps its own and taps
  // stay blocked.
  if (auto it = std::find(list.begin(), list.end(), popup_num); it != list.end()) list.erase(it);
  std::sort(list.begin(), list.end());
  // The boost's popup is checked separately, as an empty list alone does not show that it has
  // gone.
  if (list.empty() && !w.exists<BoostPopup>()) global.popup_open = 0;
}

bool achievement_popup_open(const World& w) {
  return w.exists<AchievPopupUnlock>() || w.exists<AchievPopupCheck>();
}

bool press_step(double& press, double& scale) {
  if (press == 1) {
    // The test comes before the subtraction, so from 1 the scale runs 0.91, 0.82, 0.73, and the
    // next frame only turns press to 2.
    if (scale > 0.8) scale -= 0.09;
    else press = 2;
  } else if (press == 2) {
    if (scale < 1) {
      scale += 0.09;
    } else {
      // Back to idle, so a press reports its end just once.
      press = 0;
      return true;
    }
  }
  return false;
}

void fade_in_step(double& alpha, double& fading) {
  if (fading != 0) return;
  alpha += 0.05;
  // Fifteen steps of 0.05 may sum to just under 0.75; the tolerance avoids a sixteenth.
  if (alpha >= 0.75 - 1e-9) {
    alpha = 0.75;
    fading = 1;
  }
}

void draw_popup(World& w, double alpha, SpriteId panel, double px, double py,
                const AchievShown& a, const std::string& title, double name_y,
                double description_y) {
  Canvas& cv = w.canvas;
  const View& v = w.view;
  const Controller& c = *w.first<Controller>();
  const double cx = px + 561;
  const bool levelled = a.level > 0;
  cv.rect(v.left, v.top, v.left + v.width, v.top + v.height, make_color(0, 0, 0), alpha);
  cv.sprite(panel, 0, px, py);
  // Sprite -1 is a record's default and means there is no picture to draw.
  if (a.sprite >= 0) cv.sprite(a.sprite, static_cast<int>(a.image), cx, py + 90);
  if (!title.empty())
    cv.text(fnt("font3"), title, cx, py + 205, HAlign::center, VAlign::middle, c.main_color);
  cv.text(fnt("font1"), levelled ? a.name + a.preff : a.name, cx, name_y, HAlign::center,
          VAlign::middle, c.main_color);
  cv.text_wrapped(fnt("font9"), levelled ? a.description + a.postf : a.description, cx,
                  description_y, HAlign::center, VAlign::middle, 70, 1020, c.main_color_grey_l);
  if (levelled) cv.sprite(spr("sp_achiev_upgrade_nums"), static_cast<int>(a.badge), cx, py + 90);
}

}  // namespace pr
