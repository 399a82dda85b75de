#pragma once
// The gnome right of the ore.
#include "engine/world.h"
#include "upgrades/gnome.h"
#include "upgrades/gnoome_stay_2.h"

namespace pr {

class Gnoome2 : public Gnome {
 public:
  static constexpr std::string_view kKind = "gnoome_2";
  Gnoome2() : Gnome(kKind, GnomeSide::right) {}

 protected:
  Entity* create_companion() override { return world().create<GnoomeStay2>(x, y); }
};

}  // namespace pr
