/*
 * Turns an achievement number into what is shown of it. Numbers below 51 are looked up in kGroups
 * and 51 to 100 stand for items; the in-use test, the slot count and the record builder all rest
 * on that split. Levels are looked up separately in kLevels, so callers combine record and level
 * themselves.
 */
#include "achievements/achiev_catalogue.h"

#include <algorithm>
#include <cmath>

#include "core/controller.h"
#include "core/number_format.h"
#include "shop/shop_tab.h"

namespace pr {

namespace {

// Indexed by a group's level counted from 1, so no group may have more than nine levels.
const char* const kRoman[] = {"", " I", " II", " III", " IV", " V", " VI", " VII", " VIII", " IX"};

using T = Texts;

constexpr AchievGroup kGroups[] = {
    {0, 9, spr("sp_achiev_wealth"), &T::l_achiev_wealth, &T::l_achiev_get, &T::l_achiev_ore, true,
     [](const Controller& c) -> const double* { return c.achiv_ore_count; }},
    {10, 7, spr("sp_achiev_indus"), &T::l_achiev_indus, &T::l_achiev_get, &T::l_achiev_ore_auto,
     true, [](const Controller& c) -> const double* { return c.achiv_ore_auto; }},
    {20, 5, spr("sp_achiev_menejment"), &T::l_achiev_menejment, &T::l_achiev_perform,
     &T::l_achiev_clicks, true,
     [](const Controller& c) -> const double* { return c.achiv_ore_clicks; }},
    // "Get 10 bonus percents", "Наберите 10% бонуса": the unit text carries its own space.
    {30, 6, spr("sp_achiev_combo"), &T::l_achiev_combo, &T::l_achiev_get, &T::l_achiev_bonus,
     false, [](const Controller& c) -> const double* { return c.achiv_ore_bonus; }},
    {40, 7, spr("sp_achiev_infra"), &T::l_achiev_infra, &T::l_achiev_buy, &T::l_achiev_it_or_up,
     true, [](const Controller& c) -> const double* { return c.achiv_ore_infra; }},
};

// Indexed by level, so its length must match the clamp in achievement_level. Levels 1 and 2 differ
// in their postfix only.
constexpr AchievLevel kLevels[] = {
    {"", nullptr, 0, 1},
    {"I", &T::l_achiev_postf_1, 0, 1},
    {"I", &T::l_achiev_postf_2, 0, 1},
    {"II", &T::l_achiev_postf_3, 1, 2},
    {"III", &T::l_achiev_postf_4, 2, 3},
    {"IV", &T::l_achiev_postf_5, 3, 4},
};

}  // namespace

const AchievGroup* achievement_group(int num) {
  for (const auto& g : kGroups)
    if (num > g.base && num <= g.base + g.levels) return &g;
  return nullptr;
}

bool achievement_in_use(int num) {
  return (num >= kFirstItemAchievement && num <= 100) || achievement_group(num) != nullptr;
}

// Counts the used numbers up to num: 11 gives slot 10 because 10 is unused, and 51 gives 34 + 1 =
// 35.
int achievement_slot(int num) {
  int slot = 0;
  for (int k = 1; k <= num; ++k) slot += achievement_in_use(k);
  return slot;
}

AchievRecord achievement_record(const Controller& c, int num) {
  // Texts are built by appending, which GCC 12's false -Wrestrict warning does not meet.
  AchievRecord r;
  if (num >= kFirstItemAchievement && num <= 100) {
    const std::string& item = c.l_upgr[num - 50][0];
    r.sprite = item_picture(num - 50);
    // Name and description end in a space because draw_popup appends suffix and postfix directly.
    r.name = item;
    r.name += " ";
    r.description = c.l_buy_item;
    r.description += "\"";
    r.description += item;
    r.description += "\" ";
    r.preff.assign(1, 'I');
  } else if (const AchievGroup* g = achievement_group(num)) {
    // For 13 the base is 10, so n is 3: frame 2, numeral " III" and threshold element 3.
    const int n = num - g->base;
    r.sprite = g->sheet;
    r.image = n - 1;
    r.name = c.*g->name;
    r.name += kRoman[n];
    r.description = c.*g->verb;
    r.description += " ";
    r.description += plain_number(g->thresholds(c)[n]);
    if (g->space_before_unit) r.description += " ";
    r.description += c.*g->unit;
  }
  return r;
}

const AchievLevel& achievement_level(double level) {
  // NaN would pass through the clamp, and converting it to int is undefined.
  const double l = std::isnan(level) ? 0 : std::clamp(std::round(level), 0.0, 5.0);
  return kLevels[static_cast<int>(l)];
}

std::string level_postfix(const Texts& t, double level) {
  const AchievLevel& l = achievement_level(level);
  // Level 0 has a null member pointer, which must not be dereferenced.
  return l.postfix ? t.*l.postfix : std::string();
}

}  // namespace pr
