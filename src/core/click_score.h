#pragma once
// The amount a tap mined, floating up from the touch over a burst of ore chips.
#include <string>

#include "engine/entity.h"
#include "engine/particles.h"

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

// The three kinds of particle a blow on the ore throws: chips turning either way, and dust.
struct OreChips {
  OreChips();
  // One burst at (x, y) in the shared particle system, with this moment's zoom and ore colour:
  // each kind at its own random offset of up to spread_x and spread_y, from 0 to chip_a_max
  // chips of the first kind, 1 or 2 of the second, 1 to 9 specks of dust.
  void burst(World& world, double x, double y, double spread_x, double spread_y,
             double chip_a_max);
  ParticleType chip_a, chip_b, dust;
};

// The chip burst of a tap on the ore at (x, y).
void ore_chip_burst(World& world, double x, double y);

}  // namespace pr
