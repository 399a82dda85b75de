#include "shop/button_stats.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

namespace {

constexpr Color kLabelColor = make_color(190, 173, 156);
constexpr Color kValueColor = make_color(240, 240, 209);
constexpr FontId kLabelFont = fnt("font6"), kValueFont = fnt("font4_1"), kExponentFont = fnt("font5");

// The label keys of the lines, for the dump.
constexpr const char* kLabelNames[kStatLines] = {
    "st_collect",    "st_collect_by_hand",     "st_collect_by_auto",    "st_clicks",
    "st_purchases",  "st_income_per_second",   "st_income_per_click",   "st_max_bonus",
    "st_currency",   "st_own_items",           "st_own_upgrades",       "st_own_glob_upgrades"};

}  // namespace

const std::string& ButtonStats::label() const { return world().first<Controller>()->l_n_stats; }

void ButtonStats::on_create() {
  NavButton::on_create();
  World& w = world();
  const Controller& c = *w.first<Controller>();
  st = {c.l_st_collect,           c.l_st_collect_by_hand,  c.l_st_collect_by_auto,
        c.l_st_clicks,            c.l_st_purchases,        c.l_st_income_per_second,
        c.l_st_income_per_click,  c.l_st_max_bonus,        c.l_st_currency,
        c.l_st_own_items,         c.l_st_own_upgrades,     c.l_st_own_glob_upgrades};
  prosokr = w.view.left + w.view.width - pros;
  arm(0, 30);
}

void ButtonStats::on_timer(int n) {
  if (n != 0) return;
  refresh();
  ready = 1;
  // The lines follow the counters only while they are shown.
  if (global.screen == 3) arm(0, 30);
}

void ButtonStats::refresh() {
  const auto values = stats_values(*world().first<Controller>());
  for (int i = 0; i < kStatLines; ++i) {
    zn[i] = values[i].text;
    zn_st[i] = values[i].exponent;
  }
}

void ButtonStats::on_draw() {
  World& w = world();
  const Controller& c = *w.first<Controller>();
  if (global.screen != 3 || c.to_shop != 0 || ready != 1) return;
  Canvas& cv = w.canvas;
  TextMetrics& metrics = *w.platform.text;
  const double list = w.first<Shop>()->y;
  const double cx = w.view.left + w.view.width / 2, left = w.view.left + pros;
  // Only the lower half of the screen belongs to the page: a line above its
  // middle is not drawn at all.
  auto shown = [&](double k) { return list > pross - prom * k; };
  auto line_y = [&](double k) { return list + prorr + prom * k; };

  if (shown(0))
    cv.text(kLabelFont, c.l_st_stats, cx, list + 170, HAlign::center, VAlign::middle,
            c.main_color);
  for (int i = 0; i < kStatLines; ++i) {
    const double k = kStatPlace[i];
    if (!shown(k)) continue;
    const double y = line_y(k);
    cv.text(kLabelFont, st[i], left, y, HAlign::left, VAlign::middle, kLabelColor);
    cv.text(kValueFont, zn[i], prosokr, y, HAlign::right, VAlign::middle, kValueColor);
    if (zn_st[i] > 0) {
      // The exponent stands raised just after "*10": the value ends in two spaces
      // that make room for it, and where "*10" ends is measured in the font drawn.
      // It is the smaller exponent font, so that raised it stays clear of the line above.
      const std::string& t = zn[i];
      const std::string head = t.substr(0, t.find_last_not_of(' ') + 1);
      const double ex = prosokr - metrics.width(kValueFont, t) + metrics.width(kValueFont, head);
      cv.text(kExponentFont, std::to_string(zn_st[i]), ex, y - 25, HAlign::left, VAlign::middle,
              kValueColor);
    }
  }
  if (shown(kAchievPlace))
    cv.text(kLabelFont, achievements_line(c), cx, line_y(kAchievPlace), HAlign::center,
            VAlign::middle, c.main_color);
}

void ButtonStats::dump_fields(nlohmann::json& o) const {
  dump_button(o);
  o["slider_pos3"] = slider_pos;
  o["ready"] = ready;
  for (int i = 0; i < kStatLines; ++i) {
    o[kLabelNames[i]] = st[i];
    o["zn" + std::to_string(i + 1)] = zn[i];
  }
  for (int i : {0, 1, 2, 5, 6}) o["zn" + std::to_string(i + 1) + "_st"] = zn_st[i];
  o["achiev_max"] = achiev_max;
  o["prom"] = prom;
  o["prorr"] = prorr;
  o["pros"] = pros;
  o["pross"] = pross;
  o["prosokr"] = prosokr;
}

}  // namespace pr
