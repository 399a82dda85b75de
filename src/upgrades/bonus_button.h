#pragma once
// The boost button at the top right of the scene: it opens the offer popup, shows the seconds
// left during a boost, and recovers for two minutes after it.
#include "engine/entity.h"

namespace pr {

class BonusButton : public Entity {
 public:
  static constexpr std::string_view kKind = "bonus_button";
  BonusButton() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_released() override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  double ads_ready = 1;  // 1 when a tap opens the popup
  double press = 0;      // 0 idle, 1 shrinking, 2 growing
  double mmin = 0.09;    // scale step per frame
  double ar0 = 0, ar1 = 0;  // the right edge of the label box and the button's centre line
  double td = 0;            // the width of "Boost" in the label box's font
};

}  // namespace pr
