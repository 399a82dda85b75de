#pragma once
// The 50 items: their tier, default price and default income per unit.

namespace pr {

// One item of the catalogue; amounts in raw ore.
struct CatalogueItem {
  int tier;
  double price;
  double income;  // per unit and second
};

constexpr int kItems = 50;

// Indexed by item number 1..50; element 0 is unused.
extern const CatalogueItem kCatalogue[kItems + 1];

// The divisor of amounts shown at a tier: 1, 1e6, 1e12, 1e18 or 1e24.
double tier_divisor(int tier);
// True for the five divisors the tiers use.
bool is_tier_divisor(double d);

}  // namespace pr
