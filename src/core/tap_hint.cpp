#include "core/tap_hint.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void TapHint::on_create() {
  // Over the ore and the gnomes, behind the header and the floating amounts.
  depth = 102;
  sprite = spr("sp_tap_hint");
  image_speed = 0;
  x = 1024;
  y = 1024;
}

void TapHint::on_frame() {
  const Controller& c = *world().first<Controller>();
  // The first tap teaches all the hint had to say.
  if (c.ore_count_clicks > 0) {
    destroy();
    return;
  }
  if (++pulse >= kPulse) pulse = 0;
  // Each pulse grows from inside the crystals to beyond them and fades as it goes.
  const double t = pulse / kPulse;
  xscale = yscale = (0.9 + 1.1 * t) * c.backx;
  alpha = 0.9 * (1 - t);
  // Only the main screen, at rest, is where the ore waits for a tap.
  visible = global.screen == 0 && c.to_shop == 0 && c.up_mode2 == 0;
  y = 1024 + 2 * c.up_mode;
}

void TapHint::on_draw() {
  if (!visible) return;
  world().canvas.sprite(sprite, 0, x, y, xscale, yscale, 0, kUntinted, alpha);
}

void TapHint::dump_fields(nlohmann::json& o) const { o["pulse"] = pulse; }

}  // namespace pr
