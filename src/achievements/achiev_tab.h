#pragma once
// The record of one achievement: its slot in the grid, picture, texts, level and
// whether it is unlocked.
#include <string>

#include "achievements/achiev_catalogue.h"
#include "engine/color.h"
#include "engine/entity.h"

namespace pr {

// The cell of achievement `num` (1..100); numbers not in use remove themselves.
class AchievTab : public Entity {
 public:
  static constexpr std::string_view kKind = "achiev_tab";
  explicit AchievTab(int n) : Entity(kKind), num(n) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override {}
  void dump_fields(nlohmann::json& out) const override;

  int num;
  double sur_num = 0;
  SpriteId ach_sprite = -1;
  double ach_image = 0;
  std::string ach_name, ach_description, ach_preff;
  double ach_upgrade = 0;  // level
  double ach_num = 0;      // badge frame
  double unlocked = 0;
  Color cover_color = 0;
  double list_number = 0;
  double hor = 0, vert = 0;

 private:
  void set_up();
  void mark_unlocked();
};

// The cell of achievement num, or null.
AchievTab* achievement_cell(World& w, int num);

}  // namespace pr
