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

}  // namespace
}  // namespace pr
