/*
 * Defines the shared state object and copies its fields into JSON under their own names, as a
 * snapshot of the values at the time of the call.
 */
#include "core/globals.h"

#include <nlohmann/json.hpp>

namespace pr {

Globals global;

void dump_globals(nlohmann::json& out) {
  const Globals& g = global;
  // Assigning the braced pairs builds a JSON object and replaces whatever out held. A field added
  // to Globals shows up only once it has a pair here.
  out = {
      {"sound", g.sound}, {"ore_count", g.ore_count}, {"ore_per_second", g.ore_per_second},
      {"ore_per_click", g.ore_per_click}, {"base_click", g.base_click}, {"add_click", g.add_click},
      {"mult", g.mult}, {"sperc", g.sperc}, {"uperc", g.uperc}, {"pperc", g.pperc},
      {"costmod", g.costmod}, {"screen", g.screen}, {"shop_items_number", g.shop_items_number},
      {"popup_open", g.popup_open}, {"boost_mode", g.boost_mode},
      {"max_click_num", g.max_click_num}, {"compens", g.compens}, {"language", g.language},
      {"AppId", g.AppId}, {"ZoneId", g.ZoneId}, {"ZoneId2", g.ZoneId2}, {"ZoneId3", g.ZoneId3},
      {"V4VCZoneId", g.V4VCZoneId}, {"InterstitialUnit", g.InterstitialUnit},
      {"PostPicture", g.PostPicture}, {"PostLink", g.PostLink}, {"MakerPage", g.MakerPage},
      {"TweetEndpoint", g.TweetEndpoint},
  };
}

}  // namespace pr
