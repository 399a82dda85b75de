// The share posts' addresses: the tweet's parts percent-encoded as web addresses
// want them, every byte outside the unreserved characters in upper-case hex.
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "social/posts.h"

namespace pr {
namespace {

TEST(SharePosts, TheTweetAddressCarriesItsReferrerAndTextPercentEncoded) {
  global = Globals{};
  global.TweetEndpoint = "https://tw.example/intent/tweet";
  struct Case {
    std::string referrer, text, query;
  };
  const Case cases[] = {
      {"https://maker.example/", "I just played!",
       "original_referer=https%3A%2F%2Fmaker.example%2F&text=I%20just%20played%21"},
      // Reserved characters, the line-break mark and a per-cent sign are data here.
      {"https://m.example/a?b=1&c=2", "#1 + 50% it's",
       "original_referer=https%3A%2F%2Fm.example%2Fa%3Fb%3D1%26c%3D2"
       "&text=%231%20%2B%2050%25%20it%27s"},
      // Unreserved characters stay; text outside ASCII goes as its UTF-8 bytes, in
      // upper-case hex (never "%d0%af").
      {"x", "A-z_0.9~ Я ё", "original_referer=x&text=A-z_0.9~%20%D0%AF%20%D1%91"},
      {"", "", "original_referer=&text="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    global.MakerPage = c.referrer;
    EXPECT_EQ(tweet_address(c.text), "https://tw.example/intent/tweet?" + c.query);
  }
  global = Globals{};
}

// A share sheet takes the tweet's text and link back out of its address; any other address,
// or one cut inside a per-cent escape, is not a tweet.
TEST(SharePosts, TheTweetAddressGivesBackItsTextAndLink) {
  global = Globals{};
  global.TweetEndpoint = "https://tw.example/intent/tweet";
  global.MakerPage = "https://maker.example/a?b=1";
  for (std::string text : {"I just played!", "#1 + 50% it's", "A-z_0.9~ Я ё", ""}) {
    SCOPED_TRACE(text);
    auto post = tweet_post(tweet_address(text));
    ASSERT_TRUE(post);
    EXPECT_EQ(post->text, text);
    EXPECT_EQ(post->link, global.MakerPage);
  }
  const std::string not_tweets[] = {
      "https://maker.example/a?b=1", "https://tw.example/intent/tweet?text=x",
      tweet_address("50%").substr(0, tweet_address("50%").size() - 1),
      tweet_address("") + "%G1"};
  for (const std::string& address : not_tweets) EXPECT_FALSE(tweet_post(address)) << address;
  global = Globals{};
}

}  // namespace
}  // namespace pr
