#pragma once
// What the two share buttons of the unlock popup have in common: their place on
// the popup, the press animation, the reward they start and the shared state.
#include <string_view>

#include "engine/entity.h"

namespace pr {

// A share button of an unlock popup; the network's kind says how it posts.
class AchievShareButton : public Entity {
 public:
  AchievShareButton(std::string_view kind, int target_id, double at_depth, double dx, int frame,
                    int shared_frame)
      : Entity(kind), target(target_id), dx_(dx), frame_(frame), shared_frame_(shared_frame) {
    depth = at_depth;
  }

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_released() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  int target;         // the unlock popup's id
  double press = 0;   // 0 idle, 1 shrinking, 2 growing back
  double shared = 0;  // 1 once either button of the popup was used

 protected:
  // Opens the network's post of the achievement text.
  virtual void post() = 0;
  // Sets shared on every button of the other network.
  virtual void share_others() = 0;

 private:
  double dx_;          // its place right of the panel's left edge
  int frame_;          // its picture in sp_popup_fbtw
  int shared_frame_;   // the overlay drawn over it once shared
};

}  // namespace pr
