#pragma once
// One offered item upgrade on the upgrades screen: bought by a tap that does not
// move the list, it slides out to the right and leaves the list.
#include <string>

#include "shop/upgrade_row.h"

namespace pr {

// Upgrade `num2` (1..4) of item `num` (1..49).
class UpgradeTab : public UpgradeRow {
 public:
  static constexpr std::string_view kKind = "upgrade_tab";
  UpgradeTab(int n, int k) : UpgradeRow(kKind, n, k, 1000) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  std::string lat_num, name, parent_name;
  FontId name_font = -1, parent_font = -1;
  SpriteId picture = -1;
  double start_x = 0;  // the row's x when it was offered: the columns of the offered look

 private:
  void offer();
  void count_purchase() override;
  void apply_purchase();
};

}  // namespace pr
