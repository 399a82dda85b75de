#include "social/sharing_fb.h"

#include "core/controller.h"
#include "engine/world.h"
#include "social/posts.h"

namespace pr {

void SharingFb::on_tap_released() {
  // The social client is set up afresh on every release, even when the tap is ignored.
  if (Social* social = world().platform.social) social->init();
  SharingButton::on_tap_released();
}

void SharingFb::act() { post_feed(world(), world().first<Controller>()->l_sharing_fb_stats); }

}  // namespace pr
