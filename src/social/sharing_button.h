#pragma once
// What the three buttons of the share panel have in common: they follow the
// panel's fade, take taps, and act once their press animation is over.
#include <string_view>

#include "engine/entity.h"

namespace pr {

// A button of the share panel; each kind says what it opens.
class SharingButton : public Entity {
 public:
  SharingButton(std::string_view kind, int picture) : Entity(kind), picture_(picture) {}

  void on_create() override;
  void on_frame() override;
  void on_timer(int n) override;
  void on_tap_released() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  double press = 0;    // 0 idle, 1 shrinking, 2 growing back
  double mmin = 0.09;  // scale step per frame of the press animation

 protected:
  // What the button opens, one frame after its press animation.
  virtual void act() = 0;

 private:
  int picture_;  // its frame of sp_stats_share, drawn over the background frame 0
};

}  // namespace pr
