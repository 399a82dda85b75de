#include "shop/tiers.h"

#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"
#include "shop/catalogue.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"
#include "shop/upgrade_row.h"

namespace pr {

namespace {
// The last item of each of the tiers 0 to 7, in tier order.
constexpr int kTierItems[] = {3, 12, 18, 24, 30, 36, 42, 49};
}  // namespace

bool is_tier_item(int n) { return tier_after(n) > 0; }

int tier_after(int n) {
  for (int i = 0; i < 8; ++i)
    if (kTierItems[i] == n) return i + 1;
  return 0;
}

double tier_picture(int t) { return t % 2 == 0 ? 1 : 0; }

void switch_tier(World& w, int n) {
  const int t = tier_after(n);
  if (t == 0) return;
  Controller& c = *w.first<Controller>();
  Shop& shop = *w.first<Shop>();

  // The tier, its look and its divisor, assigned outright.
  c.ore = t;
  c.ore_color = tier_color(c, t);
  c.ore_picture = tier_picture(t);
  global.costmod = tier_divisor(t);
  IniStore& ini = *w.platform.ini;
  ini.open(kSaveFile);
  ini.write_real("obj_controller", "ore", c.ore);
  ini.close();

  // The switch sound, next frame.
  shop.arm(5, 1);

  // The rows up to the tier item take the colour of the first row of the new tier.
  const ShopTab* next = shop_row(w, n + 1);
  const Color new_color = next ? next->ore_color : c.ore_color;
  for (ShopTab* row : w.all<ShopTab>()) {
    row->new_color = new_color;
    row->arm(2, 3);
    row->arm(3, 3);
    if (row->num <= n) {
      row->ore_color = new_color;
      if (n != 3) row->ore_picture = row->ore_picture == 0 ? 1 : 0;
    }
  }

  // A new currency: amounts that would show as almost nothing are lifted.
  if (n != 12 && n != 24 && n != 36 && n != 49) return;
  const double d = global.costmod;
  for (int k = 1; k <= n; ++k) {
    if (shop.shop_upgrade_bonus[k] / d <= 0.1) shop.shop_upgrade_bonus[k] = 0.1 * d;
    if (shop.shop_cost[k] / d < 10) shop.shop_cost[k] = 10 * d;
  }
  for (ShopTab* row : w.all<ShopTab>()) {
    row->arm(2, 4);
    row->arm(3, 4);
  }
  for (UpgradeRow* row : upgrade_rows(w)) row->lift_price();
  // The new prices and incomes reach the file six frames later, all together.
  shop.arm(1, 6, true);
}

}  // namespace pr
