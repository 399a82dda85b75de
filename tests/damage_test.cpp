// The window's kept picture: frames compared as the draws SDL receives, only what differs
// drawn again, and the window showing exactly what a whole redraw of each frame shows.
#include "platform/sdl/damage.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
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

// A geometry of quads (particles) at the given top-left corners, 4 pixels across.
DrawRecord quads(FrameRecord& f, const std::vector<std::pair<float, float>>& at) {
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  for (auto [x, y] : at) {
    const int k = static_cast<int>(v.size());
    for (auto [dx, dy] : {std::pair{0.f, 0.f}, {4.f, 0.f}, {4.f, 4.f}, {0.f, 4.f}})
      v.push_back(SDL_Vertex{SDL_FPoint{x + dx, y + dy}, SDL_Color{255, 255, 255, 255}, {}});
    idx.insert(idx.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  }
  DrawRecord d;
  d.kind = DrawRecord::Kind::geometry;
  d.blend = SDL_BLENDMODE_BLEND;
  f.add(d, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
  return f.draws.back();
}

TEST(Damage, ParticlesDamageTheirOwnBoxesNotOneAroundThemAll) {
  FrameRecord before, now;
  before.clip = now.clip = SDL_Rect{0, 0, 500, 500};
  before.add(fill(0, 0, 500, 500, 10));
  now.add(fill(0, 0, 500, 500, 10));
  // Two sprays far apart, each particle falling a few pixels.
  std::vector<std::pair<float, float>> a, b;
  for (int i = 0; i < 30; ++i) {
    a.push_back({20.f + (i % 6) * 9, 30.f + static_cast<float>(i / 6) * 7});
    a.push_back({400.f + (i % 6) * 9, 380.f + static_cast<float>(i / 6) * 7});
    b.push_back({a[a.size() - 2].first, a[a.size() - 2].second + 3});
    b.push_back({a.back().first, a.back().second + 3});
  }
  quads(before, a);
  quads(now, b);
  std::vector<SDL_Rect> rects = find_damage(before, now);
  for (auto [x, y] : a) EXPECT_TRUE(covers(rects, static_cast<int>(x) + 2, static_cast<int>(y) + 2));
  for (auto [x, y] : b) EXPECT_TRUE(covers(rects, static_cast<int>(x) + 2, static_cast<int>(y) + 2));
  EXPECT_FALSE(covers(rects, 250, 250));
  int64_t damaged = 0;
  for (const SDL_Rect& r : rects) damaged += area(r);
  EXPECT_LT(damaged, 500 * 500 / 8) << "the sprays' clusters, not the box around both";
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

// SDL's video for a test (its offscreen driver without a display), started unless it runs
// already and then stopped again when the test ends.
struct Video {
  bool ok = true, started = false;
  std::string error;
  Video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ok = started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ok) error = SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  ~Video() {
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

// A hidden window with a renderer of its own; none when there is no such renderer here.
struct HiddenWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  HiddenWindow() {
    window = SDL_CreateWindow("pebblerage", 0, 0, 540, 960,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window)
      sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  ~HiddenWindow() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
  }
  // The output's pixels as they are now.
  void read(Image& img) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h, 0);
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, img.pixels.data(), w * 4);
  }
};

// The largest difference of a colour channel between two pictures, and where it is.
struct Difference {
  int64_t pixels = 0, over = 0;  // pixels that differ; by more than the `over` levels given
  int worst = 0, x = 0, y = 0;
};
Difference compare(const Image& a, const Image& b, int over = 255) {
  Difference d;
  if (a.width != b.width || a.height != b.height) {
    d.worst = 256;
    return d;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      uint32_t p = a.at(x, y), q = b.at(x, y);
      if (p == q) continue;
      ++d.pixels;
      bool off = false;
      for (int sh : {16, 8, 0}) {
        int c = std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF));
        off = off || c > over;
        if (c > d.worst) {
          d.worst = c;
          d.x = x;
          d.y = y;
        }
      }
      d.over += off;
    }
  return d;
}

// The window's pictures across taps, a fling, a screen change, a resize and lost render
// targets, against whole redraws of the same frames (into a kept picture and straight into a
// window). Renderers that keep their picture, with and without fading pairs: two in windows of
// their own that they check for keeping their pixels between presents (and then draw in), two
// that keep their picture in a texture. Each presents the frames it says need it.
TEST(WindowRenderer, AKeptPictureShowsWhatAWholeRedrawShowsInEveryFrame) {
  Video video;
  if (!video.ok) GTEST_SKIP() << "no video: " << video.error;
  prepare_gl();
  {
    HiddenWindow windows[3];
    HiddenWindow& reference = windows[2];
    for (const HiddenWindow& w : windows)
      if (!w.sdl) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    char dir[] = "/tmp/pebblerage-damage-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    TtfTextMetrics text;
    SpriteRasters rasters(default_asset_dir(), "");
    Renderer whole(reference.sdl, text, rasters), direct(reference.sdl, text, rasters);
    whole.set_drawing(Renderer::Drawing::kept_whole);
    direct.set_drawing(Renderer::Drawing::direct);

    // A renderer under test and what it showed.
    struct Subject {
      const char* what;
      HiddenWindow* window;
      bool exact;             // without fading pairs
      bool in_window = false;  // drawing in its window, which keeps its pixels
      std::unique_ptr<Renderer> renderer;
      Image shown;
      bool straight = false;  // what it shows was drawn straight into the window
      int parts = 0, straights = 0, unchanged = 0, from_kept = 0, faded = 0;
      int differing_frames = 0, worst = 0;
      std::string first_difference;
      bool composed = false;  // what it shows drew the zooming layers from their composition
      int composed_frames = 0, worst_composed = 0;
      double most_off_composed = 0;  // the largest share of pixels off by over kZoomLevels
    };
    Subject subjects[] = {{"in its window", &windows[0], false},
                          {"exactly in its window", &windows[1], true},
                          {"in a texture", &reference, false},
                          {"exactly in a texture", &reference, true}};
    for (Subject& t : subjects) {
      t.renderer = std::make_unique<Renderer>(t.window->sdl, text, rasters);
      if (t.exact) t.renderer->set_drawing(Renderer::Drawing::kept_exact);
      if (t.window != &reference) t.in_window = t.renderer->check_output_kept();
      t.straight = t.in_window;
    }
    HeadlessSettings settings;
    settings.data_dir = dir;
    settings.display_width = 540;
    settings.display_height = 960;
    settings.seed = 3;

    Image redrawn, straight;
    int frame = 0;
    int64_t most_off_straight = 0;
    std::unique_ptr<TwinDrawnHost> host;
    auto each_frame = [&] {
      ++frame;
      Canvas& canvas = host->platform().canvas;
      const View& view = host->game().world().view;
      if (frame == 150)  // letterboxed, another scale
        for (const HiddenWindow& w : windows) SDL_SetWindowSize(w.window, 480, 900);
      if (frame == 200 || frame == 260) {  // the render targets are lost
        for (Subject& t : subjects) t.renderer->reset(canvas, false);
        whole.reset(canvas, false);
        direct.reset(canvas, false);
      }
      for (Subject& t : subjects) {
        Renderer& r = *t.renderer;
        if (r.draw(canvas, view)) {
          t.window->read(t.shown);
          SDL_RenderPresent(t.window->sdl);
          // Drawn in the window, every part is drawn as a straight whole redraw draws it.
          t.straight = t.in_window || r.last_shown() == Renderer::Shown::straight;
        } else {
          ++t.unchanged;
        }
        // The same frame again draws nothing (the gnomes move in nearly every frame at rest).
        if (frame % 25 == 0 && !r.draw(canvas, view)) ++t.unchanged;
        t.parts += r.last_shown() == Renderer::Shown::parts;
        t.straights += r.last_shown() == Renderer::Shown::straight;
        t.from_kept += r.last_redrawn().from_kept > r.last_redrawn().faded;
        t.faded += r.last_redrawn().faded > 0;
      }
      whole.draw(canvas, view);
      reference.read(redrawn);
      direct.draw(canvas, view);
      reference.read(straight);
      SDL_RenderPresent(reference.sdl);
      // The two whole redraws differ only where an edge lies exactly on a row of pixel
      // centres (OpenGL turns a render target upside down relative to a window).
      most_off_straight = std::max(most_off_straight, compare(straight, redrawn).pixels);
      for (Subject& t : subjects) {
        Difference d = compare(t.shown, t.straight ? straight : redrawn, Renderer::kZoomLevels);
        if (t.renderer->last_shown() != Renderer::Shown::nothing)
          t.composed = t.renderer->last_redrawn().composed;
        if (t.composed) {
          // The zooming layers drawn from their composition: resampled twice.
          ++t.composed_frames;
          t.worst_composed = std::max(t.worst_composed, d.worst);
          t.most_off_composed =
              std::max(t.most_off_composed, static_cast<double>(d.over) / t.shown.pixels.size());
          continue;
        }
        t.worst = std::max(t.worst, d.worst);
        if (d.worst == 0) continue;
        ++t.differing_frames;
        if (t.first_difference.empty()) {
          std::ostringstream out;
          out << "frame " << frame << ": " << d.pixels << " pixels differ, by up to " << d.worst
              << " at (" << d.x << ", " << d.y << ")";
          t.first_difference = out.str();
        }
      }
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
    EXPECT_LT(most_off_straight, 540 * 4) << "more than a few rows differ from drawing straight";
    for (const Subject& t : subjects) {
      SCOPED_TRACE(t.what);
      if (t.exact) EXPECT_EQ(t.differing_frames, 0) << t.first_difference;
      // Pictures that fade are blended from their kept pairs, which rounds differently.
      else EXPECT_LE(t.worst, Renderer::kFadeRoundingLevels) << t.first_difference;
      // While the combo zooms, the zooming layers come from their composition, resampled.
      if (t.exact) {
        EXPECT_EQ(t.composed_frames, 0);
      } else {
        EXPECT_GT(t.composed_frames, 10);
        EXPECT_LE(t.most_off_composed, Renderer::kZoomOffShare)
            << "worst " << t.worst_composed << " levels";
        std::printf("%s: %d frames composed, at most %.3f %% of pixels over %d levels off, the "
                    "worst by %d\n", t.what, t.composed_frames, 100 * t.most_off_composed,
                    Renderer::kZoomLevels, t.worst_composed);
      }
      // Every kind of frame was met: drawn in parts, from kept pictures (of first draws and of
      // fading pictures), straight into the window, and not drawn at all.
      EXPECT_GT(t.parts, 20);
      EXPECT_GT(t.straights, 0);
      EXPECT_GT(t.from_kept, 0);
      if (!t.exact) EXPECT_GT(t.faded, 0);
      EXPECT_GT(t.unchanged, 0);
    }
    host.reset();
    fs::remove_all(dir);
  }
}

// An off-screen image that was not shown for a few seconds gives its texture back; shown
// again, it must show its content, the content it has now, not nothing or what it had.
TEST(WindowRenderer, AnOffScreenImageShownAgainAfterALongWhileShowsItsContent) {
  Video video;
  if (!video.ok) GTEST_SKIP() << "no video: " << video.error;
  prepare_gl();
  {
    HiddenWindow window;
    if (!window.sdl) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    TtfTextMetrics text;
    SpriteRasters rasters(default_asset_dir(), "");
    const View view{0, 0, 540, 960};
    for (Renderer::Drawing how : {Renderer::Drawing::direct, Renderer::Drawing::kept_parts}) {
      SCOPED_TRACE(how == Renderer::Drawing::direct ? "drawn straight" : "kept in parts");
      Renderer renderer(window.sdl, text, rasters);
      renderer.set_drawing(how);
      Canvas canvas;
      const int id = canvas.surface_create("grid", 100, 100);
      auto fill = [&](Color colour) {
        canvas.surface_set_target(id);
        canvas.rect(0, 0, 100, 100, colour);
        canvas.surface_reset_target();
      };
      // Draws a frame, with the image at (200, 300) or without it, and reads the pixel there.
      auto frame = [&](bool with_image) {
        canvas.begin_frame();
        canvas.rect(0, 0, 540, 960, make_color(0, 0, 255));
        if (with_image) canvas.draw_surface(id, 200, 300);
        renderer.draw(canvas, view);
        Image img;
        window.read(img);
        SDL_RenderPresent(window.sdl);
        return img.at(250, 350) & 0xFFFFFFu;
      };
      fill(make_color(255, 0, 0));
      EXPECT_EQ(frame(true), 0xFF0000u);
      for (int i = 0; i < 100; ++i) EXPECT_EQ(frame(false), 0x0000FFu) << "frame " << i;
      EXPECT_EQ(frame(true), 0xFF0000u) << "shown again";
      for (int i = 0; i < 100; ++i) frame(false);
      fill(make_color(0, 255, 0));  // changed while nobody looked
      EXPECT_EQ(frame(true), 0x00FF00u) << "shown again with new content";
    }
  }
}

}  // namespace
}  // namespace pr
