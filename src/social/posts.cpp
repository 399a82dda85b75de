#include "social/posts.h"

#include "core/globals.h"
#include "engine/world.h"

namespace pr {

void post_feed(World& w, const std::string& description) {
  if (!w.platform.social) return;
  // The text goes as it is stored: a "#" in it is a character here, not a line break.
  w.platform.social->feed_dialog({{"picture", global.PostPicture},
                                  {"link", global.PostLink},
                                  {"name", kGameTitle},
                                  {"caption", kGameTitle},
                                  {"description", description}});
}

std::string tweet_address(std::string_view text) {
  return global.TweetEndpoint + "?original_referer=" + percent_encode(global.MakerPage) +
         "&text=" + percent_encode(text);
}

void post_tweet(World& w, std::string_view text) {
  if (w.platform.browser) w.platform.browser->open_url(tweet_address(text));
}

void open_maker_page(World& w) {
  if (w.platform.browser) w.platform.browser->open_url(global.MakerPage);
}

}  // namespace pr
