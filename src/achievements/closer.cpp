/*
 * Follows a popup and starts its fade-out after a tap or the back key. Both arm timer 5, whose
 * close_target sets the popup's fading to 2, starts the button's press animation and plays a
 * click. The popup is looked up by id each time, so one that has gone is skipped.
 */
#include "achievements/closer.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_cup.h"
#include "achievements/achiev_popup_check.h"
#include "achievements/achiev_popup_unlock.h"
#include "achievements/achiev_popups.h"
#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void Closer::on_create() {
  sprite = spr("sp_popup_close");
  // It stands in front of every popup from its second frame on.
  arm(0, 1);
}

void Closer::on_timer(int n) {
  if (n == 0) depth -= 100;
  if (n == 5) close_target();
}

void Closer::close_target() {
  World& w = world();
  Entity* t = w.find(target);
  if (!t) return;
  if (t->kind() == AchievPopupUnlock::kKind) {
    auto* popup = static_cast<AchievPopupUnlock*>(t);
    // A popup already on its way out claims nothing more.
    if (popup->fading == 2) return;
    // Marks the popup as leaving, so a second close, such as the back key after a tap, returns at
    // the check above and does not arm the cup again.
    popup->fading = 2;
    press = 1;
    if (AchievCup* cup = w.first<AchievCup>()) cup->arm(0, 1);
  } else if (t->kind() == AchievPopupCheck::kKind) {
    auto* popup = static_cast<AchievPopupCheck*>(t);
    if (popup->fading == 2) return;
    popup->fading = 2;
    press = 1;
  }
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    const double waiting = static_cast<double>(w.first<Controller>()->ready_list().size());
    int voice = sound.play(snd("snd_click"), 1, false);
    // The more entries wait to be claimed, the lower the click: 5 waiting give pitch 0.95, none
    // give 1.
    sound.set_pitch(voice, 1 - waiting / 100);
  }
}

void Closer::on_tap_pressed() {
  // The button's own place is kept, not the finger's: a moving popup carries the button along, and
  // the release then no longer matches.
  press_x = x;
  press_y = y;
}

void Closer::on_tap_released() {
  // Only a tap on a button that stood still between press and release counts.
  if (x == press_x && y == press_y) arm(5, 1);
  press_x = press_y = 0;
}

void Closer::on_end_frame() {
  if (Entity* t = world().find(target)) {
    x = t->x + 1039;
    y = t->y + 102;
  }
  press_step(press, xscale);
  yscale = xscale;
}

void Closer::on_draw() {
  Canvas& cv = world().canvas;
  cv.sprite(spr("sp_popup_close_progress"), 0, x, y, xscale, xscale);
  cv.sprite(spr("sp_popup_close"), 0, x, y, xscale, xscale);
}

void Closer::dump_fields(nlohmann::json& o) const {
  o["target"] = target;
  o["press"] = press;
  o["press_x"] = press_x;
  o["press_y"] = press_y;
}

}  // namespace pr
