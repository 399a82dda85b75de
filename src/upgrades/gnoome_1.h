#pragma once
// The gnome left of the ore, drawn mirrored.
#include "engine/world.h"
#include "upgrades/gnome.h"
#include "upgrades/gnoome_stay_1.h"

namespace pr {

class Gnoome1 : public Gnome {
 public:
  static constexpr std::string_view kKind = "gnoome_1";
  Gnoome1() : Gnome(kKind, GnomeSide::left) {}

 protected:
  Entity* create_companion() override { return world().create<GnoomeStay1>(x, y); }
};

}  // namespace pr
