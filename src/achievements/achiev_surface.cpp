#include "achievements/achiev_surface.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "achievements/achiev_popup_check.h"
#include "achievements/achiev_tab.h"
#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

namespace {

constexpr double kImage = 1024;  // each image is this many units square
constexpr double kCell = 170;    // cells are this far apart
constexpr int kImageRows = 6;    // grid rows per image
const char* const kNames[] = {"achiev_surf", "achiev_surf1", "achiev_surf2"};

int* image_field(Controller& c, int k) {
  int* fields[] = {&c.achiev_surf, &c.achiev_surf1, &c.achiev_surf2};
  return fields[k];
}

}  // namespace

void AchievSurface::on_create() {
  // Among the list screens' rows, under the bar and the popups.
  depth = 50;
  arm(0, 2);
}

void AchievSurface::on_timer(int n) {
  // Drawing into the images happens in the draw phase, so that it is part of the
  // frame's recorded drawing.
  if (n == 0) render_due_ = true;
  if (n == 1) hit_test();
}

void AchievSurface::render() {
  World& w = world();
  Canvas& cv = w.canvas;
  Controller& c = *w.first<Controller>();
  for (int k = 0; k < 3; ++k) {
    int* field = image_field(c, k);
    cv.surface_free(*field);
    *field = cv.surface_create(kNames[k], kImage, kImage);
  }
  // The cells by slot.
  std::vector<const AchievTab*> by_slot(kAchievements + 1, nullptr);
  for (const AchievTab* cell : w.all<AchievTab>()) {
    const int s = static_cast<int>(cell->sur_num);
    if (s >= 1 && s <= kAchievements) by_slot[s] = cell;
  }
  for (int k = 0; k < 3; ++k) {
    cv.surface_set_target(*image_field(c, k));
    for (int b = 0; b < kImageRows; ++b) {
      for (int a = 0; a < 6; ++a) {
        const int slot = a + 1 + 6 * b + 36 * k;
        if (slot > kAchievements || !by_slot[slot]) continue;
        const AchievTab& cell = *by_slot[slot];
        const double cx = 85 + kCell * a, cy = 85 + kCell * b;
        cv.sprite(spr("sp_stats_share2"), 0, cx, cy, 0.95, 0.95);
        if (cell.ach_sprite >= 0)
          cv.sprite(cell.ach_sprite, static_cast<int>(cell.ach_image), cx, cy, 0.95, 0.95, 0,
                    cell.cover_color, 1);
        if (cell.ach_upgrade >= 1)
          cv.sprite(spr("sp_achiev_upgrade_nums"), static_cast<int>(cell.ach_num), cx, cy, 1, 1,
                    0, cell.cover_color, 1);
      }
    }
    cv.surface_reset_target();
  }
}

void AchievSurface::on_begin_frame() { frame_screen = global.screen; }

void AchievSurface::on_frame() {
  if (global.screen != 3) return;
  const TouchPoint& t = world().input.touch[0];
  if (t.pressed && global.popup_open == 0) {
    // The press that brought the screen up was the button's: the grid only now lies
    // under the finger, and its release is no tap on a cell.
    const bool shown_before = frame_screen == 3;
    press_x = shown_before ? t.x : 0;
    press_y = shown_before ? t.y : 0;
  }
  // A quick click or a touchpad tap goes down and up within one frame: its release
  // counts as well as one a frame later.
  if (t.released && global.popup_open == 0) arm(1, 1);
}

void AchievSurface::hit_test() {
  World& w = world();
  const View& v = w.view;
  const TouchPoint& t = w.input.touch[0];
  const double cx = v.left + v.width / 2, left = cx - 589;
  const double shop_y = w.first<Shop>()->y;
  const bool still = std::fabs(t.x - press_x) < 5 && std::fabs(t.y - press_y) < 5;
  press_x = press_y = 0;
  if (!still || !(t.x > left && t.x < cx + 506) ||
      !(t.y > v.height / 2 + 10 && t.y < v.height / 2 + 2455))
    return;
  column = std::round((t.x - left) / kCell);
  row = std::round((t.y - (shop_y + 1300)) / kCell);
  // Column index 0 is the margin left of the grid: it would otherwise answer with
  // the last cell of the row above.
  if (column < 1 || column > 6) return;
  const double slot = column + 6 * row;
  for (const AchievTab* cell : w.all<AchievTab>()) {
    if (cell->sur_num != slot) continue;
    auto* p = w.create<AchievPopupCheck>(0, 0);
    p->achiev_sprite = cell->ach_sprite;
    p->achiev_image = cell->ach_image;
    p->achiev_name = cell->ach_name;
    p->achiev_description = cell->ach_description;
    p->achiev_upgrade = cell->ach_upgrade;
    p->achiev_preff = cell->ach_preff;
    p->achiev_num = cell->ach_num;
    if (global.sound == 1) {
      Sound& sound = *w.platform.sound;
      int voice = sound.play(snd("snd_click"), 1, false);
      sound.set_pitch(voice, w.random.uniform(0.9, 1.1));
    }
    break;
  }
}

void AchievSurface::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  Controller& c = *w.first<Controller>();
  if (render_due_) {
    render_due_ = false;
    render();
  }
  if (global.screen != 3 || c.to_shop != 0) return;
  // The platform may have discarded the images (the game went to the background).
  if (!cv.surface_exists(c.achiev_surf)) {
    if (!timer_running(0)) arm(0, 1);
    return;
  }
  const View& v = w.view;
  const double left = v.left + v.width / 2 - kImage / 2, middle = v.height / 2;
  const double top = w.first<Shop>()->y + v.height / 2 + 180;
  for (int k = 0; k < 3; ++k) {
    const double image_top = top + kImage * k;
    // Nothing above the middle of the view: that half belongs to the header.
    const double skip = std::clamp(middle - image_top, 0.0, kImage);
    if (skip >= kImage) continue;
    cv.draw_surface_part(*image_field(c, k), 0, skip, kImage, kImage - skip, left,
                         image_top + skip);
  }
}

void AchievSurface::dump_fields(nlohmann::json& o) const {
  o["press_x"] = press_x;
  o["press_y"] = press_y;
  o["column"] = column;
  o["row"] = row;
  o["frame_screen"] = frame_screen;
}

}  // namespace pr
