#pragma once
// The ore tiers: the switch a tier item's first unit makes, with the recolouring
// and, every second tier, the change of currency that lifts small amounts.

namespace pr {

class World;

// True for the items whose first unit moves the game to the next tier.
bool is_tier_item(int n);
// The tier the first unit of tier item n leads to.
int tier_after(int n);
// The nugget picture (0 or 1) of tier t.
double tier_picture(int t);
// The switch for the first unit of item n; nothing for an item that is no tier item.
void switch_tier(World& w, int n);

}  // namespace pr
