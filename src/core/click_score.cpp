/*
 * Shows what a tap on the ore yields: a rising, fading amount over a burst of chips and dust. The
 * controller creates the entity at the touch and fills in its amount afterwards. Creation throws
 * the particles at once, a timer then turns the amount into text, and each frame lifts and fades
 * it until it destroys itself. The particles go into the shared system, so they don't depend on
 * the entity that threw them.
 */
#include "core/click_score.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/world.h"

namespace pr {

OreChips::OreChips() {
  chip_a.sprite = spr("sp_ore_chip");
  chip_a.xscale = chip_a.yscale = 0.2;
  chip_a.speed_min = 2;
  chip_a.speed_max = 6;
  chip_a.speed_incr = 0.4;
  chip_a.dir_min = 0;
  chip_a.dir_max = 359;
  chip_a.dir_wiggle = 1;
  chip_a.gravity = 1.5;
  chip_a.orient_min = 0;
  chip_a.orient_max = 359;
  chip_a.life = 50;
  // Copied after the shared settings and before the spin, so the two kinds differ only in turning
  // direction; a setting added to chip_a below this line would not reach chip_b.
  chip_b = chip_a;
  chip_a.orient_incr = -20;
  chip_b.orient_incr = 20;

  dust.size_incr = -0.05;
  dust.color = make_color(64, 64, 64);
  dust.speed_min = 4;
  dust.speed_max = 10;
  dust.speed_incr = -0.5;
  dust.dir_min = 0;
  dust.dir_max = 359;
  dust.gravity = 0.8;
  dust.orient_relative = true;
  dust.additive = true;
  dust.life = 60;
}

void OreChips::burst(World& w, double x, double y, double spread_x, double spread_y,
                     double chip_a_max) {
  Controller& c = *w.first<Controller>();
  ParticleSystem& ps = c.particles();
  Random& r = w.random;

  // Sizes follow this moment's zoom.
  chip_a.size_min = chip_b.size_min = 1 * c.backx;
  chip_a.size_max = chip_b.size_max = 2 * c.backx;
  dust.size_min = 2 * c.backx;
  dust.size_max = 3 * c.backx;

  auto group = [&](ParticleType& type, double lo, double hi, bool tinted) {
    // Rounding makes the end counts rarer: a range of 0 to 2 gives 1 about half the time, 0 and 2
    // a quarter each.
    int count = static_cast<int>(std::lround(r.uniform(lo, hi)));
    double gx = x + r.uniform(-spread_x, spread_x), gy = y + r.uniform(-spread_y, spread_y);
    if (tinted) type.color = static_cast<Color>(c.ore_color - r.uniform(0, 10));
    ps.burst(type, gx, gy, count);
  };
  group(chip_a, 0, chip_a_max, true);
  group(chip_b, 1, 2, true);
  group(dust, 1, 9, false);
}

void ore_chip_burst(World& w, double x, double y) { OreChips().burst(w, x, y, 20, 12, 2); }

void ClickScore::on_create() {
  // In front of the main scene and the gnomes it rises from, behind the header (the shop's
  // depth 100), so an amount from the small ore of a list screen passes under the ore count
  // instead of over its text.
  depth = 101;
  alpha = 1;
  show = 0;
  // The creator sets amount only after creation, so formatting waits for the timer and show keeps
  // the text hidden until then.
  arm(0, 1);
  y -= 60;
  const TouchPoint& t = world().input.touch[0];
  ore_chip_burst(world(), t.x, t.y);
}

void ClickScore::on_timer(int n) {
  if (n != 0) return;
  show_amount = tap_amount(amount);
  show = 1;
}

void ClickScore::on_frame() {
  // Rise and fade share one factor, so a slower frame rate leaves the path unchanged: 8.5 / 0.01,
  // about 850 units from opaque to gone.
  y -= 8.5 * global.mult * global.compens;
  alpha -= 0.01 * global.mult * global.compens;
  if (alpha <= 0) destroy();
}

void ClickScore::on_draw() {
  if (show != 1) return;
  const Controller& c = *world().first<Controller>();
  world().canvas.text(fnt("font1_1"), show_amount, x, y, HAlign::center, VAlign::middle,
                      c.main_color_ore, alpha);
}

void ClickScore::dump_fields(nlohmann::json& o) const {
  o["amount"] = amount;
  o["show_amount"] = show_amount;
  o["show"] = show;
}

}  // namespace pr
