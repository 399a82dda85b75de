#pragma once
// The one entity that lives for the whole game: the global state, start-up,
// passive income, taps on the ore, the combo, the saves and the main scene.
#include <memory>
#include <string>
#include <vector>

#include "core/text_tables.h"
#include "engine/color.h"
#include "engine/entity.h"
#include "engine/particles.h"
#include "engine/random.h"

namespace pr {

class Controller : public Entity, public Texts {
 public:
  static constexpr std::string_view kKind = "controller";
  Controller() : Entity(kKind) {}

  void on_create() override;
  void on_begin_frame() override;
  void on_timer(int n) override;
  void on_back_key() override;
  // The back key would do nothing in the game: the main screen, no popup. A platform whose
  // back button leaves apps (a phone's) leaves the game then.
  bool back_goes_nowhere() const;
  void on_frame() override;
  void on_draw() override;
  void on_scene_end() override;
  void on_game_end() override;
  void dump_fields(nlohmann::json& out) const override;

  // The full-save and quick key sets written at once, as closing the game does.
  void save_all();
  // The player's sound switch: kept in the save at once, and what plays falls silent.
  void toggle_sound();
  // The ready list, held by the shop.
  std::vector<std::string>& ready_list();
  // The particle system of the tap feedback, held by the shop.
  ParticleSystem& particles();
  // The reward of an achievement reached now.
  double achievement_reward() const;
  // Arms the shop's achievement chime, once there is a shop.
  void arm_chime(int frames);

  // Ore tier
  double ore = 0;
  Color ore_color_0 = make_color(187, 187, 187), ore_color_1 = make_color(255, 147, 51),
        ore_color_2 = make_color(95, 197, 209), ore_color_3 = make_color(151, 171, 196),
        ore_color_4 = make_color(100, 234, 112), ore_color_5 = make_color(194, 213, 218),
        ore_color_6 = make_color(224, 26, 26), ore_color_7 = make_color(254, 209, 19),
        ore_color_8 = make_color(63, 225, 194);
  Color ore_color = ore_color_0;
  double ore_picture = 1;

  // Tap, press and combo
  double ore_press = 0, ore_press_sieze = 1, ore_light_sieze = 1, ore_sec = 0;
  double closing_on = 0, closing_pers = 0, closing_pers_max = 9999, closing_taps = 20,
         closing_pers_mod = 0, closing_cooldown = 0, closing_cooldown_max = 15,
         closing_downspeed = 1;

  // Screen transition and zoom
  double to_shop = 0, to_main = 0, backx = 1, up_mode = 0, up_mode2 = 0, up_mode3 = 0;
  double mnmult = 6, mn = 0, mn1 = 0.045, mn2 = 56.7;
  // The main scene's scale as the bar's movements alone leave it now: 1 with the
  // bar at rest, smaller while it is raised. The combo's zoom is what backx holds
  // beyond it, so clearing that zoom sets backx here, also in mid-movement.
  double movement_scale() const { return 1 - mn1 * up_mode2 / mn; }

  // Lifetime statistics
  double ore_count_all = 0, ore_count_hand = 0, ore_count_auto = 0, ore_count_clicks = 0,
         own_items = 0, unic_items = 0, own_upgrades = 0, own_global_upgrades = 0, max_bonus = 0,
         achiev_unlocked = 0;

  // Achievement thresholds, counted from 1 (index 0 unused); the last is never reached.
  double achiv_ore_count[11] = {0, 1e4, 1e6, 1e8, 1e10, 1e12, 1e14, 1e16, 1e18, 1e20, 1e45};
  double achiv_ore_auto[9] = {0, 1000, 1e6, 1e9, 1e12, 1e15, 1e18, 1e21, 1e65};
  double achiv_ore_clicks[7] = {0, 1000, 5000, 20000, 50000, 1e5, 1e47};
  double achiv_ore_infra[9] = {0, 25, 80, 200, 500, 1300, 2500, 6000, 6e50};
  double achiv_ore_bonus[8] = {0, 10, 30, 150, 500, 1000, 5000, 5e33};
  double achiv_ore_count_check_num = 1, achiv_ore_auto_check_num = 1,
         achiv_ore_clicks_check_num = 1, achiv_ore_infra_check_num = 1,
         achiv_ore_bonus_check_num = 1;
  double achiv_ore_count_check = 0, achiv_ore_auto_check = 0, achiv_ore_clicks_check = 0,
         achiv_ore_infra_check = 0, achiv_ore_bonus_check = 0;
  double ach_bonus1 = 6, ach_bonus2 = 15, first_share = 0;

  // Global-upgrade bookkeeping
  double max_base_click = 5, lvl_base_click = 0, baseClickUpgradeExists = 0;

  // Boost
  double boost_mode_lvl[6] = {0, 50, 100, 200, 250, 500};
  double boost_mode_perc_num = 0, boost_mode_perc = 0, boost_time = 0, boost_time_max = 120,
         boost_restoration = 3600, play = 0;

  // Presentation
  FontId main_font = fnt("main_font"), main_font2 = fnt("main_font2"),
         main_font3 = fnt("main_font3"), main_font4 = fnt("main_font4"),
         main_font6 = fnt("main_font6");
  Color main_color = make_color(254, 209, 20), main_color_white = make_color(242, 242, 215),
        main_color_grey = make_color(119, 113, 103), main_color_grey_l = make_color(195, 178, 161),
        main_color_ore = make_color(237, 239, 208);
  // lightning_lenght (so spelt in the dump): the stretch of the bar's light strip.
  double lightning_lenght = 0, light_alpha = 0.4, light_changing = 0.001, best_graph = 1;
  int achiev_surf = -1, achiev_surf1 = -1, achiev_surf2 = -1;

 private:
  void set_thresholds();
  void load_keys(bool startup);
  void seed_sections();
  void taps_on_ore();
  void combo_update();
  void press_animation();
  void periodic_save();
  void boost_start();
  void end_boost();
  void pause_save();
  void full_save();
};

// A tap sound, drawn as a tap on the ore draws it.
SoundId random_tap_sound(Random& random);

// Which boost percent a boost level gives; levels outside the table give the nearest.
double boost_percent(const Controller& c, double level);

}  // namespace pr
