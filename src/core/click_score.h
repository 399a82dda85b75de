#pragma once
// The amount a tap mined, floating up from the touch over a burst of ore chips.
#include <string>

#include "engine/entity.h"

namespace pr {

class ClickScore : public Entity {
 public:
  static constexpr std::string_view kKind = "click_score";
  ClickScore() : Entity(kKind) {}
  void on_create() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double amount = 0;
  std::string show_amount;
  double show = 0;
};

// The chip burst of a hit on ore at (x, y), in the shared particle system.
void ore_chip_burst(World& world, double x, double y);

}  // namespace pr
