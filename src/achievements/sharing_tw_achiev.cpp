#include "achievements/sharing_tw_achiev.h"

#include "achievements/sharing_fb_achiev.h"
#include "core/controller.h"
#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void SharingTwAchiev::post() {
  World& w = world();
  if (!w.platform.browser) return;
  w.platform.browser->open_url(global.tweet_endpoint + "?original_referer=" +
                               percent_encode(global.maker_web_page) + "&text=" +
                               percent_encode(w.first<Controller>()->l_sharing_fb_achiev));
}

void SharingTwAchiev::share_others() {
  for (SharingFbAchiev* b : world().all<SharingFbAchiev>()) b->arm(2, 1);
}

}  // namespace pr
