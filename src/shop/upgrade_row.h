#pragma once
// What the two kinds of row on the upgrades screen share: the place in the one sorted list of
// keys, the visibility window, the press-and-release test that never buys from a moving list,
// the slide-out, the price text and its lift at a new currency.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/entity.h"

namespace pr {

class Shop;

// An offered upgrade's row; its key in the shop's upgrades list is num × list_mult + num2.
class UpgradeRow : public Entity {
 public:
  UpgradeRow(std::string_view kind, int n, int k, double mult)
      : Entity(kind), num(n), num2(k), list_mult(mult) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_pressed() override;
  void on_tap_released() override;
  void on_end_frame() override;
  bool takes_taps() const override { return true; }

  double key() const { return num * list_mult + num2; }
  // Rebuilds the price text from totalcost.
  void rebuild_price_text();
  // A new currency: a price below ten shown units is lifted to ten.
  void lift_price();

  int num, num2;
  double list_mult;
  double cost = 0, totalcost = 0;
  std::string totalcost_s;
  double step = 0, step_width = 0;
  double can_buy = 0;
  double moving_out = 0;
  double just_clicked = 0;
  double press_y = 0;
  bool offered = false;  // the offer step has run and the key is in the list

 protected:
  // The tap released on a payable, unmoved row.
  virtual void count_purchase() = 0;
  // The offer's part in the list: the key goes in, sorted.
  void enter_list();
  // The removal: the key leaves the list and the row goes.
  void leave_list();
  // Starts the flash of a purchase tap.
  void flash();
  // The end of a purchase: the row slides out and leaves the list 15 frames later, a click
  // sounds, the controller saves the counters and then everything. The removal is a step
  // closing the game lets finish (a global row records its state in it).
  void slide_out();
  void dump_row(nlohmann::json& o) const;
};

// Every live upgrade row of either kind, in creation order.
std::vector<UpgradeRow*> upgrade_rows(const World& w);

// The list position of a key in the shop's upgrades list, or -1.
int upgrade_list_position(const Shop& shop, double key);
// Adds or removes a key, keeping the list sorted; while the upgrades screen is
// shown its row count follows the list.
void insert_upgrade_key(Shop& shop, double key);
void remove_upgrade_key(Shop& shop, double key);

}  // namespace pr
