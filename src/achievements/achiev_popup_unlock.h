#pragma once
// The popup that announces a claimed achievement: it slides up from below the
// view, marks the achievement unlocked and offers a lump sum of ore for sharing.
#include <string>

#include "engine/animation_track.h"
#include "engine/entity.h"

namespace pr {

// The unlock popup; x, y is its panel's top-left corner.
class AchievPopupUnlock : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_popup_unlock";
  AchievPopupUnlock() : Entity(kKind) {}

  void on_create() override;
  void on_begin_frame() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  // Drawn in front of the screens; a later popup in front of an earlier one.
  static constexpr double kDepth = -10;

  int num = 0;
  double achiev_upgrade = 0;  // level
  SpriteId achiev_sprite = -1;
  double achiev_image = 0;
  std::string achiev_name, achiev_description;
  std::string achiev_preff, achiev_postf;  // name suffix, description postfix
  double achiev_num = 0;                   // badge frame
  double sharing_money_r = 0;              // raw ore paid for sharing
  std::string sharing_money;               // that amount as shown
  double ore_width = 0;
  double fading = 0;  // 0 fading in, 1 shown, 2 closing
  double shared = 0;  // 1 once the reward has been paid
  double popup_num = 0;
  double plash_x = 0, plash_y = 0;
  double yplus = 0, xplus = 0;  // upward and leftward movement per frame

 private:
  void open();
  void compute_reward();
  void pay_reward();
  void close_up();
  AnimationTrack menu_in;
};

}  // namespace pr
