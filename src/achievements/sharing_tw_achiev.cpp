/*
 * Connects the share button to the tweet, which uses the same controller text as the Facebook
 * post.
 */
#include "achievements/sharing_tw_achiev.h"

#include "achievements/sharing_fb_achiev.h"
#include "core/controller.h"
#include "engine/world.h"
#include "social/posts.h"

namespace pr {

void SharingTwAchiev::post() {
  post_tweet(world(), world().first<Controller>()->l_sharing_fb_achiev);
}

void SharingTwAchiev::share_others() {
  for (SharingFbAchiev* b : world().all<SharingFbAchiev>()) b->arm(2, 1);
}

}  // namespace pr
