#pragma once
// One offered global upgrade on the upgrades screen: the boost levels, the combo's speed and
// duration, and Miner skills, which can be bought again and again within its allowance.
#include <string>
#include <vector>

#include "shop/upgrade_row.h"

namespace pr {

// Global upgrade `num` (101..117) with the sub-number `num2` that picks its texts and icon.
class UpgradeTabMain : public UpgradeRow {
 public:
  static constexpr std::string_view kKind = "upgrade_tab_main";
  UpgradeTabMain(int n, int k) : UpgradeRow(kKind, n, k, 5) {}

  void on_timer(int n) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  std::string name, descript;
  FontId name_font = -1;
  SpriteId picture = -1;  // the family's icon sheet

 private:
  void offer();
  void count_purchase() override;
  void apply_effect();
  void reoffer();
  void remove();
};

// Writes state 2 for every bought row still sliding out (part of the controller's full save).
void save_bought_global_upgrades(World& w, IniStore& ini);
// Puts global upgrade num on offer with sub-number num2: a new row, which offers itself next frame.
void offer_global_upgrade(World& w, int num, int num2);
// The offers of the first purchase of item n (1..49): its global upgrades, then Miner skills
// when the allowance (already raised for this item) leaves room and none is on offer.
void first_purchase_offers(World& w, int n);
// At start-up, from the saved states of 101..117 (element 0 is 101): the rows on offer come
// back, Miner skills again while the allowance exceeds the count bought, and the boost button
// once any boost level was bought.
void restore_global_upgrades(World& w, const std::vector<double>& states);

}  // namespace pr
