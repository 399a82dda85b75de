/*
 * Turns the counters of the controller and the globals into finished text in a fixed line order,
 * keeping nothing between calls. The ore totals and rates go through the power-of-ten form, the
 * other values through the plain one.
 */
#include "stats/stats_lines.h"

#include <cmath>

#include "core/controller.h"
#include "core/globals.h"
#include "core/number_format.h"

namespace pr {

namespace {

StatValue powered(double v) {
  Powered p = statistics_value(v);
  return {std::move(p.text), p.exponent};
}

StatValue plain(double v, const char* literal = "") { return {plain_number(v) + literal, 0}; }

}  // namespace

std::array<StatValue, kStatLines> stats_values(const Controller& c) {
  // Entry i belongs to kStatPlace[i], so the two orders must change together: the ninth value, " /
  // 4", has place 10.
  return {
      powered(c.ore_count_all),
      powered(c.ore_count_hand),
      powered(c.ore_count_auto),
      plain(c.ore_count_clicks),
      plain(c.own_items + c.own_upgrades + c.own_global_upgrades),
      powered(global.ore_per_second),
      powered(global.ore_per_click),
      plain(c.max_bonus),
      // Every second tier brings a new currency: tiers 0 to 8 give 0 to 4.
      plain(std::floor(c.ore / 2), " / 4"),
      plain(c.unic_items, " / 50"),
      plain(c.own_upgrades, " / 196"),
      plain(c.own_global_upgrades, " / 13"),
  };
}

std::string achievements_line(const Controller& c) {
  return c.l_st_achiev + " " + plain_number(c.achiev_unlocked) + "/" + plain_number(kAchievMax);
}

}  // namespace pr
