#include "shop/shop.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "achievements/achiev_surface.h"
#include "achievements/achiev_tab.h"
#include "achievements/ready_list.h"
#include "core/controller.h"
#include "core/fitted_text.h"
#include "core/globals.h"
#include "core/number_format.h"
#include "engine/saturate.h"
#include "engine/world.h"
#include "shop/shop_tab.h"
#include "upgrades/upgrade_tab_main.h"

namespace pr {

namespace {

constexpr double kSceneHeight = 2048;
constexpr double kPitch = 270;

const SoundId kChimes[] = {snd("snd_achiev_1"), snd("snd_achiev_2"), snd("snd_achiev_3")};
const SoundId kSwitches[] = {snd("snd_switch_1"), snd("snd_switch_2"), snd("snd_switch_3")};

}  // namespace

std::string cost_key(int n) { return "shop_cost[" + std::to_string(n) + "]"; }
std::string bonus_key(int n) { return "shop_upgrade_bonus[" + std::to_string(n) + "]"; }
std::string upgrade_key(int n, int k) {
  return "shop_upgrade[" + std::to_string(n) + "," + std::to_string(k) + "]";
}

double displayed_ore() { return global.ore_count / global.costmod; }

double overlapping_scale(SpriteId tile, double scale) {
  // A tile's last column of pixels is filtered half-transparent against the clear border of
  // its picture (the window scales a finer raster down), so two tiles meeting edge to edge
  // showed a dark line of what lay behind them. Each tile reaches 4 units under the next one,
  // drawn after it, at every display size and whatever the scene behind does.
  return scale + 4 / static_cast<double>(sprite_info(tile).width);
}

void Shop::on_create() {
  World& w = world();
  // The header and the panel lie behind the rows; the bar and the buttons in front of them.
  depth = 100;

  // The item arrays.
  read_arrays();

  // The lists.
  save_achiev_list.assign(101, 0);

  // The rows and the achievement cells.
  const double cx = w.view.left + w.view.width / 2;
  for (int n = 1; n <= kItems; ++n) w.create<ShopTab>(cx, y + kPitch * n, n);
  for (int n = 1; n <= 100; ++n) w.create<AchievTab>(x, y, n);

  // A first start has no achievement states yet.
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  if (!ini.section_exists("achievs"))
    for (int n = 1; n <= 100; ++n) ini.write_real("achievs", std::to_string(n), 0);
  ini.close();

  // The particle system of the tap feedback, drawn above the rows.
  x = cx;
  particle_ore = std::make_unique<ParticleSystem>(w.random);
  w.add_particles(particle_ore.get(), -1);
  arm(2, 30);
}

void Shop::read_arrays() {
  IniStore& ini = *world().platform.ini;
  ini.open(kSaveFile);
  for (int n = 1; n <= kItems; ++n) {
    shop_upgrade_bonus[n] = ini.read_real("shop_upgrade_bonus", bonus_key(n), 0);
    shop_cost[n] = ini.read_real("obj_shop_cost", cost_key(n), 0);
    for (int k = 0; k <= 4; ++k) {
      double s = ini.read_real("obj_shop", upgrade_key(n, k), 0);
      // Counts are whole and never negative; upgrade states are 0, 1 or 2.
      s = std::max(0.0, std::floor(s));
      if (k > 0) s = std::min(s, 2.0);
      shop_upgrade[n][k] = s;
    }
  }
  // Item 50 has no upgrades.
  for (int k = 1; k <= 4; ++k) shop_upgrade[kItems][k] = 0;
  ini.close();
}

void Shop::on_timer(int n) {
  World& w = world();
  Sound& sound = *w.platform.sound;
  switch (n) {
    case 0:
      restore();
      break;
    case 1:
      save_prices_and_incomes();
      break;
    case 2: {
      const Controller& c = *w.first<Controller>();
      double ps =
          sat_add(global.ore_per_second, global.ore_per_second / 100 * c.boost_mode_perc) /
          global.costmod;
      osk = per_second_header(ps);
      opk = w.platform.text->width(c.main_font3, osk) / 2 - 5;
      break;
    }
    case 4:
      if (global.sound == 1) {
        int voice = sound.play(w.random.choose(kChimes), 1, false);
        sound.set_pitch(voice, w.random.uniform(0.95, 1.05));
      }
      break;
    case 5:
      if (global.sound == 1) sound.play(w.random.choose(kSwitches), 1, false);
      break;
    default:
      break;
  }
}

void Shop::save_prices_and_incomes() {
  IniStore& ini = *world().platform.ini;
  ini.open(kSaveFile);
  for (int n = 1; n <= kItems; ++n) {
    ini.write_real("obj_shop_cost", cost_key(n), shop_cost[n]);
    // The file keeps the income before the doublings; loading doubles it again.
    double income = shop_upgrade_bonus[n];
    for (int k = 1; k <= 4; ++k)
      if (shop_upgrade[n][k] == 2) income /= 2;
    ini.write_real("shop_upgrade_bonus", bonus_key(n), income);
  }
  ini.close();
}

void Shop::restore() {
  World& w = world();
  Controller& c = *w.first<Controller>();
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  for (int k = 1; k <= 100; ++k) {
    // A stored state is 0 to 4, and only item achievements have states above 1.
    double s = ini.read_real("achievs", std::to_string(k), 0);
    s = std::isnan(s) ? 0 : std::clamp(std::floor(s), 0.0, k >= kFirstItemAchievement ? 4.0 : 1.0);
    save_achiev_list[k] = s;
  }
  main_upgr_list.clear();
  for (int g = 101; g <= 117; ++g) {
    // As the item-upgrade states: whole numbers from 0 to 2.
    double s = ini.read_real("obj_upgrade_tab_main", std::to_string(g), 0);
    main_upgr_list.push_back(std::isnan(s) ? 0 : std::clamp(std::floor(s), 0.0, 2.0));
  }
  // Every entry queued so far is among the keys, including those of the first
  // frames, so the list is built from the keys alone.
  if (ini.section_exists(kReadySection)) rebuild_ready_list(ini, achiev_ready_list);
  ini.close();
  restore_global_upgrades(w, main_upgr_list);

  // The cells in grid order, six to a row, with their stored states.
  std::sort(achiev_list.begin(), achiev_list.end());
  int column = 1, row = 1;
  for (double ln : achiev_list) {
    AchievTab* cell = achievement_cell(w, static_cast<int>(ln) - 1000);
    if (!cell) continue;
    cell->hor = column - 1;
    cell->vert = row - 1;
    double s = save_achiev_list[cell->num];
    if (s > 0) {
      c.achiev_unlocked += 1;
      cell->arm(2, 2);
    }
    if (s > 1) {
      cell->ach_num = s - 1;
      cell->ach_upgrade = s + 1;
    }
    if (++column > 6) {
      column = 1;
      ++row;
    }
  }

  // The grid's first rendering shows the restored states.
  if (!w.exists<AchievSurface>()) w.create<AchievSurface>(0, 0);
}

void Shop::on_frame() {
  orre = ore_header(displayed_ore());
  if (global.screen != 0) scroll();
}

void Shop::scroll() {
  const World& w = world();
  const TouchPoint& t = w.input.touch[0];
  bool dragged = false;

  // A drag starts in the lower half of the scene.
  if (t.pressed && t.y > kSceneHeight / 2 && global.popup_open == 0) {
    swipe = 1;
    mouse_yp = t.y;
  }
  // While it lasts the list follows the finger's movement in scene units: one to one under
  // the finger on every display, and a flick leaves it at the same speed at every height
  // (device pixels would move it slower on a shorter screen).
  if (swipe == 1) {
    if (t.released) {
      swipe = 0;
    } else {
      sw_my = t.y;
      v = std::fabs(sw_my - mouse_yp);
      if (sw_my > mouse_yp) down = true;
      else if (sw_my < mouse_yp) down = false;
      dragged = true;
    }
    mouse_yp = t.y;
  }
  // The mouse wheel moves the list by as many scene units as it reports pixels.
  if (swipe == 0 && w.input.wheel_pixels != 0 && t.y > kSceneHeight / 2 &&
      global.popup_open == 0) {
    v = std::fabs(w.input.wheel_pixels);
    down = w.input.wheel_pixels > 0;
    dragged = true;
  }
  // Bounds, eased back by a quarter of the distance each frame.
  if (swipe == 0 && !dragged) {
    if (const double pull = bound_pull(); pull != 0) {
      v = 0;
      y += pull / 4;
    }
  }
  // Friction.
  if (v > 0) v -= 2.5;
  if (v < 0) v = 0;
}

double Shop::bound_pull() const {
  // The top bound is tested first, so a list too short to fill the screen rests at the top.
  const double top = kSceneHeight / 2 - 120, bottom = kSceneHeight - 150;
  const double last = y + kPitch * global.shop_items_number;
  if (y > top) return top - y;
  if (last < bottom) return bottom - last;
  return 0;
}

bool Shop::at_rest() const {
  // Easing back approaches the bound by ever smaller steps that never quite end,
  // so a list within half a unit of it (under a pixel) rests.
  return v == 0 && std::fabs(bound_pull()) < 0.5;
}

double Shop::row_y(double p) const { return y + kPitch * p; }

bool Shop::shows_row(int s, double row_y) const {
  const World& w = world();
  const double half = sprite_info(spr("sp_main_plash")).height / 2;
  return global.screen == s && w.first<Controller>()->to_shop == 0 &&
         row_y - half > w.view.height / 2 - 190 && row_y < w.view.height + 100;
}

bool Shop::release_buys(double row_y, double press_y) const {
  const World& w = world();
  return still_since_press && row_y == press_y && global.popup_open == 0 &&
         w.input.touch[0].y > w.view.height / 2 + 10;
}

void Shop::on_begin_frame() {
  // A press on a gliding or easing list only stops it: it never buys.
  if (world().input.touch[0].pressed) still_since_press = at_rest();
}

void Shop::on_end_frame() {
  // The list moves after every entity's frame handler, as a glide does.
  y += down ? v : -v;
  // Any movement between the press and the release, a drag up and back included,
  // keeps that release from buying.
  if (y != shown_y) still_since_press = false;
  shown_y = y;
}

void Shop::on_draw() {
  World& w = world();
  Canvas& cv = w.canvas;
  const View& view = w.view;
  const Controller& c = *w.first<Controller>();
  const double cx = view.left + view.width / 2;

  // The header: four top tiles, the ore count with its nugget, the income per second.
  const SpriteId up = spr("sp_main_tile_up");
  const double tile_w = sprite_info(up).width * 2, tile_h = sprite_info(up).height * 2;
  for (int i = 0; i < 4; ++i)
    cv.sprite(up, 0, view.left + tile_w * i, view.top, overlapping_scale(up, 2), 2);
  // Amounts of thirty digits and more take smaller sizes of the same face, so that the count
  // with its nugget, and the income with its label, stay inside the view.
  TextMetrics& m = *w.platform.text;
  const double ore_y = view.top + tile_h / 2;
  const SpriteId nugget = spr("sp_main_samorodok");
  const double ore_room = view.width - 2 * (75 + sprite_info(nugget).width / 2 + 20);
  const FontId ore_font =
      fit_text(m, {c.main_font2, fnt("font1"), c.main_font4, fnt("font7"), fnt("font10")}, orre,
               ore_room);
  const double ore_w = m.width(ore_font, orre);
  cv.text(ore_font, orre, cx, ore_y, HAlign::center, VAlign::middle, c.ore_color);
  cv.sprite(nugget, static_cast<int>(c.ore_picture), cx - ore_w / 2 - 75, ore_y, 1, 1, 0,
            c.ore_color, 1);
  const double ps_y = view.top + tile_h + 15;
  const double ps_room = view.width - 40;
  FontId ps_font = c.main_font3;
  for (FontId f : {c.main_font3, c.main_font4, fnt("font7"), fnt("font10"), fnt("font5")}) {
    ps_font = f;
    if (m.width(f, osk) / 2 - 5 + m.width(f, c.l_persec) <= ps_room / 2) break;
  }
  const double ps_gap = ps_font == c.main_font3 ? opk : m.width(ps_font, osk) / 2 - 5;
  // The crystals of every tier reach up into this line: a soft dark band behind it keeps the
  // yellow amount and its label readable over the brightest ore, its edges fading in two steps.
  const double ps_left = cx - m.width(ps_font, osk) / 2, ps_right = cx + ps_gap + m.width(ps_font, c.l_persec);
  const double ps_half = m.line_height(ps_font) / 2;
  cv.rect(ps_left - 36, ps_y - ps_half - 4, ps_right + 36, ps_y + ps_half + 4, 0, 0.25);
  cv.rect(ps_left - 18, ps_y - ps_half + 2, ps_right + 18, ps_y + ps_half - 2, 0, 0.35);
  cv.text(ps_font, osk, cx, ps_y, HAlign::center, VAlign::middle, c.main_color);
  cv.text(ps_font, c.l_persec, cx + ps_gap, ps_y, HAlign::left, VAlign::middle, c.main_color_ore);

  // The lower panel, rising with the bar.
  const SpriteId fill = spr("sp_main_tile_fill");
  const double fill_w = sprite_info(fill).width * 2, fill_h = sprite_info(fill).height * 2;
  const double panel_top = view.top + view.height - c.up_mode2;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 4; ++i)
      cv.sprite(fill, 0, view.left + fill_w * i, panel_top + fill_h * r,
                overlapping_scale(fill, 2), 2);
}

void Shop::dump_fields(nlohmann::json& o) const {
  auto items = [](const std::array<double, kItems + 1>& a) {
    nlohmann::json j = nlohmann::json::array();
    j.push_back(nullptr);
    for (int n = 1; n <= kItems; ++n) j.push_back(a[n]);
    return j;
  };
  o["shop_cost"] = items(shop_cost);
  o["shop_upgrade_bonus"] = items(shop_upgrade_bonus);
  nlohmann::json up = nlohmann::json::array();
  up.push_back(nullptr);
  for (int n = 1; n <= kItems; ++n)
    up.push_back(std::vector<double>(shop_upgrade[n].begin(), shop_upgrade[n].end()));
  o["shop_upgrade"] = up;
  o["upgr_list"] = upgr_list;
  o["main_upgr_list"] = main_upgr_list;
  o["achiev_ready_list"] = achiev_ready_list;
  nlohmann::json states = nlohmann::json::array();
  states.push_back(nullptr);
  for (size_t k = 1; k < save_achiev_list.size(); ++k) states.push_back(save_achiev_list[k]);
  o["save_achiev_list"] = states;
  o["achiev_list"] = achiev_list;
  o["popup_list"] = popup_list;
  o["v"] = v;
  o["direction"] = down ? "down" : "up";
  o["swipe"] = swipe;
  o["mouse_yp"] = mouse_yp;
  o["sw_my"] = sw_my;
  o["orre"] = orre;
  o["osk"] = osk;
  o["opk"] = opk;
  o["particle_ore"] = particle_ore ? particle_ore->count() : 0;
}

}  // namespace pr
