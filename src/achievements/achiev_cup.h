#pragma once
// The cup button near the top right of the view: shown while achievements wait,
// with their number on it; a tap claims the oldest of them.
#include "engine/entity.h"

namespace pr {

// Claims reached achievements one after another.
class AchievCup : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_cup";
  AchievCup() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_released() override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  double ach_ready_num = 0;  // entries waiting, as shown
  double press = 0;          // 0 idle, 1 shrinking, 2 growing back

 private:
  void claim();
};

}  // namespace pr
