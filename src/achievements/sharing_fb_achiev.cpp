/*
 * Connects the share button to the feed post; the Twitter buttons are marked through their own
 * timer 2, the same step that marks this one.
 */
#include "achievements/sharing_fb_achiev.h"

#include "achievements/sharing_tw_achiev.h"
#include "core/controller.h"
#include "engine/world.h"
#include "social/posts.h"

namespace pr {

void SharingFbAchiev::on_tap_released() {
  if (Social* social = world().platform.social) social->init();
  AchievShareButton::on_tap_released();
}

void SharingFbAchiev::post() {
  post_feed(world(), world().first<Controller>()->l_sharing_fb_achiev);
}

void SharingFbAchiev::share_others() {
  for (SharingTwAchiev* b : world().all<SharingTwAchiev>()) b->arm(2, 1);
}

}  // namespace pr
