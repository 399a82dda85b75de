#pragma once
// One row of the shop list: an item with its price, income and owned count,
// bought by a tap that does not move the list.
#include <string>

#include "engine/color.h"
#include "engine/entity.h"

namespace pr {

class Controller;
class Shop;

// The shop row of item `num` (1..50).
class ShopTab : public Entity {
 public:
  static constexpr std::string_view kKind = "shop_tab";
  explicit ShopTab(int n) : Entity(kKind), num(n) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_tap_pressed() override;
  void on_tap_released() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  // Rebuilds the income text from the item's income per unit.
  void rebuild_income_text();

  int num;
  double value = 0;                  // units owned
  double upgrade[5] = {0, 1, 1, 1, 1};  // [1..4]: 2 once that upgrade is bought
  double cost1 = 0;                  // the catalogue price
  double ore_type = 0;               // the item's tier
  double totalcost = 0;              // the displayed price
  double can_buy = 0;
  std::string value_string;          // the currency note
  Color value_color = kUntinted;
  Color ore_color = kUntinted;       // the nugget icon's look
  double ore_picture = 0;
  Color new_color = kUntinted;
  double plash_img = 0;              // background frame
  double press_y = 0;
  double just_clicked = 0;
  std::string totalcost_s;
  double step = 0;
  std::string add_value;
  std::string add_value_head;        // the part of add_value the exponent follows
  double value_step = 0;
  double step_width = 0, value_width = 0, name_width = 0;
  std::string name;
  FontId name_font = -1;
  SpriteId picture = -1;             // the item's picture set

 private:
  void set_up();
  void count_purchase();
  void apply_purchase();
};

// The item's catalogue look: the nugget colour and picture of row n.
Color catalogue_nugget_color(const Controller& c, int n);
double catalogue_nugget_picture(int n);
// The colour of tier t (0..8).
Color tier_color(const Controller& c, int t);
// The item picture set of item n.
SpriteId item_picture(int n);
// The shop row of item n.
ShopTab* shop_row(World& w, int n);
// The infrastructure achievement check after a purchase, inside an open save file:
// true when it queued an entry.
bool infrastructure_check(World& w, IniStore& ini);

}  // namespace pr
