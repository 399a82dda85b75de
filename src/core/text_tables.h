#pragma once
// The game's texts in English and Russian: the l_ text keys of the controller.
#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace pr {

struct Texts {
  // navigation
  std::string l_n_shop, l_n_upgrades, l_n_stats;
  // main screen and rows
  std::string l_per_tap, l_persec, l_switch, l_level;
  // boost
  std::string l_boost, l_sec, l_increases, l_boost_for, l_minute, l_no_boost, l_preparing;
  // achievements
  std::string l_achiev_wealth, l_achiev_indus, l_achiev_menejment, l_achiev_combo, l_achiev_infra,
      l_achiev_get, l_achiev_perform, l_achiev_buy, l_achiev_ore, l_achiev_ore_auto,
      l_achiev_clicks, l_achiev_bonus, l_achiev_it_or_up, l_buy_item, l_achiev_postf_1,
      l_achiev_postf_2, l_achiev_postf_3, l_achiev_postf_4, l_achiev_postf_5, l_achiev_unlocked,
      l_achiev_or, l_achiev_share;
  // statistics
  std::string l_st_stats, l_st_collect, l_st_collect_by_hand, l_st_collect_by_auto, l_st_clicks,
      l_st_purchases, l_st_income_per_second, l_st_income_per_click, l_st_max_bonus,
      l_st_currency, l_st_own_items, l_st_own_upgrades, l_st_own_glob_upgrades, l_st_achiev;
  // sharing
  std::string l_sharing_fb_achiev, l_sharing_fb_stats;
  // tier names
  std::string l_ore_name_0, l_ore_name_1, l_ore_name_2, l_ore_name_3, l_ore_name_4, l_ore_name_5,
      l_ore_name_6, l_ore_name_7, l_ore_name_8;
  // names [number][second index]: items 1..50 at 0, their upgrades at 1..4,
  // global upgrades 101..117; cells the game never fills stay empty
  std::array<std::array<std::string, 5>, 118> l_upgr{};
  std::array<std::array<std::string, 5>, 118> l_upgr_descr{};

  // Fills every text for "ru" or "en"; boost_levels[1..5] are the boost
  // percents the descriptions of global upgrades 101 to 105 quote.
  void fill(std::string_view language, const double (&boost_levels)[6]);
  // Adds every text key to a dump, under its name.
  void dump(nlohmann::json& out) const;
};

// "ru" for a device language of "ru", else "en".
std::string choose_language(std::string_view device_language);

}  // namespace pr
