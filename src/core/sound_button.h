#pragma once
// The sound switch in the header's top-left corner, on every screen: a finger turns the
// game's sound on and off as the M key does, and the save keeps it at once.
#include "engine/entity.h"

namespace pr {

class SoundButton : public Entity {
 public:
  static constexpr std::string_view kKind = "sound_button";
  SoundButton() : Entity(kKind) {}

  void on_create() override;
  void on_tap_released() override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  double press = 0;     // 0 idle, 1 shrinking, 2 growing back
  double mmin = 0.09;   // scale step per frame
};

}  // namespace pr
