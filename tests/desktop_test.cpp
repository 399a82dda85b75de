// The window loop: its frame pacing, measured frame rate and pointer mapping without a window,
// and the real binary in a window under Xvfb.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/window_loop.h"
#include "platform/sdl/desktop_stats.h"
#include "platform/sdl/sprite_cache.h"
#include "scenario.h"

namespace pr {
namespace {

constexpr int64_t kTps = 1'000'000'000;  // fake clock: nanoseconds
constexpr int64_t kMs = 1'000'000;

// ---- measured frame rate ----

// Frames at a steady rate, each ending up to jitter_ms late after its grid point, and the
// rates the meter may report once the first second is over.
struct RateCase {
  const char* name;
  double fps;
  double jitter_ms;
  double lo, hi;
};

TEST(FrameRateMeter, CountsTheFramesOfTheLastSecondAndThirtyBefore) {
  const RateCase cases[] = {
      {"steady 30", 30, 0, 30, 30},
      {"30 with jitter", 30, 8, 30, 30},
      // Frames ending anywhere within their frame time still count as 30 a second.
      {"30 with jitter of almost a frame", 30, 32, 30, 30},
      {"steady 15", 15, 0, 15, 15},
      {"20 with jitter", 20, 10, 20, 21},
      {"slow machine at 24", 24, 3, 24, 25},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRateMeter meter(kTps);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> late(0, c.jitter_ms * kMs);
    const int64_t start = 123 * kMs;
    for (int k = 0; k < static_cast<int>(c.fps * 10); ++k) {
      auto t = start + static_cast<int64_t>(k * kTps / c.fps + late(rng));
      meter.frame_done(t);
      if (t - start < kTps) {
        ASSERT_EQ(meter.rate(), 30) << "frame " << k << " in the first second";
      } else {
        ASSERT_GE(meter.rate(), c.lo) << "frame " << k;
        ASSERT_LE(meter.rate(), c.hi) << "frame " << k;
      }
    }
  }
}

TEST(FrameRateMeter, AStallLowersTheRateForOneSecondOnly) {
  FrameRateMeter meter(kTps);
  int64_t t = 0;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      t += kTps / 30;
      meter.frame_done(t);
    }
  };
  run(90);
  EXPECT_EQ(meter.rate(), 30);
  t += 500 * kMs;  // half a second without a frame
  run(1);
  double after_stall = meter.rate();
  EXPECT_LT(after_stall, 30);
  EXPECT_GT(after_stall, 10);
  run(31);  // a full second of frames later
  EXPECT_EQ(meter.rate(), 30);
}

// ---- pacing ----

TEST(FramePacer, FramesOnTimeFollowTheGridWithoutDrift) {
  FramePacer pacer(kTps);
  const int64_t start = 777;
  pacer.start(start);
  EXPECT_EQ(pacer.due(), start);
  for (int64_t k = 1; k <= 30 * 3600; ++k) {
    pacer.frame_done(pacer.due() + 5 * kMs);  // each frame takes 5 ms
    // k × 1/30 s exactly, to the nanosecond, after an hour of frames.
    ASSERT_EQ(pacer.due(), start + k * kTps / 30) << "frame " << k;
  }
}

TEST(FramePacer, ALateFrameIsFollowedAtOnceButAStallDoesNotCatchUp) {
  const int64_t period = kTps / 30;
  FramePacer pacer(kTps);
  pacer.start(0);
  pacer.frame_done(10 * kMs);
  EXPECT_EQ(pacer.due(), period);

  // This frame ends 20 ms after the next one was due: that one runs at once, on the grid.
  int64_t late_end = period + period + 20 * kMs;
  pacer.frame_done(late_end);
  EXPECT_EQ(pacer.due(), 2 * kTps / 30);
  EXPECT_EQ(pacer.sleep_ms(late_end), 0u);
  pacer.frame_done(late_end + 2 * kMs);
  EXPECT_EQ(pacer.due(), 3 * kTps / 30);

  // A 200 ms stall: one frame at once, then a frame period after it, not six quick ones.
  int64_t stall_end = 3 * kTps / 30 + 200 * kMs;
  pacer.frame_done(stall_end);
  EXPECT_EQ(pacer.due(), stall_end);
  pacer.frame_done(stall_end + 4 * kMs);
  EXPECT_EQ(pacer.due(), stall_end + period);
}

TEST(FramePacer, SleepsWholeMillisecondsAndNeverWakesEarly) {
  FramePacer pacer(kTps);
  pacer.start(100 * kMs);
  struct {
    int64_t now;
    uint32_t ms;
  } cases[] = {
      {100 * kMs, 0}, {101 * kMs, 0}, {98 * kMs, 2}, {98 * kMs + 800'000, 2}, {99 * kMs + 1, 1},
      {70 * kMs, 30},
  };
  for (const auto& c : cases) EXPECT_EQ(pacer.sleep_ms(c.now), c.ms) << "now " << c.now;
}

// ---- the display size of a window ----

TEST(WindowDisplaySize, TheLargestRectangleOfASupportedAspectInsideTheWindow) {
  struct {
    int ww, wh, w, h;
  } cases[] = {
      {1080, 1920, 1080, 1920},  // 9:16, the tallest layout: the whole window
      {600, 800, 600, 800},      // 3:4, the widest
      {700, 1000, 700, 1000},    // in between
      {360, 1000, 360, 640},     // too tall: 9:16 across the full width
      {361, 1000, 361, 642},     // rounded, still inside the window
      {1200, 700, 525, 700},     // landscape: 3:4 over the full height
      {1000, 1000, 750, 1000},
      {1, 1, 1, 1},
      {1, 5000, 1, 2},
      {5000, 1, 1, 1},
      {0, 0, 1, 1},  // no output yet: never an empty display
  };
  for (const auto& c : cases) {
    DisplaySize d = window_display_size(c.ww, c.wh);
    EXPECT_EQ(d.width, c.w) << c.ww << "x" << c.wh;
    EXPECT_EQ(d.height, c.h) << c.ww << "x" << c.wh;
  }
}

// ---- pointers ----

// A 1152x2048 view left at 448, shown at half size with a 20-pixel bar on the left, started on
// a 576x1024 display.
PointerMapping half_size() {
  PointerMapping m;
  m.view = View{448, 0, 1152, 2048};
  m.placement = Placement{0.5, 20, 0};
  m.display_height = 1024;
  return m;
}

TEST(PointerInput, PixelsMapToSceneUnitsAndRawDevicePixels) {
  struct {
    double px, py, x, y, raw_x, raw_y;
  } cases[] = {
      {20, 0, 448, 0, 0, 0},
      {596, 1024, 1600, 2048, 576, 1024},
      {120, 300, 648, 600, 100, 300},
      {0, 10, 408, 20, -20, 10},  // in the black bar: left of the view
  };
  PointerMapping m = half_size();
  for (const auto& c : cases) {
    TouchPoint t;
    PointerInput::place(t, c.px, c.py, m);
    EXPECT_DOUBLE_EQ(t.x, c.x);
    EXPECT_DOUBLE_EQ(t.y, c.y);
    EXPECT_DOUBLE_EQ(t.raw_x, c.raw_x);
    EXPECT_DOUBLE_EQ(t.raw_y, c.raw_y);
  }
  // Raw pixels follow the display the game started with, not the window's size now.
  m.placement = Placement{1, 0, 0};
  TouchPoint t;
  PointerInput::place(t, 200, 400, m);
  EXPECT_DOUBLE_EQ(t.x, 648);
  EXPECT_DOUBLE_EQ(t.raw_x, 100);
  EXPECT_DOUBLE_EQ(t.raw_y, 200);
}

TEST(PointerInput, MouseIsTouchPointZeroAndFollowsTheMouseWhenUp) {
  PointerMapping m = half_size();
  PointerInput p;
  Input in;
  p.mouse_move(in, 120, 300, m);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 648);
  EXPECT_FALSE(in.touch[0].held || in.touch[0].pressed);

  p.mouse_down(in, 120, 300, m);
  EXPECT_TRUE(in.touch[0].pressed && in.touch[0].held);
  in.next_frame();
  p.mouse_move(in, 220, 300, m);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 848);
  EXPECT_TRUE(in.touch[0].held);
  EXPECT_FALSE(in.touch[0].pressed);
  p.mouse_up(in, 230, 310, m);
  EXPECT_TRUE(in.touch[0].released);
  EXPECT_FALSE(in.touch[0].held);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 868);

  // A press and a release between two frames reach the next frame together.
  in.next_frame();
  p.mouse_down(in, 120, 300, m);
  p.mouse_up(in, 120, 300, m);
  EXPECT_TRUE(in.touch[0].pressed && in.touch[0].released && !in.touch[0].held);
}

TEST(PointerInput, FingersTakeFreeTouchPoints) {
  PointerMapping m = half_size();
  PointerInput p;
  Input in;
  // With the mouse up the first finger is touch point 0, the next ones 1, 2, ...
  p.finger_down(in, 501, 120, 300, m);
  p.finger_down(in, 502, 220, 300, m);
  EXPECT_TRUE(in.touch[0].pressed && in.touch[1].pressed);
  EXPECT_DOUBLE_EQ(in.touch[1].x, 848);
  // The mouse cannot take point 0 from a finger, nor move it.
  p.mouse_down(in, 400, 400, m);
  p.mouse_move(in, 400, 400, m);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 648);
  in.next_frame();
  p.finger_move(in, 502, 320, 300, m);
  EXPECT_DOUBLE_EQ(in.touch[1].x, 1048);

  // A point released in this frame is not free until the frame has seen the release.
  p.finger_up(in, 501, 120, 300, m);
  p.finger_down(in, 503, 420, 300, m);
  EXPECT_TRUE(in.touch[0].released);
  EXPECT_FALSE(in.touch[0].pressed);
  EXPECT_TRUE(in.touch[2].pressed);
  in.next_frame();
  p.finger_down(in, 504, 520, 300, m);
  EXPECT_TRUE(in.touch[0].pressed);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 1448);

  // While the mouse holds point 0, a finger takes the lowest other free point.
  PointerInput q;
  Input in2;
  q.mouse_down(in2, 120, 300, m);
  q.finger_down(in2, 9, 220, 300, m);
  EXPECT_TRUE(in2.touch[1].pressed);
  EXPECT_DOUBLE_EQ(in2.touch[0].x, 648);
}

TEST(PointerInput, MoreFingersThanPointsAndUnknownFingersAreIgnored) {
  PointerMapping m = half_size();
  PointerInput p;
  Input in;
  for (int f = 0; f < kTouchPoints + 2; ++f) p.finger_down(in, 100 + f, 20 + f, 0, m);
  for (int i = 0; i < kTouchPoints; ++i) EXPECT_DOUBLE_EQ(in.touch[i].x, 448 + 2 * i) << i;
  in.next_frame();
  p.finger_up(in, 100 + kTouchPoints, 0, 0, m);  // never got a point
  p.finger_move(in, 999, 0, 0, m);
  for (const TouchPoint& t : in.touch) EXPECT_TRUE(t.held && !t.released);
}

TEST(PointerInput, MouseLeavesAPointItDidNotPressAlone) {
  // A script pressed point 0 before the frame; the player's mouse wandering over the window
  // must not drag that touch elsewhere.
  PointerMapping m = half_size();
  PointerInput p;
  Input in;
  in.touch[0].x = 1000;
  in.touch[0].pressed = in.touch[0].held = true;
  p.mouse_move(in, 20, 20, m);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 1000);
  in.touch[0] = TouchPoint{};
  in.touch[0].x = 1000;
  in.touch[0].released = true;
  p.mouse_move(in, 20, 20, m);
  EXPECT_DOUBLE_EQ(in.touch[0].x, 1000);
}

TEST(PointerInput, WheelNotchesAddRawPixelsOfADrag) {
  PointerInput p;
  Input in;
  p.wheel(in, 1);
  p.wheel(in, 2);
  EXPECT_DOUBLE_EQ(in.wheel_pixels, 3 * PointerInput::kWheelNotchPixels);
  in.next_frame();
  p.wheel(in, -0.5);
  EXPECT_DOUBLE_EQ(in.wheel_pixels, -0.5 * PointerInput::kWheelNotchPixels);
}

// ---- frame statistics ----

TEST(FrameStats, NearestRankPercentiles) {
  std::vector<double> ten{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  struct {
    double p, want;
  } cases[] = {{50, 5}, {95, 10}, {90, 9}, {10, 1}, {0, 1}, {100, 10}};
  for (const auto& c : cases) EXPECT_EQ(percentile(ten, c.p), c.want) << c.p;
  EXPECT_EQ(percentile({}, 50), 0);
  EXPECT_EQ(percentile({4}, 95), 4);
}

TEST(FrameStats, SummaryLeavesOutTheFirstSecond) {
  FrameStats s("unused");
  s.frame(0.0, 100, 100, 100);  // start-up: rasterizing
  for (int i = 1; i <= 60; ++i) s.frame(1.0 + i / 30.0, 1, 2, i <= 56 ? 0.5 : 10);
  std::string sum = s.summary();
  EXPECT_NE(sum.find("# frames 60 of 61"), std::string::npos) << sum;
  EXPECT_NE(sum.find("frame_ms median 3.500 p95 13.000 max 13.000"), std::string::npos) << sum;
  EXPECT_NE(sum.find("fps 30.00"), std::string::npos) << sum;
}

// ---- the binary in a window ----

using test::read_file;
using test::shell_quote;
using test::TempDir;
using test::write_file;

bool have_xvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// The command that runs the game in a window on a fresh virtual screen (of a phone's size
// unless another is asked for).
std::string in_xvfb(const std::string& command, const std::string& screen = "1080x1920") {
  return "xvfb-run -a -s '-screen 0 " + screen + "x24' env SDL_AUDIODRIVER=dummy " + command;
}

std::string game_command(const TempDir& dir, const std::string& script, const std::string& args) {
  write_file(dir.path() / "session.script", script);
  return shell_quote(PEBBLERAGE_BINARY) + " --script " + shell_quote(dir / "session.script") +
         " --data-dir " + shell_quote(dir / "data") + " --seed 3 " + args;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int run_shell(const std::string& cmd, const TempDir& dir) {
  return exit_code(std::system((cmd + " >" + shell_quote(dir / "out.txt") + " 2>" +
                                shell_quote(dir / "err.txt"))
                                   .c_str()));
}

// How much of an image is a picture: the number of distinct colours and the share of pixels
// that are not black.
struct Content {
  size_t colours = 0;
  double lit_share = 0;
};

Content content(const Image& img) {
  std::set<uint32_t> colours;
  size_t lit = 0;
  for (uint32_t p : img.pixels) {
    colours.insert(p & 0xFFFFFFu);
    lit += (p & 0xFFFFFFu) != 0;
  }
  return {colours.size(), static_cast<double>(lit) / static_cast<double>(img.pixels.size())};
}

std::string ini_value(const std::string& ini, const std::string& key) {
  size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  size_t from = at + key.size() + 2;
  return ini.substr(from, ini.find('\n', from) - from);
}

TEST(DesktopBinary, WithoutADisplaySaysHowToRunHeadlessInOneLine) {
  const char* cases[] = {
      // No display server named at all.
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ",
      // A driver chosen, but nothing for it to open: the video start-up itself fails.
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ",
  };
  for (const char* env : cases) {
    SCOPED_TRACE(env);
    TempDir dir;
    EXPECT_EQ(run_shell(env + game_command(dir, "frames 1\n", ""), dir), 2);
    EXPECT_EQ(read_file(dir.path() / "err.txt"),
              "No display found: run the game headless with `build/pebblerage --headless "
              "--script FILE` (see docs/runner.md)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "Save.sav"));
  }
}

TEST(DesktopBinary, ScriptedSessionInAWindowUnderXvfb) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  TempDir dir;
  std::string shot = dir / "shot.png", stats = dir / "stats.txt";
  std::string script = "frames 10\n";
  for (int i = 0; i < 6; ++i) script += "tap-on ore\n";
  script += "frames 60\nscreenshot " + shot + "\nquit\n";
  std::string cmd = in_xvfb("PEBBLERAGE_FRAME_STATS=" + shell_quote(stats) + " " +
                            game_command(dir, script, ""));
  ASSERT_EQ(run_shell(cmd, dir), 0) << read_file(dir.path() / "err.txt");

  // The default window is 9:16 at 85 % of the screen's height; the screenshot has its size.
  Image img;
  std::string error;
  ASSERT_TRUE(read_png(shot, img, error)) << error;
  EXPECT_EQ(img.width, 918);
  EXPECT_EQ(img.height, 1632);
  Content c = content(img);
  EXPECT_GT(c.colours, 1000u);
  EXPECT_GT(c.lit_share, 0.9);

  // Closing saved the taps; the sprite rasters went to the data directory's cache.
  std::string ini = read_file(dir.path() / "data" / "Save.sav");
  EXPECT_EQ(ini_value(ini, "ore_count_clicks"), "6");
  EXPECT_FALSE(std::filesystem::is_empty(dir.path() / "data" / "cache" / "sprites"));

  // The statistics mode wrote a row a frame and its summary.
  std::string rows = read_file(stats);
  EXPECT_NE(rows.find("# renderer "), std::string::npos);
  EXPECT_NE(rows.find("# frame_ms median "), std::string::npos);
  EXPECT_NE(rows.find("\n82\t"), std::string::npos) << "10 + 6 × 2 + 60 frames";

  // Reopened in a window of another size, and restarted in it, the game goes on with the saved
  // ore.
  std::string dump = dir / "dump.json";
  std::string reopen = in_xvfb(game_command(dir, "frames 2\nrestart\nframes 2\nscreenshot " + shot +
                                                     "\ndump " + dump + "\n",
                                            "--display 540x960"));
  ASSERT_EQ(run_shell(reopen, dir), 0) << read_file(dir.path() / "err.txt");
  nlohmann::json d = test::read_json(dump);
  EXPECT_EQ(d["global"]["ore_count"].get<double>(),
            std::stod(ini_value(ini, "ore_count")));
  ASSERT_TRUE(read_png(shot, img, error)) << error;
  EXPECT_EQ(img.width, 540);
  EXPECT_EQ(img.height, 960);
  EXPECT_GT(content(img).colours, 1000u);
}

TEST(DesktopBinary, AWindowWhoseSavesFailShowsANoticeOverTheGame) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "Save.sav is a directory" : "saves go through");
    TempDir dir;
    if (blocked) std::filesystem::create_directories(dir.path() / "data" / "Save.sav");
    std::string draws = dir / "draws.json";
    std::string script = "tap-on ore\nframes 100\ndraws " + draws + "\nquit\n";
    ASSERT_EQ(run_shell(in_xvfb(game_command(dir, script, "")), dir), 0)
        << read_file(dir.path() / "err.txt");
    nlohmann::json d = test::read_json(draws);
    ASSERT_FALSE(d.empty());
    const nlohmann::json& last = d.back();
    bool notice = last["op"] == "text" &&
                  last["text"] == "The game cannot be saved: progress is not kept";
    EXPECT_EQ(notice, blocked) << last.dump();
  }
}

TEST(DesktopBinary, AWindowOfAnotherShapeShowsTheNearestSupportedLayoutWhole) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  struct {
    const char* window;
    int width, height;   // the game's display size: the screenshot's
    double view_width;   // 2048 × width / height, rounded
  } cases[] = {
      {"1200x700", 525, 700, 1536},  // landscape: the widest layout, 3:4
      {"360x1000", 360, 640, 1152},  // taller than a phone: the tallest, 9:16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    TempDir dir;
    std::string shot = dir / "shop.png", dump = dir / "dump.json", draws = dir / "draws.json";
    std::string script = "frames 5\ntap-on button_shop\nframes 30\nscreenshot " + shot +
                         "\ndump " + dump + "\ndraws " + draws + "\n";
    std::string cmd = in_xvfb(game_command(dir, script, std::string("--display ") + c.window),
                              "1920x1920");
    ASSERT_EQ(run_shell(cmd, dir), 0) << read_file(dir.path() / "err.txt");

    Image img;
    std::string error;
    ASSERT_TRUE(read_png(shot, img, error)) << error;
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);

    nlohmann::json d = test::read_json(dump);
    const nlohmann::json& v = d["view"];
    EXPECT_EQ(v["width"].get<double>(), c.view_width);
    EXPECT_EQ(v["height"].get<double>(), 2048);
    const double left = v["left"].get<double>(), right = left + v["width"].get<double>();
    // The bar's three buttons, from the left cap to the right cap's far edge (their area).
    for (const char* kind : {"button_shop", "button_upgrades", "button_stats"}) {
      nlohmann::json b = test::entity(d, kind);
      double x = b["x"].get<double>(), w = 64 * b["xscale"].get<double>();
      EXPECT_GE(x, left) << kind;
      EXPECT_LE(x + w, right) << kind;
    }
    // The rows' pictures and texts (names, counts, prices) stand inside the view.
    int row_draws = 0;
    for (const nlohmann::json& op : test::read_json(draws)) {
      if (op.contains("target")) continue;
      bool item = op["op"] == "sprite" && op["sprite"].get<std::string>().rfind("sp_item_", 0) == 0;
      bool text = op["op"] == "text" && op["y"].get<double>() > 1100;
      if (!item && !text) continue;
      ++row_draws;
      EXPECT_GE(op["x"].get<double>(), left) << op.dump();
      EXPECT_LE(op["x"].get<double>(), right) << op.dump();
    }
    EXPECT_GT(row_draws, 10);
  }
}

TEST(DesktopBinary, KeysTapTheOreScrollTheShopPressTheButtonsAndCloseAPopup) {
  if (!have_xvfb() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (./check installs both)";
  TempDir dir;
  // One achievement waits in the cup: the script claims it, which opens its popup.
  write_save(dir, "[achiev_ready_list]\n0=1\n1=\"2 0-90\"\n");
  // Each dump is the sign that the keys before it were seen: the harness presses the next
  // keys only once it exists. Five seconds of frames between two dumps leave the keys time
  // to arrive on a busy machine.
  std::vector<std::string> keys = {"Escape", "space space space", "1", "Next", "3"};
  std::string script = "frames 30\ntap-on achiev_cup\nframes 30\ndump " + (dir / "d0.json") + "\n";
  for (size_t i = 1; i <= keys.size(); ++i)
    script += "frames 150\ndump " + (dir / ("d" + std::to_string(i) + ".json")) + "\n";
  std::string harness = game_command(dir, script, "--display 540x960") + " &\npid=$!\n";
  // A game that ended early ends the wait too (its failure is then its exit code).
  auto wait_for = [&](const std::string& file) {
    return "until [ -f " + shell_quote(dir / file) +
           " ] || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done\n";
  };
  harness += wait_for("d0.json");
  harness += "xdotool search --sync --name '^Pebblerage$' windowfocus --sync\n";
  for (size_t i = 0; i < keys.size(); ++i) {
    harness += wait_for("d" + std::to_string(i) + ".json");
    harness += "xdotool key " + keys[i] + "\n";
  }
  harness += "wait $pid\n";  // the script's exit code is the harness's
  write_file(dir.path() / "harness.sh", harness);
  ASSERT_EQ(run_shell(in_xvfb("sh " + shell_quote(dir / "harness.sh"), "1080x1920"), dir), 0)
      << read_file(dir.path() / "err.txt");

  std::vector<nlohmann::json> d;
  for (size_t i = 0; i <= keys.size(); ++i)
    d.push_back(test::read_json(dir / ("d" + std::to_string(i) + ".json")));
  auto global = [&](size_t i, const char* field) { return d[i]["global"][field].get<double>(); };
  auto shop_y = [&](size_t i) { return test::entity(d[i], "shop")["y"].get<double>(); };

  ASSERT_EQ(global(0, "popup_open"), 1) << "the claimed achievement's popup is open";
  EXPECT_EQ(global(1, "popup_open"), 0) << "Escape closes it, as the back key";
  // Three presses of Space, three taps on the ore.
  EXPECT_EQ(test::entity(d[2], "controller")["ore_count_clicks"].get<double>(), 3);
  EXPECT_EQ(global(3, "screen"), 1) << "1 opens the shop";
  // Page Down moves the rows up, past a screenful (the list starts at its top).
  EXPECT_LT(shop_y(4), shop_y(3) - 600);
  EXPECT_EQ(global(5, "screen"), 3) << "3 opens the statistics";
}

TEST(DesktopBinary, WithoutASoundCardOnlyTheGamesOwnLineIsPrinted) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  TempDir dir;
  // ALSA asked for a card no machine has: libasound fails its device lookup (unless ALSA's
  // default is a sound server, which then plays).
  std::string cmd =
      in_xvfb("env SDL_AUDIODRIVER=alsa ALSA_CARD=pebblerage-no-such-card " +
              game_command(dir, "frames 2\n", ""));
  ASSERT_EQ(run_shell(cmd, dir), 0) << read_file(dir.path() / "err.txt");
  std::string err = read_file(dir.path() / "err.txt");
  EXPECT_TRUE(err.empty() || err == "no audio device: playing silent\n") << err;
}

TEST(DesktopBinary, SigtermClosesTheGameWithItsSavesAndExitZero) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  TempDir dir;
  std::string ready = dir / "ready.png", pid_file = dir / "pid";
  std::string script = "frames 5\n";
  for (int i = 0; i < 4; ++i) script += "tap-on ore\n";
  // A purchase-free session that would run for an hour unless stopped.
  script += "screenshot " + ready + "\nframes 108000\n";
  std::string inner = game_command(dir, script, "") + " & echo $! >" + shell_quote(pid_file) +
                      "; wait $!";
  std::string cmd = in_xvfb("sh -c " + shell_quote(inner)) + " >" +
                    shell_quote(dir / "out.txt") + " 2>" + shell_quote(dir / "err.txt");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the taps to be done (the script's screenshot), then stop the game as a system does.
  int status = 0;
  bool ended = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < give_up) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(ended) << "the game ended early: " << read_file(dir.path() / "err.txt");
  ASSERT_TRUE(std::filesystem::exists(ready));
  pid_t game = static_cast<pid_t>(std::stol(read_file(pid_file)));
  ASSERT_EQ(kill(game, SIGTERM), 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(exit_code(status), 0) << read_file(dir.path() / "err.txt");

  std::string ini = read_file(dir.path() / "data" / "Save.sav");
  EXPECT_EQ(ini_value(ini, "ore_count_clicks"), "4");
  EXPECT_NE(ini_value(ini, "ore_count"), "");
}

TEST(DesktopBinary, TheShareButtonsOpenTheBrowserOrSayInOneLineThatNoneStarted) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed (./check installs xvfb)";
  // The panel's three buttons, then the Twitter button of the unlock popup claimed from
  // the cup and the Facebook button of the next, which closing the first brings.
  const std::string claim = "tap-on achiev_cup\nframes 30\n";
  const std::string close = "tap-on closer\nframes 30\n";
  const std::string script =
      "frames 5\ntap-on button_stats\nframes 20\ntap-on sharing_fb\nframes 10\n"
      "tap-on sharing_tw\nframes 10\ntap-on sharing_fc\nframes 30\n" +
      claim + "tap-on sharing_tw_achiev\nframes 10\n" + close +
      "tap-on sharing_fb_achiev\nframes 30\nquit\n";
  const std::string save = "[achiev_ready_list]\n0=2\n1=\"2 0-90\"\n2=\"3 0-90\"\n";
  {
    // A stand-in for xdg-open that notes each address it is given.
    TempDir dir;
    write_save(dir, save);
    const std::string bin = dir / "bin", opened = dir / "opened";
    std::filesystem::create_directories(bin);
    write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + opened + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    ASSERT_EQ(run_shell(in_xvfb("PATH=" + shell_quote(bin) + " " + game_command(dir, script, "")),
                        dir),
              0)
        << read_file(dir.path() / "err.txt");
    std::string lines;
    for (int i = 0; i < 200 && std::count(lines.begin(), lines.end(), '\n') < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lines = read_file(opened);
    }
    EXPECT_EQ(lines,
              "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fpebblerage.example%2F"
              "store&quote=I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21%23\n"
              "https://twitter.com/intent/tweet?original_referer=https%3A%2F%2Fpebblerage.example"
              "%2F&text=I%20just%20played%20Pebblerage%20and%20it%27s%20awesome%21%23\n"
              "https://pebblerage.example/\n"
              "https://twitter.com/intent/tweet?original_referer=https%3A%2F%2Fpebblerage.example"
              "%2F&text=I%20just%20played%20Pebblerage%20and%20get%20new%20achievement%21\n"
              "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fpebblerage.example%2F"
              "store&quote=I%20just%20played%20Pebblerage%20and%20get%20new%20achievement%21\n");
    EXPECT_EQ(read_file(dir.path() / "err.txt").find("browser"), std::string::npos);
  }
  {
    // Nothing to start: one line each, and the game plays on to its end.
    TempDir dir;
    write_save(dir, save);
    ASSERT_EQ(run_shell(in_xvfb("PATH=/nonexistent " + game_command(dir, script, "")), dir), 0)
        << read_file(dir.path() / "err.txt");
    const std::string err = read_file(dir.path() / "err.txt");
    size_t n = 0;
    for (size_t at = 0; (at = err.find("no web browser could be started", at)) != std::string::npos;
         ++at)
      ++n;
    EXPECT_EQ(n, 5u) << err;
    EXPECT_NE(err.find("for https://pebblerage.example/: xdg-open: No such file or directory\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "Save.sav"));
  }
}

}  // namespace
}  // namespace pr
