#include "core/ore.h"

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void Ore::on_create() { sprite = spr("sp_main_ore"); }

bool Ore::takes_taps() const { return global.screen != 3; }

void Ore::on_frame() {
  // Follows the drawn ore exactly, so its area is where the player sees it.
  const Controller* c = world().first<Controller>();
  x = 1024;
  y = 1024 + 2 * c->up_mode;
  xscale = yscale = c->backx * c->ore_press_sieze;
}

}  // namespace pr
