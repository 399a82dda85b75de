#pragma once
// The right gnome's idle companion.
#include "upgrades/gnome.h"

namespace pr {

class GnoomeStay2 : public GnomeStay {
 public:
  static constexpr std::string_view kKind = "gnoome_stay_2";
  GnoomeStay2() : GnomeStay(kKind, {spr("sp_gnoome_2_b"), spr("sp_gnoome_2_a")}, 49, 49) {}
};

}  // namespace pr
