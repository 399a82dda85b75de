// The desktop's stand-in ad networks: the house advertisement over the window, its reply when
// it closes, the events it takes, and the answers the settings file gives it.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/headless/house_ads.h"
#include "platform/sdl/window.h"
#include "platform/sdl/sprite_cache.h"
#include "scenario.h"

namespace pr {
namespace {

// Members are built in the order they stand, so rec exists before sim, and both exist before ads,
// which refers to them. frame() moves the advertisement on and replies_due() moves the simulated
// network on; a test needs both to see a reply. The view starts at 432, so a backdrop drawn from
// zero would be noticed.
struct Fixture {
  Recorder rec;
  SimulatedAds sim{rec};
  HouseAds ads{sim, rec};
  Canvas canvas;
  View view{432, 0, 1152, 2048};

  // One frame of the window: the game's drawing (none here), then the advertisement's.
  size_t frame() {
    canvas.begin_frame();
    ads.frame(canvas, view);
    return canvas.frame().size();
  }
  std::vector<AsyncReply> replies_due() {
    std::vector<AsyncReply> out;
    sim.tick(1, out);
    return out;
  }
};

// Each outcome runs the same course: kShownFrames - 1 frames that draw something and bring no
// reply, then the frame that closes the advertisement. Without a result it closes just the same,
// but no reply follows.
TEST(HouseAdsTest, AVideoCoversTheWindowForFiveSecondsAndRepliesWhenItCloses) {
  for (std::optional<int> result : {std::optional<int>(101), std::optional<int>(103),
                                    std::optional<int>()}) {
    Fixture f;
    f.sim.settings.result = result;
    f.ads.show("vz000000000000000003");
    ASSERT_EQ(f.rec.ads.size(), 1u);
    EXPECT_EQ(f.rec.ads[0].call, "video show");
    for (int k = 1; k < HouseAds::kShownFrames; ++k) {
      ASSERT_GT(f.frame(), 0u) << k;
      ASSERT_TRUE(f.replies_due().empty()) << k;
    }
    f.frame();
    EXPECT_FALSE(f.ads.showing());
    auto replies = f.replies_due();
    ASSERT_EQ(replies.size(), result ? 1u : 0u);
    if (result) EXPECT_EQ(replies[0].values["id"], *result);
    EXPECT_EQ(f.frame(), 0u);  // nothing drawn once it has gone
  }
}

TEST(HouseAdsTest, TheOverlayDrawsItsBackdropOverTheWholeView) {
  Fixture f;
  f.ads.show();  // an interstitial
  f.frame();
  // The first command drawn lies under the rest, so the backdrop has to be this one. It is checked
  // before more frames are made, because the reference points into the canvas's current frame.
  const DrawCmd& backdrop = f.canvas.frame().front();
  EXPECT_EQ(backdrop.op, DrawOp::rect);
  EXPECT_EQ(backdrop.x, f.view.left);
  EXPECT_EQ(backdrop.x2, f.view.left + f.view.width);
  EXPECT_EQ(backdrop.y2, f.view.height);
  EXPECT_EQ(backdrop.alpha, 1);
  // One frame has been drawn already, so this loop runs past the end of the show, when a reply
  // would be due.
  for (int k = 0; k < HouseAds::kShownFrames; ++k) f.frame();
  EXPECT_TRUE(f.replies_due().empty());  // an interstitial never replies
  EXPECT_EQ(f.rec.ads.back().call, "interstitial show");
}

TEST(HouseAdsTest, WhileShownItTakesThePointerFingersAndKeysButNotTheWindowsEvents) {
  Fixture f;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  // With no advertisement up, a click must go on to the game. An event is withheld when both
  // halves of this condition hold.
  EXPECT_FALSE((f.ads.takes_input() && is_player_input(e)));
  f.ads.show("z");
  for (Uint32 t : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_MOUSEWHEEL,
                   SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYDOWN}) {
    e.type = t;
    EXPECT_TRUE((f.ads.takes_input() && is_player_input(e))) << t;
  }
  // A key release passes although the key press is taken, and so do quitting and window events.
  for (Uint32 t : {SDL_QUIT, SDL_WINDOWEVENT, SDL_KEYUP}) {
    e.type = t;
    EXPECT_FALSE((f.ads.takes_input() && is_player_input(e))) << t;
  }
  f.ads.reset();  // a restart: gone without a reply
  EXPECT_FALSE(f.ads.showing());
  // Running the full length shows that the reply was dropped, not merely delayed.
  for (int k = 0; k < HouseAds::kShownFrames; ++k) f.frame();
  EXPECT_TRUE(f.replies_due().empty());
}

class LinesLog : public Log {
 public:
  // The text is copied into a string, so the caller's view need not outlive the call.
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

TEST(HouseAdsTest, TheSettingsFileSetsTheAnswersAndABadValueIsOneLine) {
  struct Case {
    const char *video, *interstitial, *result;
    bool want_video, want_interstitial;
    std::optional<int> want_result;
    size_t lines;
  };
  // Empty settings leave the defaults: both kinds on and result 101. In the last row "maybe" and
  // "104" are each refused with a log line and the defaults stay, while "none" is a valid result
  // that means no reply.
  const Case cases[] = {
      {"", "", "", true, true, 101, 0},
      {"off", "off", "103", false, false, 103, 0},
      {"on", "off", "none", true, false, std::nullopt, 0},
      {"maybe", "on", "104", true, true, 101, 2},
  };
  for (const Case& c : cases) {
    SettingsFile file;
    file.video = c.video;
    file.interstitial = c.interstitial;
    file.result = c.result;
    AdSettings ads;
    LinesLog log;
    apply_house_ad_settings(file, ads, log);
    EXPECT_EQ(ads.video, c.want_video) << c.video;
    EXPECT_EQ(ads.interstitial, c.want_interstitial) << c.interstitial;
    EXPECT_EQ(ads.result, c.want_result) << c.result;
    EXPECT_EQ(log.lines.size(), c.lines) << c.video;
  }
}

// In a window a boost is earned by watching the house advertisement: it covers the game for
// five seconds, then its reply starts the boost.
TEST(HouseAdsWindow, ABoostIsEarnedByWatchingTheHouseAdvertisement) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  test::TempDir dir;
  test::write_save(dir, "[obj_controller]\nboost_mode_perc_num=1\n[obj_upgrade_tab_main]\n101=2\n");
  const std::string shot = dir / "ad.png", during = dir / "during.json", after = dir / "after.json";
  // The advertisement must still be up 30 frames after the second tap, and the next 140 must
  // outlast it and let its reply start the boost. These counts depend on how long it is shown.
  test::write_file(dir.path() / "window.script",
                   "frames 10\ntap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 30\n"
                   "screenshot " + shot + "\ndump " + during + "\nframes 140\ndump " + after + "\n");
  const std::string cmd =
      "xvfb-run -a -s '-screen 0 1080x1920x24' env SDL_AUDIODRIVER=dummy " +
      test::shell_quote(PEBBLERAGE_BINARY) + " --script " + test::shell_quote(dir / "window.script") +
      " --data-dir " + test::shell_quote(test::data_dir(dir).string()) + " --seed 3 --display 540x960 >" +
      test::shell_quote(dir / "out.txt") + " 2>" + test::shell_quote(dir / "err.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << test::read_file(dir.path() / "err.txt");

  auto d = test::read_json(during);
  EXPECT_EQ(d["global"]["boost_mode"], 0);  // still watching
  EXPECT_EQ(test::entity(d, "boost_popup")["preparing"], 1);
  auto a = test::read_json(after);
  EXPECT_EQ(a["global"]["boost_mode"], 1);
  EXPECT_GT(test::entity(a, "controller")["boost_time"].get<double>(), 3000);

  // The advertisement covers the window: most pixels are its dark backdrop.
  Image img;
  std::string error;
  ASSERT_TRUE(read_png(shot, img, error)) << error;
  size_t dark = 0;
  for (uint32_t p : img.pixels) {
    const uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;  // ARGB
    // The condition adds 1 for a pixel whose three colour channels are all below 40; alpha does
    // not count.
    dark += r < 40 && g < 40 && b < 40;
  }
  EXPECT_GT(static_cast<double>(dark) / img.pixels.size(), 0.6);
}

}  // namespace
}  // namespace pr
