#pragma once
// The shop: the item arrays, the lists the other subsystems share, the header
// with the ore count and income, the lower panel, the one scroll position of the
// three list screens with its drag, glide and bounds, the particle system of the
// tap feedback, and the start-up restore.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "engine/particles.h"
#include "shop/catalogue.h"

namespace pr {

// The long-lived owner of the item data and the scroll position.
class Shop : public Entity {
 public:
  static constexpr std::string_view kKind = "shop";
  Shop() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  // Opens the save file and writes the 50 prices and the 50 incomes per unit,
  // each income without the doublings of its item's bought upgrades.
  void save_prices_and_incomes();

  // Item arrays, indexed by item number 1..50 (element 0 unused); raw ore.
  std::array<double, kItems + 1> shop_cost{};
  std::array<double, kItems + 1> shop_upgrade_bonus{};
  // [n][0] units owned; [n][1..4] upgrade states: 0 not offered, 1 offered, 2 bought.
  std::array<std::array<double, 5>, kItems + 1> shop_upgrade{};

  // Lists the other subsystems use.
  std::vector<double> upgr_list;         // sort keys of the upgrade rows, ascending
  std::vector<double> main_upgr_list;    // states of global upgrades 101..117
  std::vector<std::string> achiev_ready_list;  // the ready list
  std::vector<double> save_achiev_list;  // stored state by achievement number 1..100
  std::vector<double> achiev_list;       // list numbers of the achievement cells in use
  std::vector<double> popup_list;        // the open achievement popups

  // Scrolling: speed in scene units per frame and its direction (down: y grows).
  double v = 0;
  bool down = true;
  double swipe = 0, mouse_yp = 0, sw_my = 0;

  // Header texts.
  std::string orre, osk;
  double opk = 0;

  std::unique_ptr<ParticleSystem> particle_ore;

  // The frame in which the income texts of all rows were last rebuilt: when many
  // rows ask for it in one frame (start-up, a tier switch) it is done once.
  int64_t income_texts_frame = -1;

 private:
  void read_arrays();
  void scroll();
  void restore();
};

// The number of displayed units of ore the player can spend now.
double displayed_ore();

// True when a row stands where it stood at the press: the list has not moved in
// between. Easing back to a bound approaches its rest by ever smaller steps that
// never quite end, so a movement below half a unit (under a pixel) counts as none.
inline bool row_unmoved(double y, double press_y) {
  return y - press_y < 0.5 && press_y - y < 0.5;
}

inline constexpr const char* kSaveFile = "Save.sav";
// Keys of the item arrays in the save file: "shop_cost[12]", "shop_upgrade[12,3]".
std::string cost_key(int n);
std::string bonus_key(int n);
std::string upgrade_key(int n, int k);

}  // namespace pr
