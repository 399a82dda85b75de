#pragma once
// The combo meter on the main screen: the combo percent on a stretchable pill.
#include "engine/entity.h"

namespace pr {

class ClosingBonus : public Entity {
 public:
  static constexpr std::string_view kKind = "closing_bonus";
  ClosingBonus() : Entity(kKind) {}
  void on_create() override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double ar0 = 0, ar1 = 0, sep = 8, sd = 0, td = 0, cl = 0, pg = 0, zg = 0, ppr = 0, zzr = 2;
};

}  // namespace pr
