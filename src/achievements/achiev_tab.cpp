#include "achievements/achiev_tab.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/number_format.h"
#include "engine/world.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"

namespace pr {

namespace {

const char* const kRoman[] = {"", " I", " II", " III", " IV", " V", " VI", " VII", " VIII", " IX"};

// The five groups of single-level achievements: numbers base + 1 to base + levels.
struct Group {
  int base, levels;
  SpriteId sheet;
};
constexpr Group kGroups[] = {
    {0, 9, spr("sp_achiev_wealth")},     {10, 7, spr("sp_achiev_indus")},
    {20, 5, spr("sp_achiev_menejment")}, {30, 6, spr("sp_achiev_combo")},
    {40, 7, spr("sp_achiev_infra")},
};

const Group* group_of(int num) {
  for (const auto& g : kGroups)
    if (num > g.base && num <= g.base + g.levels) return &g;
  return nullptr;
}

}  // namespace

bool achievement_in_use(int num) { return (num >= 51 && num <= 100) || group_of(num) != nullptr; }

int achievement_slot(int num) {
  int slot = 0;
  for (int k = 1; k <= num; ++k) slot += achievement_in_use(k);
  return slot;
}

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
  const Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();
  sur_num = achievement_slot(num);
  if (num > 50) {
    const int item = num - 50;
    ach_sprite = item_picture(item);
    ach_image = 0;
    ach_name = c.l_upgr[item][0] + " ";
    ach_description = c.l_buy_item + "\"" + c.l_upgr[item][0] + "\" ";
    ach_upgrade = 1;
    ach_preff = 'I';
  } else {
    const Group& g = *group_of(num);
    const int level = num - g.base;
    ach_sprite = g.sheet;
    ach_image = level - 1;
    switch (g.base) {
      case 0:
        ach_name = c.l_achiev_wealth + kRoman[level];
        ach_description = c.l_achiev_get + " " + plain_number(c.achiv_ore_count[level]) + " " +
                          c.l_achiev_ore;
        break;
      case 10:
        ach_name = c.l_achiev_indus + kRoman[level];
        ach_description = c.l_achiev_get + " " + plain_number(c.achiv_ore_auto[level]) + " " +
                          c.l_achiev_ore_auto;
        break;
      case 20:
        ach_name = c.l_achiev_menejment + kRoman[level];
        ach_description = c.l_achiev_perform + " " + plain_number(c.achiv_ore_clicks[level]) +
                          " " + c.l_achiev_clicks;
        break;
      case 30:
        // The unit text follows the number directly: "10 bonus percents", "10% бонуса".
        ach_name = c.l_achiev_combo + kRoman[level];
        ach_description =
            c.l_achiev_get + " " + plain_number(c.achiv_ore_bonus[level]) + c.l_achiev_bonus;
        break;
      default:
        ach_name = c.l_achiev_infra + kRoman[level];
        ach_description = c.l_achiev_buy + " " + plain_number(c.achiv_ore_infra[level]) + " " +
                          c.l_achiev_it_or_up;
        break;
    }
  }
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
  ini.write_real("achievs", std::to_string(num), ach_upgrade == 0 ? 1 : ach_num + 1);
  ini.close();
}

void AchievTab::dump_fields(nlohmann::json& o) const {
  o["num"] = num;
  o["sur_num"] = sur_num;
  o["ach_sprite"] = ach_sprite >= 0 ? nlohmann::json(sprite_info(ach_sprite).name) : nullptr;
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
