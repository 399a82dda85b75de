// The addresses the sharing builds, their percent-encoding, and the desktop's start
// of the browser on them.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/text_tables.h"
#include "engine/services.h"
#include "engine/world.h"
#include "platform/sdl/ttf_text_metrics.h"
#include "platform/system/browser_launcher.h"
#include "platform/system/pictures_dir.h"
#include "runner/session.h"
#include "scenario.h"
#include "social/posts.h"

namespace pr {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(PercentEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByteInUpperCaseHex) {
  // The rule works on single bytes and checks no UTF-8: "é" gives two escapes, and the lone byte
  // \xff still gives %FF. The case with a zero byte passes its length, 3, because a string built
  // from the bare literal would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {" ", "%20"},
      {"a+b", "a%2Bb"},
      {"100%", "100%25"},
      {"#", "%23"},
      {"it's awesome!", "it%27s%20awesome%21"},
      {"https://x.example/a?b=c&d", "https%3A%2F%2Fx.example%2Fa%3Fb%3Dc%26d"},
      {"\n\t", "%0A%09"},
      {std::string("a\0b", 3), "a%00b"},
      {"\x7f", "%7F"},
      // Text outside ASCII goes as its UTF-8 bytes.
      {"é", "%C3%A9"},
      {"Я", "%D0%AF"},
      {"\xff", "%FF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
}

TEST(Tweet, TheAddressCarriesTheReferrerAndTheTextEncoded) {
  // The settings live in one object shared by the whole process, so the test starts from defaults
  // and puts them back at its end, lest its addresses reach later tests.
  global = Globals{};
  // The addresses the game ships with.
  global.TweetEndpoint = "https://twitter.com/intent/tweet";
  global.MakerPage = "https://pebblerage.example/";
  // The pointer to member lets the table name a text before any Texts exists; the loop applies it
  // to the one it has just filled.
  struct Case {
    const char* lang;
    std::string Texts::*text;
    const char* encoded;
  };
  // Both languages expect the English wording. They differ in the statistics text alone, where
  // "en" ends in # (sent as %23) and "ru" does not.
  const Case cases[] = {
      {"en", &Texts::l_sharing_fb_stats,
       "I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21%23"},
      {"ru", &Texts::l_sharing_fb_stats,
       "I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21"},
      {"en", &Texts::l_sharing_fb_achiev,
       "I%20just%20played%20Pebblerage%20and%20get%20new%20achievement%21"},
      {"ru", &Texts::l_sharing_fb_achiev,
       "I%20just%20played%20Pebblerage%20and%20get%20new%20achievement%21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Texts t;
    // fill takes the six boost levels along with the language; none of them shows up in the texts
    // expected here.
    const double boost_levels[6] = {0, 50, 100, 200, 250, 500};
    t.fill(c.lang, boost_levels);
    EXPECT_EQ(tweet_address(t.*c.text),
              std::string("https://twitter.com/intent/tweet?original_referer=https%3A%2F%2F"
                          "pebblerage.example%2F&text=") +
                  c.encoded);
  }
  // The settings are the address's parts, whatever they hold.
  global.TweetEndpoint = "https://tw.example/intent/tweet";
  // The page holds characters that have a meaning in a query. Left bare, its & would end
  // original_referer early and make d a parameter of its own, so "&d=é" must become %26d%3D%C3%A9.
  global.MakerPage = "https://maker.example/a b?c=1&d=é";
  EXPECT_EQ(tweet_address("x y"),
            "https://tw.example/intent/tweet?original_referer=https%3A%2F%2Fmaker.example%2F"
            "a%20b%3Fc%3D1%26d%3D%C3%A9&text=x%20y");
  global = Globals{};
}

TEST(FeedShare, TheDesktopDialogAddressCarriesTheLinkAndTheText) {
  // A bare # would begin the address's fragment and cut the quote short after "it's ", hence %23
  // before the 1.
  EXPECT_EQ(feed_share_address("https://pebblerage.example/store", "it's #1"),
            "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fpebblerage.example%2F"
            "store&quote=it%27s%20%231");
}

// ---- the panel's buttons while a popup is open

// Counts what the game asks of the social client.
struct CountingSocial : Social {
  // Neither override passes the call on, so the test sees how often the client was asked without
  // any dialog opening.
  void init() override { ++inits; }
  void feed_dialog(const std::map<std::string, std::string>&) override { ++feeds; }
  int inits = 0, feeds = 0;
};

// A tap at the centre of the first live entity of a kind: pressed in one frame, released in the next.
void tap(Session& s, std::string_view kind) {
  World& w = s.game().world();
  const Entity* target = nullptr;
  // Dead entities can still stand in the list, so the kind alone is not enough to pick a target.
  for (const auto& e : w.entities())
    if (e->alive() && e->kind() == kind) {
      target = e.get();
      break;
    }
  // A fatal assertion in a helper leaves only the helper: the failure is recorded, but the calling
  // test goes on with its next line.
  ASSERT_NE(target, nullptr) << kind;
  // The box is copied before any frame runs, so the release lands on the point of the press even
  // if the entity moves in between.
  const Entity::Box b = target->area();
  TouchPoint& t = w.input.touch[0];
  t.x = (b.left + b.right) / 2;
  t.y = (b.top + b.bottom) / 2;
  t.pressed = t.held = true;
  s.frame();
  // held drops in the same frame in which released is set, so the game sees the finger lift at the
  // unchanged point.
  t.released = true;
  t.held = false;
  s.frame();
}

void frames(Session& s, int n) {
  for (int i = 0; i < n; ++i) s.frame();
}

TEST(SharePanel, WhileAPopupIsOpenItsButtonsDoNothingButFacebookStillSetsUpTheClient) {
  TempDir dir;
  TtfTextMetrics metrics;
  GameSettings settings;
  settings.data_dir = dir.path();
  settings.seed = 1;
  Session s(settings, metrics);
  s.start(30);
  frames(s, 5);
  tap(s, "button_stats");
  frames(s, 20);
  // The counter is declared after the session and so is destroyed before it; the session's pointer
  // to it must be cleared before the test ends.
  CountingSocial social;
  s.platform().social = &social;

  // The flag is set by hand, with no popup created, so the taps meet nothing but the flag's own
  // effect.
  global.popup_open = 1;
  for (const char* kind : {"sharing_fb", "sharing_tw", "sharing_fc"}) tap(s, kind);
  frames(s, 20);
  // Three taps give a single init and no dialog, and the recorder has no address from any of them.
  EXPECT_EQ(social.inits, 1);
  EXPECT_EQ(social.feeds, 0);
  EXPECT_TRUE(s.recorder().urls.empty());
  // A scale still at 1 shows that the ignored taps did not leave a button in a changed size.
  for (const auto& e : s.game().world().entities())
    if (e->kind().starts_with("sharing_")) EXPECT_EQ(e->xscale, 1) << e->kind();

  global.popup_open = 0;
  // With the flag cleared, the same tap adds a second init to the first and now opens the dialog
  // too.
  tap(s, "sharing_fb");
  frames(s, 10);
  EXPECT_EQ(social.inits, 2);
  EXPECT_EQ(social.feeds, 1);
  s.platform().social = nullptr;
  s.game().close();
}

// ---- the desktop's browser start

struct Lines : Log {
  // The text arrives as a view, so it is copied into a string that outlives the call.
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// A stand-in opener program: a shell script with this body, made executable.
std::string program(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir / name;
  write_file(path, "#!/bin/sh\n" + body);
  // The launcher starts the file as a program, which needs the execute permission as well as the
  // #! line.
  chmod(path.c_str(), 0755);
  return path;
}

// Polls until every program started has ended (at most ten seconds).
void settle(BrowserLauncher& b) {
  // The steady clock keeps the limit at ten seconds even if the system time is changed meanwhile.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // An ended program counts as running until poll notices it, so waiting without polling would
  // last until the limit. With nothing running, the loop does not poll at all.
  while (b.running() > 0 && std::chrono::steady_clock::now() < give_up) {
    b.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Reaching the time limit shows up here as a failure, not as a hang.
  ASSERT_EQ(b.running(), 0u);
}

TEST(BrowserLauncher, PassesTheAddressAsItsOneArgumentWithoutAShell) {
  TempDir dir;
  const std::string args = dir / "args", pwned = dir / "pwned";
  // The script appends one bracketed line per argument, so an address split at its space would
  // show as several lines.
  const std::string opener =
      program(dir, "opener", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >>'" + args + "'\n");
  Lines log;
  BrowserLauncher b(&log, opener);
  // The address holds the characters with which a shell splits words, runs commands, quotes and
  // redirects. It must come back whole inside one pair of brackets, and the file pwned must not
  // appear.
  const std::string hostile = "https://x.example/?q=a b;touch " + pwned + "&r=$(touch " + pwned +
                              ")`touch " + pwned + "`'\"|>" + pwned;
  ASSERT_TRUE(b.open(hostile));
  // The game never waits for an opener: the second may start before the first has written.
  settle(b);
  // The scheme is accepted in capitals, and the address is passed on as written, not lowered.
  ASSERT_TRUE(b.open("HTTP://upper.example/"));
  settle(b);
  EXPECT_EQ(read_file(args), "[" + hostile + "]\n[HTTP://upper.example/]\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_TRUE(log.lines.empty());
}

TEST(BrowserLauncher, TheBrowsersOwnOutputGoesToDevNullNotToTheGamesTerminal) {
  TempDir dir;
  // The script reads /proc/$$, the descriptors of the shell itself, because readlink runs inside
  // $(...), where its own output is a pipe.
  const std::string where = dir / "where";
  // The opener notes where its input and its two outputs lead, then talks on both outputs.
  const std::string opener = program(
      dir, "opener",
      "for fd in 0 1 2; do l=$(readlink /proc/$$/fd/$fd); echo \"$l\" >>'" + where + "'; done\n"
      "echo 'the browser talks' ; echo 'the browser complains' >&2\n");
  Lines log;
  BrowserLauncher b(&log, opener);
  ASSERT_TRUE(b.open("https://x.example/"));
  settle(b);
  EXPECT_EQ(read_file(where), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_TRUE(log.lines.empty());
}

TEST(PicturesDir, FollowsTheUserDirectoriesElseTheHomesPicturesFolder) {
  // $HOME in the file stands for the first argument, so "$HOME/Bilder" with "/home/p" gives
  // /home/p/Bilder, while an absolute path is taken as it is. A file without the pictures entry
  // counts like no file.
  struct Case {
    const char* file;  // user-dirs.dirs, or nullptr for none
    const char* expected;
  } cases[] = {
      {nullptr, "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Изображения\"\n",
       "/home/p/Изображения"},
      {"XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/p/Pictures"},
  };
  for (const auto& k : cases) {
    // A new folder for each case keeps one case's file from being found by the next, which matters
    // for those that expect the fallback.
    TempDir config;
    if (k.file) write_file(config / "user-dirs.dirs", k.file);
    EXPECT_EQ(pictures_dir("/home/p", config.path()).string(), k.expected) << (k.file ? k.file : "");
  }
}

TEST(BrowserLauncher, RefusesWhatIsNotAWebAddressWithOneLogLine) {
  TempDir dir;
  // The opener's only act is to create this file, so its absence after the loop shows that no
  // address got as far as a start.
  const std::string ran = dir / "ran";
  const std::string opener = program(dir, "opener", "touch '" + ran + "'\n");
  // Among these are near misses: a leading space is not trimmed, "http:/x" lacks a slash, and
  // "httpx" merely begins like http. "-h" and "--help" would reach an opener as options.
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "-h", "--help",
                          " https://x.example/", "http:/x", "mailto:a@b.example", "httpx://y"}) {
    SCOPED_TRACE(url);
    Lines log;
    BrowserLauncher b(&log, opener);
    EXPECT_FALSE(b.open(url));
    EXPECT_EQ(b.running(), 0u);
    // The count is asserted fatally because the next line reads the first element.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("not a web page"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(ran));
}

TEST(BrowserLauncher, WithoutABrowserEachAttemptWritesOneLogLine) {
  TempDir dir;
  {
    // No program to start at all.
    Lines log;
    BrowserLauncher b(&log, dir / "no-such-opener");
    // A program that cannot be started is known at once: open itself returns false and has already
    // logged the address with the system's reason, without any poll.
    EXPECT_FALSE(b.open("https://pebblerage.example/"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("https://pebblerage.example/"), std::string::npos);
    EXPECT_NE(log.lines[0].find("No such file or directory"), std::string::npos) << log.lines[0];
  }
  {
    // The opener runs but finds no browser, as xdg-open does (status 3).
    Lines log;
    BrowserLauncher b(&log, program(dir, "opener", "exit 3\n"));
    // One at a time, so that the lines come in the order of the attempts.
    EXPECT_TRUE(b.open("https://a.example/"));
    settle(b);
    EXPECT_TRUE(b.open("https://b.example/"));
    settle(b);
    // settle stops polling once nothing runs, so this extra poll checks that an ended opener is
    // not reported a second time.
    b.poll();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("https://a.example/"), std::string::npos);
    EXPECT_NE(log.lines[0].find("status 3"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("https://b.example/"), std::string::npos);
  }
}

}  // namespace
}  // namespace pr
