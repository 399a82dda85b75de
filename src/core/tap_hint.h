#pragma once
// What to do first: in a game never tapped, a ring pulses out from the ore on the main
// screen until the first tap, and then goes for good.
#include "engine/entity.h"

namespace pr {

class TapHint : public Entity {
 public:
  static constexpr std::string_view kKind = "tap_hint";
  TapHint() : Entity(kKind) {}

  void on_create() override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double pulse = 0;  // frames into the current pulse, 0 to kPulse - 1
  static constexpr double kPulse = 45;
};

}  // namespace pr
