#pragma once
// The game's global variables: the state every part of the game shares.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace pr {

struct Globals {
  double sound = 1;
  double ore_count = 0;
  double ore_per_second = 0;
  double ore_per_click = 1;
  double base_click = 1;
  double add_click = 0;
  double mult = 2;
  double sperc = 5;
  double uperc = 10;
  double pperc = 20;
  double costmod = 1;
  double screen = 0;
  double shop_items_number = 50;
  double popup_open = 0;
  double boost_mode = 0;
  double max_click_num = 1;
  double compens = 0;
  std::string language = "en";
  // Settings supplied with the build: the advertisement identifiers (the rewarded-video
  // zone V4VCZoneId is ZoneId3) and the web addresses the sharing uses.
  std::string AppId, ZoneId, ZoneId2, ZoneId3, V4VCZoneId, InterstitialUnit;
  std::string PostPicture, PostLink, MakerPage, TweetEndpoint;
};

// The one set of globals; the controller resets it at every start of the game.
extern Globals global;

void dump_globals(nlohmann::json& out);

}  // namespace pr
