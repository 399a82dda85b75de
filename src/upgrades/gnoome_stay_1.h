#pragma once
// The left gnome's idle companion.
#include "upgrades/gnome.h"

namespace pr {

class GnoomeStay1 : public GnomeStay {
 public:
  static constexpr std::string_view kKind = "gnoome_stay_1";
  GnoomeStay1() : GnomeStay(kKind, {spr("sp_gnoome_1_b"), spr("sp_gnoome_1_a")}, 29, 50) {}
};

}  // namespace pr
