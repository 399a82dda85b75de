#pragma once
// The short-lived step between a claim and its popup: it fills in the claimed
// achievement's texts and picture, then opens the unlock popup.
#include <string>

#include "engine/entity.h"

namespace pr {

// Lives two frames: fills the record one frame after the claim, opens the popup the next.
class AchievUnlocker : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_unlocker";
  AchievUnlocker(int n, int level) : Entity(kKind), num(n), ach_upgrade(level) {}

  // The claimed entry has left the save file: closing the game lets the steps up to
  // its unlock finish, so it is never lost.
  void on_create() override { arm(0, 1, true); }
  void on_timer(int n) override;
  void on_draw() override {}
  void dump_fields(nlohmann::json& out) const override;

  int num;
  double ach_upgrade;
  SpriteId ach_sprite = -1;
  double ach_image = 0;
  std::string ach_name, ach_description;
};

}  // namespace pr
