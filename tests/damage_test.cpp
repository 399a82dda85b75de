// The window's kept picture: frames compared as the draws SDL receives, only what differs
// drawn again, and the window showing exactly what a whole redraw of each frame shows.
#include "platform/sdl/damage.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/renderer.h"
#include "platform/sdl/sprite_cache.h"
#include "runner/headless_host.h"
#include "runner/script.h"

namespace pr {
namespace {

namespace fs = std::filesystem;

// A filled rectangle's record at (x, y), w x h, in the colour's red channel.
DrawRecord fill(float x, float y, float w, float h, Uint8 red = 255, Uint8 alpha = 255) {
  DrawRecord d;
  d.kind = DrawRecord::Kind::fill;
  d.blend = SDL_BLENDMODE_BLEND;
  d.color = SDL_Color{red, 0, 0, alpha};
  d.dst = SDL_FRect{x, y, w, h};
  return d;
}

FrameRecord frame_of(const std::vector<DrawRecord>& draws) {
  FrameRecord f;
  f.clip = SDL_Rect{0, 0, 500, 500};
  for (const DrawRecord& d : draws) f.add(d);
  return f;
}

bool covers(const std::vector<SDL_Rect>& rects, int x, int y) {
  SDL_Point p{x, y};
  for (const SDL_Rect& r : rects)
    if (SDL_PointInRect(&p, &r)) return true;
  return false;
}

TEST(Damage, OnlyTheDrawsThatDifferAreDamaged) {
  DrawRecord back = fill(0, 0, 500, 500, 10), a = fill(10, 10, 20, 20), b = fill(300, 300, 40, 40);
  FrameRecord before = frame_of({back, a, b});
  struct Case {
    const char* what;
    std::vector<DrawRecord> now;
    std::vector<std::pair<int, int>> damaged, intact;
  };
  const std::vector<Case> cases = {
      {"the same draws", {back, a, b}, {}, {{20, 20}, {320, 320}, {200, 200}}},
      {"one draw's alpha", {back, a, fill(300, 300, 40, 40, 255, 254)}, {{320, 320}},
       {{20, 20}, {200, 200}}},
      {"a draw moved by a fraction of a pixel", {back, fill(10.25f, 10, 20, 20), b},
       {{20, 20}}, {{320, 320}}},
      {"a draw gone", {back, b}, {{20, 20}}, {{320, 320}, {200, 200}}},
      {"a draw added", {back, a, b, fill(100, 400, 10, 10)}, {{105, 405}},
       {{20, 20}, {320, 320}}},
      {"two draws swapped", {back, b, a}, {}, {{200, 200}}},
      {"the background's colour", {fill(0, 0, 500, 500, 11), a, b}, {{200, 200}, {20, 20}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SDL_Rect> rects = find_damage(before, frame_of(c.now));
    for (auto [x, y] : c.damaged) EXPECT_TRUE(covers(rects, x, y)) << x << "," << y;
    for (auto [x, y] : c.intact) EXPECT_FALSE(covers(rects, x, y)) << x << "," << y;
  }
  // Swapped draws that do not overlap change no pixel, but their rectangles are redrawn.
  std::vector<SDL_Rect> swapped = find_damage(before, frame_of({back, b, a}));
  EXPECT_TRUE(covers(swapped, 20, 20) || covers(swapped, 320, 320));
}

TEST(Damage, AnotherClipOrTooManyRectanglesGiveFewerLargerOnes) {
  FrameRecord before = frame_of({fill(0, 0, 10, 10)}), moved = before;
  moved.clip = SDL_Rect{0, 0, 400, 500};
  std::vector<SDL_Rect> whole = find_damage(before, moved);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(area(whole[0]), 400 * 500);

  // Draws that only one of the frames has, covering more than the share given: the whole clip
  // at once; below that share only their rectangles.
  FrameRecord small = frame_of({fill(0, 0, 500, 500, 10), fill(10, 10, 20, 20)});
  FrameRecord zoomed = frame_of({fill(0, 0, 500, 500, 10), fill(0, 0, 300, 400)});
  std::vector<SDL_Rect> at_once = find_damage(small, zoomed, 8, 0.4);
  ASSERT_EQ(at_once.size(), 1u);
  EXPECT_EQ(area(at_once[0]), 500 * 500);
  std::vector<SDL_Rect> parts = find_damage(small, zoomed, 8, 0.6);
  EXPECT_FALSE(covers(parts, 450, 450));
  EXPECT_TRUE(covers(parts, 150, 200));

  std::vector<SDL_Rect> many;
  for (int i = 0; i < 20; ++i) many.push_back(SDL_Rect{i * 20, (i * 37) % 400, 5, 5});
  std::vector<SDL_Rect> merged = merge_rects(many, 4);
  EXPECT_LE(merged.size(), 4u);
  for (const SDL_Rect& r : many) EXPECT_TRUE(covers(merged, r.x, r.y) && covers(merged, r.x + 4, r.y + 4));
  for (size_t i = 0; i < merged.size(); ++i)
    for (size_t j = i + 1; j < merged.size(); ++j)
      EXPECT_FALSE(SDL_HasIntersection(&merged[i], &merged[j]));
}

// A headless game whose every frame is also drawn twice in a hidden window: by a renderer that
// keeps its picture and redraws what changed, and by ones that redraw everything.
class TwinDrawnHost final : public ScriptHost {
 public:
  TwinDrawnHost(HeadlessSettings settings, std::function<void()> each_frame)
      : inner_(std::move(settings)), each_frame_(std::move(each_frame)) {}
  Game& game() override { return inner_.game(); }
  bool run_frames(int n) override {
    for (int i = 0; i < n; ++i) {
      if (!inner_.run_frames(1)) return false;
      each_frame_();
    }
    return true;
  }
  bool screenshot(const std::string& file, std::string& error) override {
    return inner_.screenshot(file, error);
  }
  void restart() override { inner_.restart(); }
  Recorder& recorder() override { return inner_.recorder(); }
  SimulatedAds& ads() override { return inner_.ads(); }
  void set_fps(double fps) override { inner_.set_fps(fps); }
  std::filesystem::path data_dir() const override { return inner_.data_dir(); }
  Platform& platform() { return inner_.platform(); }

 private:
  HeadlessHost inner_;
  std::function<void()> each_frame_;
};

TEST(WindowRenderer, AKeptPictureShowsWhatAWholeRedrawShowsInEveryFrame) {
  bool started = false;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    started = true;
  }
  prepare_gl();
  SDL_Window* window = SDL_CreateWindow("pebblerage", 0, 0, 540, 960,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED |
                                                                  SDL_RENDERER_TARGETTEXTURE)
                             : nullptr;
  if (!sdl) {
    if (window) SDL_DestroyWindow(window);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
  }
  {
    char dir[] = "/tmp/pebblerage-damage-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    TtfTextMetrics text;
    SpriteRasters rasters(default_asset_dir(), "");
    Renderer kept(sdl, text, rasters), exact(sdl, text, rasters), whole(sdl, text, rasters),
        direct(sdl, text, rasters);
    exact.set_drawing(Renderer::Drawing::kept_exact);
    whole.set_drawing(Renderer::Drawing::kept_whole);
    direct.set_drawing(Renderer::Drawing::direct);
    HeadlessSettings settings;
    settings.data_dir = dir;
    settings.display_width = 540;
    settings.display_height = 960;
    settings.seed = 3;

    Image shown, shown_exact, redrawn, straight;
    int frame = 0, parts = 0, straight_frames = 0, unchanged = 0, from_kept = 0, faded = 0, differing_frames = 0;
    int64_t most_off_straight = 0;
    int worst_faded = 0;
    std::string first_difference;
    // The largest difference of a colour channel between two pictures, and where it is.
    struct Difference {
      int64_t pixels = 0;
      int worst = 0, x = 0, y = 0;
    };
    auto compare = [](const Image& a, const Image& b) {
      Difference d;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          uint32_t p = a.at(x, y), q = b.at(x, y);
          if (p == q) continue;
          ++d.pixels;
          for (int sh : {16, 8, 0}) {
            int c = std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF));
            if (c > d.worst) {
              d.worst = c;
              d.x = x;
              d.y = y;
            }
          }
        }
      return d;
    };
    auto read = [&](Image& img) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(sdl, &w, &h);
      img.width = w;
      img.height = h;
      img.pixels.assign(static_cast<size_t>(w) * h, 0);
      SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, img.pixels.data(), w * 4);
    };
    std::unique_ptr<TwinDrawnHost> host;
    auto each_frame = [&] {
      ++frame;
      Canvas& canvas = host->platform().canvas;
      const View& view = host->game().world().view;
      if (frame == 150) SDL_SetWindowSize(window, 480, 900);  // letterboxed, other scale
      if (frame == 200 || frame == 260) {  // the render targets are lost
        kept.reset(canvas, false);
        whole.reset(canvas, false);
        direct.reset(canvas, false);
      }
      if (kept.draw(canvas, view)) read(shown);
      else ++unchanged;
      if (kept.last_shown() == Renderer::Shown::parts) ++parts;
      straight_frames += kept.last_shown() == Renderer::Shown::straight;
      from_kept += kept.last_redrawn().from_kept > kept.last_redrawn().faded;
      faded += kept.last_redrawn().faded > 0;
      if (exact.draw(canvas, view)) read(shown_exact);
      // A frame that changes most of the view is drawn straight into the window, as whole
      // redraws there are; one not drawn at all still shows the picture it showed.
      bool exact_straight = exact.last_shown() == Renderer::Shown::straight;
      bool kept_straight = kept.last_shown() == Renderer::Shown::straight;
      if (exact.last_shown() == Renderer::Shown::nothing) exact_straight = false;
      if (kept.last_shown() == Renderer::Shown::nothing) kept_straight = false;
      whole.draw(canvas, view);
      read(redrawn);
      direct.draw(canvas, view);
      read(straight);
      // Drawn straight into the window, an edge that lies exactly on a row of pixel centres
      // may fall on the other side of it (OpenGL turns a render target upside down relative to
      // a window); nothing else differs.
      int64_t off_straight = 0;
      for (size_t i = 0; i < straight.pixels.size(); ++i)
        off_straight += straight.pixels[i] != redrawn.pixels[i];
      most_off_straight = std::max(most_off_straight, off_straight);
      ASSERT_EQ(shown.width, redrawn.width);
      ASSERT_EQ(shown.height, redrawn.height);
      ASSERT_EQ(shown_exact.width, redrawn.width);
      Difference d = compare(shown_exact, exact_straight ? straight : redrawn);
      if (d.worst > 0) {
        ++differing_frames;
        if (first_difference.empty()) {
          std::ostringstream out;
          out << "frame " << frame << ": " << d.pixels << " pixels differ, by up to " << d.worst
              << " at (" << d.x << ", " << d.y << ")";
          first_difference = out.str();
        }
      }
      worst_faded = std::max(worst_faded, compare(shown, kept_straight ? straight : redrawn).worst);
    };
    host = std::make_unique<TwinDrawnHost>(settings, each_frame);
    std::ostringstream errors;
    // At rest, taps on the ore, the shop list flung, back to the main screen, then the window
    // resized and its render targets lost twice.
    std::string script =
        "frames 60\n"
        "tap-on ore\nframes 3\ntap-on ore\ntap-on ore\nframes 20\n"
        "tap-on button_shop\nframes 30\n"
        "drag 700 1700 1100 2\nframes 20\n"
        "back\nframes 30\n"
        "frames 130\n"
        "tap-on ore\nframes 20\n";
    EXPECT_EQ(run_script(*host, script, "twin", errors), 0) << errors.str();
    EXPECT_GT(frame, 300);
    EXPECT_EQ(differing_frames, 0) << first_difference;
    // Pictures that fade are blended from their kept pairs, which rounds differently.
    EXPECT_LE(worst_faded, Renderer::kFadeRoundingLevels);
    EXPECT_LT(most_off_straight, 540 * 4) << "more than a few rows differ from drawing straight";
    // Every kind of frame was met: drawn in parts, from kept pictures of their first draws and
    // of fading pictures, straight into the window, and not drawn at all.
    EXPECT_GT(parts, 20);
    EXPECT_GT(straight_frames, 0);
    EXPECT_GT(from_kept, 0);
    EXPECT_GT(faded, 0);
    EXPECT_GT(unchanged, 0);
    host.reset();
    fs::remove_all(dir);
  }
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace pr
