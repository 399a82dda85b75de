/*
 * Counts, on a repeating timer, the offered upgrades whose cost the displayed ore covers, and
 * draws the button with that count as its badge.
 */
#include "shop/button_upgrades.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "engine/world.h"
#include "shop/shop.h"
#include "shop/upgrade_row.h"

namespace pr {

const std::string& ButtonUpgrades::label() const {
  return world().first<Controller>()->l_n_upgrades;
}

void ButtonUpgrades::on_create() {
  NavButton::on_create();
  arm(0, 90);
}

void ButtonUpgrades::on_timer(int n) {
  if (n != 0) return;
  // The badge: how many offered upgrades the player can pay now.
  int count = 0;
  for (const UpgradeRow* row : upgrade_rows(world()))
    if (row->offered && row->totalcost <= displayed_ore()) ++count;
  enabled_count = count;
  // Each count arms the next, so the badge can trail the ore by up to this delay; without it the
  // first count would stay.
  arm(0, 60);
}

void ButtonUpgrades::on_draw() {
  Canvas& cv = world().canvas;
  draw_button(cv);
  draw_badge(cv);
}

void ButtonUpgrades::dump_fields(nlohmann::json& o) const {
  dump_button(o);
  o["enabled_count"] = enabled_count;
  o["slider_pos2"] = slider_pos;
}

}  // namespace pr
