/*
 * Tweets the controller's statistics text, the same one that SharingFb posts.
 */
#include "social/sharing_tw.h"

#include "core/controller.h"
#include "engine/world.h"
#include "social/posts.h"

namespace pr {

void SharingTw::act() { post_tweet(world(), world().first<Controller>()->l_sharing_fb_stats); }

}  // namespace pr
