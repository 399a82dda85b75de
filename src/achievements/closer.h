#pragma once
// The close button of an achievement popup. The device back key closes every
// open popup through its close button.
#include "engine/entity.h"

namespace pr {

// Closes its target popup (an unlock popup or a details popup).
class Closer : public Entity {
 public:
  static constexpr std::string_view kKind = "closer";
  Closer(int target_id, double at_depth) : Entity(kKind), target(target_id) { depth = at_depth; }

  void on_create() override;
  void on_timer(int n) override;
  void on_back_key() override { arm(5, 1); }
  void on_tap_pressed() override;
  void on_tap_released() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  int target;        // the popup's id
  double press = 0;  // 0 idle, 1 shrinking, 2 growing back
  double press_x = 0, press_y = 0;  // where it stood when a tap was pressed on it

 private:
  void close_target();
};

}  // namespace pr
