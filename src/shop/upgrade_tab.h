#pragma once
// One offered item upgrade on the upgrades screen: bought by a tap that does not
// move the list, it slides out to the right and leaves the list.
#include <string>

#include "engine/entity.h"

namespace pr {

// Upgrade `num2` (1..4) of item `num` (1..49).
class UpgradeTab : public Entity {
 public:
  static constexpr std::string_view kKind = "upgrade_tab";
  UpgradeTab(int n, int k) : Entity(kKind), num(n), num2(k) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_pressed() override;
  void on_tap_released() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  // The key of the row in the shop's upgrades list.
  double key() const { return num * list_mult + num2; }
  // Rebuilds the price text from totalcost.
  void rebuild_price_text();

  int num, num2;
  double list_mult = 1000;
  double cost = 0, totalcost = 0;
  std::string totalcost_s;
  double step = 0, step_width = 0;
  std::string lat_num, name, parent_name;
  FontId name_font = -1, parent_font = -1;
  SpriteId picture = -1;
  double can_buy = 0;
  double moving_out = 0;
  double just_clicked = 0;
  double press_y = 0;
  double start_x = 0;  // the row's x when it was offered: the columns of the offered look
  bool offered = false;  // the offer step has run and the key is in the list

 private:
  void offer();
  void count_purchase();
  void apply_purchase();
  void remove();
};

class Shop;

// The list position of a key in the shop's upgrades list, or -1.
int upgrade_list_position(const Shop& shop, double key);
// Adds or removes a key, keeping the list sorted; while the upgrades screen is
// shown its row count follows the list.
void insert_upgrade_key(Shop& shop, double key);
void remove_upgrade_key(Shop& shop, double key);

}  // namespace pr
