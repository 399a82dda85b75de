#pragma once
// The game's three ways of telling others about it, for the share panel and the
// achievement popups alike: a feed post, a prepared tweet and the maker's page.
#include <optional>
#include <string>
#include <string_view>

namespace pr {

class World;

// The game's title, the post's name and caption.
inline constexpr const char* kGameTitle = "Pebblerage";

// Opens the social network's feed dialog for a post with this text.
void post_feed(World& w, const std::string& description);
// The address of the prepared tweet of this text, with the maker's page as its referrer.
std::string tweet_address(std::string_view text);
// A post's text and link, as a phone's share sheet takes them.
struct SharedPost {
  std::string text, link;
};
// The text and link (the maker's page) of a prepared tweet's address; nothing for any other
// address. A platform with a share sheet shares the tweet through it.
std::optional<SharedPost> tweet_post(std::string_view address);
// Opens the prepared tweet of this text in the browser.
void post_tweet(World& w, std::string_view text);
// Opens the maker's web page in the browser.
void open_maker_page(World& w);

}  // namespace pr
