/*
 * Combines the caller's text with values from global into a feed post or a tweet address, and
 * hands it to the platform's social client or browser, doing nothing when that is null. tweet_post
 * reverses tweet_address, so both must see the same TweetEndpoint and MakerPage for an address to
 * be recognised.
 */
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

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes percent_encode made; nothing when the text is not what it makes.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must exist: "%41" passes with i = 0 and size 3, while "%4" is rejected before
    // s[i + 2] is read.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%2F", 2 * 16 + 15 gives 47, the byte for "/".
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<SharedPost> tweet_post(std::string_view address) {
  const std::string head = tweet_address("");
  // substr clamps its length, so a shorter address just compares unequal; a match guarantees that
  // the substr below starts within range.
  if (address.substr(0, head.size()) != head) return std::nullopt;
  std::optional<std::string> text = percent_decode(address.substr(head.size()));
  if (!text) return std::nullopt;
  return SharedPost{*text, global.MakerPage};
}

void post_tweet(World& w, std::string_view text) {
  if (w.platform.browser) w.platform.browser->open_url(tweet_address(text));
}

void open_maker_page(World& w) {
  if (w.platform.browser) w.platform.browser->open_url(global.MakerPage);
}

}  // namespace pr
