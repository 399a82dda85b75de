#pragma once
// The details popup of a grid cell: the achievement's picture, name and
// description, locked or not.
#include <string>

#include "engine/entity.h"

namespace pr {

// Shows one achievement's details; x, y is its panel's top-left corner.
class AchievPopupCheck : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_popup_check";
  AchievPopupCheck() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  SpriteId achiev_sprite = -1;
  double achiev_image = 0;
  std::string achiev_name, achiev_description;
  double achiev_upgrade = 0;  // level
  std::string achiev_preff, achiev_postf;
  double achiev_num = 0;  // badge frame
  double fading = 0;      // 0 fading in, 1 shown, 2 closing
  double popup_num = 0;
  double plash_x = 0, plash_y = 0;
};

}  // namespace pr
