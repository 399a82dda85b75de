/*
 * Runs the share panel as a small state machine: opening creates the panel and its three buttons,
 * on_frame steps alpha by mode, and closing arms timer 0, which starts the fade-out that ends in
 * destroy.
 */
#include "social/sharing.h"

#include <nlohmann/json.hpp>

#include "engine/world.h"
#include "social/sharing_fb.h"
#include "social/sharing_fc.h"
#include "social/sharing_tw.h"

namespace pr {

void Sharing::on_create() {
  World& w = world();
  sprite = spr("sp_stats_plashka");
  x = w.view.left + w.view.width / 2;
  y = w.view.top + w.view.height / 4;
  alpha = 0;
  w.create<SharingFb>(x - 196, y);
  w.create<SharingTw>(x, y);
  w.create<SharingFc>(x + 196, y);
}

void Sharing::on_frame() {
  if (mode == 0) {
    alpha += pluss;
    // Twelve steps of 0.083 reach 0.996 and the thirteenth 1.079, hence the clamp.
    if (alpha >= 1) {
      alpha = 1;
      mode = 1;
    }
  } else if (mode == 2) {
    alpha -= pluss;
    if (alpha <= 0) destroy();
  }
}

void Sharing::on_timer(int n) {
  if (n == 0) mode = 2;
}

void Sharing::dump_fields(nlohmann::json& o) const {
  o["mode"] = mode;
  o["pluss"] = pluss;
}

void open_sharing(World& w) {
  if (!w.exists<Sharing>()) w.create<Sharing>(0, 0);
}

void close_sharing(World& w) {
  if (Sharing* s = w.first<Sharing>()) s->arm(0, 1);
}

}  // namespace pr
