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

  // The short names are the ones the dump shows.
  double ar0 = 0, ar1 = 0;  // left edge and y of the pill
  double sep = 8;           // slices in one button picture
  double sd = 0;            // width of one slice
  double td = 0;            // how far the middle stretches: the percent text's width less 50
  double cl = 0;            // slices the text spans
  double pg = 0, zg = 0;    // x of the left and of the right cap
  double ppr = 0, zzr = 2;  // frames of the left and of the right cap
};

}  // namespace pr
