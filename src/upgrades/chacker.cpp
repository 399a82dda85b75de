/*
 * Copies the video-ad network's availability into two flags: a timer that re-arms itself refreshes
 * both, and the frame handler refreshes avac in between.
 */
#include "upgrades/chacker.h"

#include <nlohmann/json.hpp>

#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void Chacker::on_create() { poll(); }

void Chacker::on_timer(int n) {
  if (n == 0) poll();
}

void Chacker::poll() {
  // Armed before the null check, so polling goes on even without an ad network.
  arm(0, 150);
  if (!world().platform.video_ads) return;
  VideoAds& ads = *world().platform.video_ads;
  avai = ads.rewarded_available(global.V4VCZoneId) ? 1 : 0;
  avac = ads.video_available() ? 1 : 0;
}

void Chacker::on_frame() {
  if (world().platform.video_ads) avac = world().platform.video_ads->video_available() ? 1 : 0;
}

void Chacker::dump_fields(nlohmann::json& o) const {
  o["avai"] = avai;
  o["avac"] = avac;
}

}  // namespace pr
