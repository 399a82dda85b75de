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

// The horizontal scale of a row of tiles drawn at scale, each tile a little wider than its
// step so that it reaches under its neighbour and no seam shows where they meet.
double overlapping_scale(SpriteId tile, double scale);

// The long-lived owner of the item data and the scroll position.
class Shop : public Entity {
 public:
  static constexpr std::string_view kKind = "shop";
  Shop() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_begin_frame() override;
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
  std::string orre;  // the ore count text
  std::string osk;   // the income per second text
  double opk = 0;    // half the income text's width less 5: where "per second" follows it

  std::unique_ptr<ParticleSystem> particle_ore;

  // What every kind of list row shares. A row places itself in its end-frame
  // handler, which runs after the list has moved (the shop is created before any
  // row), so it is drawn and hit-tested where the list stands now:
  //   y = shop.row_y(p); visible = shop.shows_row(screen, y) && ...;
  // and a release on it buys only when shop.release_buys(y, press_y) holds.

  // Where the row at list position p (1, 2, ...) stands now.
  double row_y(double p) const;
  // Whether a row standing at row_y is shown on list screen s: that screen is up,
  // no entry movement runs, and the row lies between the bar and the screen's foot.
  bool shows_row(int s, double row_y) const;
  // Whether a release over a row now standing at row_y, pressed where it stood at
  // press_y, may buy: the list was at rest at the press and has not moved since,
  // the row is where it was pressed, no popup is open and the finger is off the bar.
  bool release_buys(double row_y, double press_y) const;
  // The list neither glides nor eases back to a bound (it lies within half a unit of it).
  bool at_rest() const;
  // The signed distance from y to the bound the list eases back to; 0 within bounds.
  double bound_pull() const;

  // The frame in which the income texts of all rows were last rebuilt: when many
  // rows ask for it in one frame (start-up, a tier switch) it is done once.
  int64_t income_texts_frame = -1;

  // True from a press of the first touch on a list at rest until the list moves.
  bool still_since_press = false;
  double shown_y = 0;  // y as it stood at the end of the last frame

 private:
  void read_arrays();
  void scroll();
  void restore();
};

// The number of displayed units of ore the player can spend now.
double displayed_ore();

inline constexpr const char* kSaveFile = "Save.sav";
// Keys of the item arrays in the save file: "shop_cost[12]", "shop_upgrade[12,3]".
std::string cost_key(int n);
std::string bonus_key(int n);
std::string upgrade_key(int n, int k);

}  // namespace pr
