#include "core/sound_button.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "core/press_bounce.h"
#include "engine/world.h"

namespace pr {

void SoundButton::on_create() {
  const View& v = world().view;
  // In front of the header it stands on and of the rows passing behind it; popups cover it.
  depth = 10;
  sprite = spr("sp_sound_button");
  image_speed = 0;
  // The header's top-left corner: the ore count, however long, keeps 127 units from the edge.
  x = v.left + 70;
  y = v.top + 80;
  image_index = global.sound == 1 ? 0 : 1;
}

void SoundButton::on_tap_released() {
  World& w = world();
  if (global.popup_open != 0) return;
  // The switch acts at once: a player who silences the game hears nothing more of it.
  w.first<Controller>()->toggle_sound();
  press = 1;
  if (global.sound == 1) {
    Sound& sound = *w.platform.sound;
    int voice = sound.play(snd("snd_button"), 1, false);
    sound.set_pitch(voice, w.random.uniform(1.3, 1.5));
  }
}

void SoundButton::on_frame() {
  press_bounce(press, xscale, mmin);
  yscale = xscale;
  // The picture follows the switch, also when the M key turned it.
  image_index = global.sound == 1 ? 0 : 1;
}

void SoundButton::on_draw() {
  world().canvas.sprite(sprite, static_cast<int>(image_index), x, y, xscale, yscale, 0,
                        kUntinted, 1);
}

void SoundButton::dump_fields(nlohmann::json& o) const {
  o["press"] = press;
  o["mmin"] = mmin;
  o["sound"] = global.sound;
}

}  // namespace pr
