/*
 * Builds the grid's cells in two stages and records their unlocking. Creation only sets a dark
 * tint and a list number and arms timer 0; set_up then drops a number not in use, or copies its
 * catalogue record and joins the shop's list. Timer 2 unlocks the cell in memory and in the save
 * file.
 */
#include "achievements/achiev_tab.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

AchievTab* achievement_cell(World& w, int num) {
  for (AchievTab* cell : w.all<AchievTab>())
    if (cell->num == num) return cell;
  return nullptr;
}

void AchievTab::on_create() {
  cover_color = make_color(30, 30, 30);
  list_number = num + 1000;
  arm(0, 1);
}

void AchievTab::on_timer(int n) {
  if (n == 0) set_up();
  if (n == 2) mark_unlocked();
}

void AchievTab::set_up() {
  if (!achievement_in_use(num)) {
    destroy();
    return;
  }
  World& w = world();
  Shop& shop = *w.first<Shop>();
  sur_num = achievement_slot(num);
  AchievRecord r = achievement_record(*w.first<Controller>(), num);
  ach_sprite = r.sprite;
  ach_image = r.image;
  ach_name = r.name;
  ach_description = r.description;
  ach_preff = r.preff;
  // Item cells show their first level until it is claimed.
  if (num >= kFirstItemAchievement) ach_upgrade = 1;
  // Reached by numbers in use alone, so number 100 has to stay in use for the restore below to be
  // started.
  shop.achiev_list.push_back(list_number);
  // The last cell starts the restore of the saved states once every cell is set up.
  if (num == 100) shop.arm(0, 5);
}

void AchievTab::mark_unlocked() {
  World& w = world();
  Shop& shop = *w.first<Shop>();
  cover_color = kUntinted;
  unlocked = 1;
  shop.save_achiev_list[num] = 1;
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  // A cell at level 0 stores 1, a levelled one its badge frame plus 1: ach_num 0 is saved as 1 and
  // 2 as 3.
  ini.write_real("achievs", std::to_string(num), ach_upgrade == 0 ? 1 : ach_num + 1);
  ini.close();
}

void AchievTab::dump_fields(nlohmann::json& o) const {
  o["num"] = num;
  o["sur_num"] = sur_num;
  o["ach_sprite"] = sprite_dump_name(ach_sprite);
  o["ach_image"] = ach_image;
  o["ach_name"] = ach_name;
  o["ach_description"] = ach_description;
  o["ach_preff"] = ach_preff;
  o["ach_upgrade"] = ach_upgrade;
  o["ach_num"] = ach_num;
  o["unlocked"] = unlocked;
  o["cover_color"] = cover_color;
  o["list_number"] = list_number;
  o["hor"] = hor;
  o["vert"] = vert;
}

}  // namespace pr
