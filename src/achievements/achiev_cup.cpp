#include "achievements/achiev_cup.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_popup_unlock.h"
#include "achievements/achiev_popups.h"
#include "achievements/achiev_unlocker.h"
#include "achievements/ready_list.h"
#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

namespace {

// The boost button stands where the cup would; while a boost runs its label
// takes more room still.
bool boost_button_exists(const World& w) {
  for (const auto& e : w.entities())
    if (e->alive() && e->kind() == "bonus_button") return true;
  return false;
}

// A claim whose popup has not opened yet, or an unlock popup still shown: a popup is
// under way for the last claim, and the next claim waits for its close.
bool claim_under_way(const World& w) {
  if (w.exists<AchievUnlocker>()) return true;
  for (const AchievPopupUnlock* p : w.all<AchievPopupUnlock>())
    if (p->fading != 2) return true;
  return false;
}

}  // namespace

void AchievCup::on_create() {
  sprite = spr("sp_achiev_cup");
  // In front of the screens and the tap feedback, behind the popups.
  depth = -5;
  visible = false;
}

void AchievCup::on_frame() {
  World& w = world();
  ach_ready_num = static_cast<double>(w.first<Controller>()->ready_list().size());
  visible = ach_ready_num > 0;
  if (!visible) return;
  if (press_step(press, xscale)) arm(0, 1);
  yscale = xscale;
  const View& v = w.view;
  x = v.left + v.width - 138;
  y = v.top + 350;
  if (boost_button_exists(w)) {
    x -= 168;
    if (global.boost_mode == 1) x -= 207;
  }
}

void AchievCup::on_tap_released() {
  World& w = world();
  if (global.popup_open != 0 || w.first<Controller>()->ready_list().empty()) return;
  // Between a claim and its popup the game is not blocked yet, but the cup is.
  if (timer_running(0) || claim_under_way(w)) return;
  press = 1;
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_button"), 1, false);
    sound.set_pitch(voice, w.random.uniform(1.3, 1.5));
  }
}

void AchievCup::on_timer(int n) {
  if (n == 0) claim();
}

void AchievCup::claim() {
  World& w = world();
  // One claim per popup, however the presses that asked for it overlapped.
  if (claim_under_way(w)) return;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  std::optional<std::string> entry =
      take_oldest_ready_entry(ini, w.first<Controller>()->ready_list());
  ini.close();
  if (!entry) return;
  if (auto e = parse_ready_entry(*entry)) {
    w.create<AchievUnlocker>(0, 0, e->number, e->level);
  } else {
    // An entry no achievement answers to (an edited save) is dropped, and the
    // next one comes as though its popup had been closed.
    arm(0, 1);
  }
}

void AchievCup::on_draw() {
  const Controller& c = *world().first<Controller>();
  Canvas& cv = world().canvas;
  cv.sprite(sprite, 0, x, y, xscale, xscale);
  cv.text_scaled(fnt("font7"), plain_number(ach_ready_num), x, y - 26, HAlign::center,
                 VAlign::middle, xscale, xscale, c.main_color_white);
}

void AchievCup::dump_fields(nlohmann::json& o) const {
  o["ach_ready_num"] = ach_ready_num;
  o["press"] = press;
}

}  // namespace pr
