#include "upgrades/gnome.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

namespace {

const SoundId kWork1[] = {snd("snd_gnome1_1"), snd("snd_gnome1_2"), snd("snd_gnome1_3"),
                          snd("snd_gnome1_4"), snd("snd_gnome1_5")};
const SoundId kWork2[] = {snd("snd_gnome2_1"), snd("snd_gnome2_2"), snd("snd_gnome2_3"),
                          snd("snd_gnome2_4"), snd("snd_gnome2_5")};

}  // namespace

void Gnome::on_create() {
  // In front of the main scene, behind the lists, the header and the chips.
  depth = 900;
  const bool left = side_ == GnomeSide::left;
  sprite = left ? spr("sp_gnoome_1") : spr("sp_gnoome_2");
  image_index = left ? 20 : 0;
  image_speed = 1;
  stay_ = create_companion();
}

void Gnome::on_timer(int n) {
  switch (n) {
    case 0:
      start_work();
      break;
    case 1:
      hit();
      break;
    case 2:
      // Between boosts the swing waits at its start.
      if (global.boost_mode == 0) image_index = 0;
      arm(2, side_ == GnomeSide::left ? 50 : 49);
      break;
    case 3:
      work_sound();
      break;
    default:
      break;
  }
}

void Gnome::start_work() {
  World& w = world();
  image_index = 0;
  image_speed = is;
  // The right gnome strikes first; the left one 26 to 39 frames in.
  const double tm = side_ == GnomeSide::left ? 11 + std::round(w.random.uniform(0, 22)) : 1;
  arm(1, (32 + tm) / 1.65);
  between_hits = 44 / 1.65;
}

void Gnome::hit() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  const bool boost = global.boost_mode == 1;
  if (global.sound == 1 && boost) w.platform.sound->play(random_tap_sound(w.random), 1, false);

  // The point of the hit follows the main scene.
  const double sx = c.up_mode / 50 + c.up_mode3 / 2.4;
  const double hx = side_ == GnomeSide::left ? 909 - sx : 1103 + sx;
  const double hy = 1232 + c.up_mode * 2.14 + c.up_mode3 / 1.5;
  chips_.burst(w, hx, hy, 7, 7, 1);

  // A hit armed before the boost ended still throws its chips, and the chain stops.
  if (boost) {
    arm(3, between_hits * 0.8);
    arm(1, between_hits);
  }
  image_index = 32;
}

void Gnome::work_sound() {
  World& w = world();
  if (global.sound != 1 || global.boost_mode != 1) return;
  if (w.random.uniform(0, 1) >= 0.5) return;
  const bool left = side_ == GnomeSide::left;
  Sound& sound = *w.platform.sound;
  int voice = sound.play(left ? w.random.choose(kWork1) : w.random.choose(kWork2), 1, false);
  sound.set_pitch(voice, w.random.uniform(0.9, 1.1));
  sound.set_gain(voice, left ? 2 : 1.1);
}

void Gnome::on_draw() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  const bool left = side_ == GnomeSide::left;
  const bool boost = global.boost_mode == 1;
  const double shift = c.up_mode / 4 + c.up_mode3;
  // While working the gnomes stand 6 units higher, and the right one 5 further right.
  const double gx = left ? 664 - shift : (boost ? 1353 : 1348) + shift;
  const double gy = (boost ? 1386 : 1392) + c.up_mode * 2.3 + c.up_mode3;
  const SpriteId pic = boost ? sprite : stay_->sprite;
  const double frame = boost ? image_index : stay_->image_index;
  w.canvas.sprite(pic, static_cast<int>(frame), gx, gy, left ? -c.backx : c.backx, c.backx);
  // A boost swings through every working pose in its first seconds: they are made ready before.
  if (!boost)
    for (int f = 0; f < sprite_info(sprite).frames; ++f)
      w.canvas.prepare(sprite, f, left ? -c.backx : c.backx, c.backx);
}

void Gnome::dump_fields(nlohmann::json& o) const {
  o["is"] = is;
  o["between_hits"] = between_hits;
}

void GnomeStay::on_create() {
  sprite = idle_[0];
  image_speed = 1;
  arm(2, first_);
}

void GnomeStay::on_timer(int n) {
  if (n != 2) return;
  if (global.boost_mode == 0) {
    sprite = idle_[world().random.index(2)];
    image_index = 0;
  }
  arm(2, period_);
}

}  // namespace pr
