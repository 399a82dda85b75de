#include "platform/sdl/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/controller.h"
#include "core/game.h"
#include "platform/sdl/desktop_loop.h"
#include "platform/sdl/desktop_stats.h"
#include "platform/headless/headless.h"
#include "platform/system/browser_launcher.h"
#include "platform/system/ini_file.h"
#include "platform/system/stop_signal.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sprite_cache.h"
#include "engine/text_metrics.h"
#include "runner/script.h"

namespace pr {

namespace {

constexpr const char* kNoDisplay =
    "No display found: run the game headless with `pebblerage --headless --script FILE` "
    "(see docs/runner.md)";
// The default window: 9:16, this share of the height the desktop leaves to windows.
constexpr double kWindowShareOfScreen = 0.85;
// Without a script nobody reads the records; they are emptied this often (in frames) so that
// a long session does not grow them without end.
constexpr int64_t kRecordTrimFrames = 1800;

int64_t ticks() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

// A name for an F12 screenshot that no earlier one has: screenshot-YYYYMMDD-HHMMSS[-N].png.
std::filesystem::path screenshot_path(const std::filesystem::path& dir) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path p = dir / ("screenshot-" + std::string(stamp) + ".png");
  for (int n = 2; std::filesystem::exists(p); ++n)
    p = dir / ("screenshot-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
  return p;
}

// The game in a window: real sound, the system browser, the recording services the scripts
// read, and a loop of paced frames fed by the player's mouse, fingers and keys.
class DesktopHost final : public ScriptHost {
 public:
  DesktopHost(const RunOptions& options, SDL_Window* window, SDL_Renderer* sdl, bool scripted,
              FrameStats* stats)
      : options_(options),
        window_(window),
        sdl_(sdl),
        scripted_(scripted),
        stats_(stats),
        rasters_(default_asset_dir(), (options.data_dir / "cache" / "sprites").string(), false),
        sound_(rec_, sdl_sound_.available() ? &sdl_sound_ : nullptr),
        // A feed post opens the network's web share dialog for its link and text.
        social_(rec_,
                [this](const RecordingSocial::Fields& f) {
                  auto field = [&](const char* k) {
                    auto it = f.find(k);
                    return it == f.end() ? std::string() : it->second;
                  };
                  launcher_.open(feed_share_address(field("link"), field("description")));
                }),
        browser_(rec_, [this](std::string_view url) { launcher_.open(url); }),
        log_(rec_, true),
        launcher_(&log_),
        renderer_(sdl, text_, rasters_),
        tps_(static_cast<int64_t>(SDL_GetPerformanceFrequency())),
        meter_(tps_),
        pacer_(tps_) {
    SDL_GetRendererOutputSize(sdl_, &display_width_, &display_height_);
    if (!sdl_sound_.available()) log_.line("no audio device: playing silent");
    std::vector<std::string> missing = missing_sprite_files(rasters_.asset_dir());
    if (!missing.empty()) {
      std::string line = "missing sprite files (drawn as placeholders):";
      for (const auto& f : missing) line += " " + f;
      log_.line(line);
    }
    start();
    started_ = ticks();
    pacer_.start(started_);
  }

  ~DesktopHost() override = default;

  Game& game() override { return *game_; }

  bool run_frames(int n) override {
    for (int i = 0; i < n; ++i)
      if (!frame()) return false;
    return true;
  }

  bool screenshot(const std::string& file, std::string& error) override {
    return render_screenshot(platform_->canvas, game_->world().view, display_width_,
                             display_height_, text_, file, error, rasters_.asset_dir(),
                             rasters_.cache_dir());
  }

  void restart() override {
    game_->close();
    rec_.frame_source = nullptr;
    game_.reset();
    platform_.reset();
    ini_.reset();
    // As when the player reopens the game: fresh records, nothing of the old run in flight.
    rec_.clear();
    sound_.reset();
    ads_.reset();
    pointer_.reset();
    start();
    // The old run's off-screen images mean nothing to the new canvas.
    renderer_.reset(platform_->canvas, false);
  }

  Recorder& recorder() override { return rec_; }
  SimulatedAds& ads() override { return ads_; }
  void set_fps(double fps) override { fps_override_ = fps; }
  std::filesystem::path data_dir() const override { return options_.data_dir; }

  // Plays until the player closes the window or the system asks the game to stop, then
  // closes the game as a player does.
  void play() {
    while (frame()) {
    }
    game_->close();
  }

  // One paced frame: sleeps until it is due, takes the events since the last one, runs the
  // game, draws and presents. False, without running a frame, once closing was asked for.
  bool frame() {
    if (closing_ || stop_requested()) return false;
    if (uint32_t ms = pacer_.sleep_ms(ticks()); ms > 0) SDL_Delay(ms);
    pump_events();
    if (closing_ || stop_requested()) {
      closing_ = true;
      return false;
    }
    World& w = game_->world();
    launcher_.poll();
    ads_.tick(w.frame + 1, platform_->replies);
    platform_->fps = fps_override_ ? *fps_override_ : meter_.rate();

    int64_t t0 = ticks();
    game_->frame(true);
    int64_t t1 = ticks();
    bool shown = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    if (shown) renderer_.draw(platform_->canvas, w.view);
    int64_t t2 = ticks();
    if (shown) SDL_RenderPresent(sdl_);
    int64_t t3 = ticks();

    meter_.frame_done(t3);
    pacer_.frame_done(t3);
    if (stats_)
      stats_->frame(seconds(t3 - started_), seconds(t1 - t0) * 1000, seconds(t2 - t1) * 1000,
                    seconds(t3 - t2) * 1000);
    if (!scripted_ && ++frames_since_trim_ >= kRecordTrimFrames) {
      rec_.clear();
      frames_since_trim_ = 0;
    }
    return true;
  }

 private:
  void start() {
    ini_ = std::make_unique<IniFileStore>(options_.data_dir, &log_);
    platform_ = std::make_unique<Platform>();
    Platform& p = *platform_;
    p.text = &text_;
    p.sound = &sound_;
    p.ini = ini_.get();
    p.video_ads = &ads_;
    p.interstitial_ads = &ads_;
    p.social = &social_;
    p.browser = &browser_;
    p.log = &log_;
    p.display_width = display_width_;
    p.display_height = display_height_;
    p.device_language = options_.lang;
    p.fps = fps_override_ ? *fps_override_ : meter_.rate();
    uint64_t seed = options_.seed
                        ? *options_.seed
                        : static_cast<uint64_t>(
                              std::chrono::system_clock::now().time_since_epoch().count());
    game_ = std::make_unique<Game>(p, seed);
    rec_.frame_source = &game_->world().frame;
    game_->start();
  }

  double seconds(int64_t t) const { return static_cast<double>(t) / static_cast<double>(tps_); }

  PointerMapping mapping() const {
    PointerMapping m;
    m.view = game_->world().view;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    m.placement = place_view(m.view, w, h);
    m.display_height = display_height_;
    return m;
  }

  // Window coordinates to output pixels (they differ on a high-density screen).
  void to_output(double wx, double wy, double& px, double& py) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    px = ww > 0 ? wx * ow / ww : wx;
    py = wh > 0 ? wy * oh / wh : wy;
  }

  void pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }

  void handle(const SDL_Event& e) {
    Input& in = game_->world().input;
    double px = 0, py = 0;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        closing_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        in.paused = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED)
          in.paused = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        renderer_.reset(platform_->canvas, false);
        break;
      case SDL_RENDER_DEVICE_RESET:
        renderer_.reset(platform_->canvas, true);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) key(e.key.keysym);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        to_output(e.button.x, e.button.y, px, py);
        if (e.type == SDL_MOUSEBUTTONDOWN) pointer_.mouse_down(in, px, py, mapping());
        else pointer_.mouse_up(in, px, py, mapping());
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        to_output(e.motion.x, e.motion.y, px, py);
        pointer_.mouse_move(in, px, py, mapping());
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        double notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        pointer_.wheel(in, notches);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(sdl_, &ow, &oh);
        px = e.tfinger.x * ow;
        py = e.tfinger.y * oh;
        auto id = static_cast<int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) pointer_.finger_down(in, id, px, py, mapping());
        else if (e.type == SDL_FINGERUP) pointer_.finger_up(in, id, px, py, mapping());
        else pointer_.finger_move(in, id, px, py, mapping());
        break;
      }
      default:
        break;
    }
  }

  void key(const SDL_Keysym& k) {
    Input& in = game_->world().input;
    switch (k.scancode) {
      case SDL_SCANCODE_ESCAPE:
      case SDL_SCANCODE_BACKSPACE:
      case SDL_SCANCODE_AC_BACK:
        in.back = true;
        return;
      case SDL_SCANCODE_F11: {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
      }
      case SDL_SCANCODE_F12:
        save_window_screenshot();
        return;
      default:
        break;
    }
    // M by its letter; on a layout without Latin letters (Russian) by its place on the keyboard.
    bool latin = k.sym >= SDLK_a && k.sym <= SDLK_z;
    if (k.sym == SDLK_m || (!latin && k.scancode == SDL_SCANCODE_M)) {
      if (Controller* c = game_->world().first<Controller>()) c->toggle_sound();
    }
  }

  void save_window_screenshot() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    std::filesystem::path file = screenshot_path(options_.data_dir);
    std::string error;
    if (render_screenshot(platform_->canvas, game_->world().view, w, h, text_, file.string(),
                          error, rasters_.asset_dir(), rasters_.cache_dir()))
      std::cerr << "pebblerage: screenshot saved as " << file.string() << "\n";
    else
      std::cerr << "pebblerage: no screenshot: " << error << "\n";
  }

  RunOptions options_;
  SDL_Window* window_;
  SDL_Renderer* sdl_;
  bool scripted_;
  FrameStats* stats_;
  int display_width_ = 0, display_height_ = 0;

  TextMetrics text_;
  SpriteRasters rasters_;
  Recorder rec_;
  SdlSound sdl_sound_;
  RecordingSound sound_;
  SimulatedAds ads_{rec_};
  RecordingSocial social_;
  RecordingBrowser browser_;
  RecordingLog log_;
  BrowserLauncher launcher_;
  Renderer renderer_;
  std::unique_ptr<IniFileStore> ini_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Game> game_;

  PointerInput pointer_;
  int64_t tps_;
  FrameRateMeter meter_;
  FramePacer pacer_;
  int64_t started_ = 0;
  std::optional<double> fps_override_;
  bool closing_ = false;
  int64_t frames_since_trim_ = 0;
};

// Whether there is a display server to open a window on. Without DISPLAY, WAYLAND_DISPLAY
// or a driver the player chose, SDL would only try its drivers in turn, and some of them
// print their own complaints before failing.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// SDL with a window and its renderer, torn down in reverse.
struct Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~Sdl() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

}  // namespace

int run_desktop(const RunOptions& options) {
  std::string script, read_error;
  if (options.script && !read_script_file(*options.script, script, read_error)) {
    std::cerr << "pebblerage: " << read_error << "\n";
    return 2;
  }

  // The game closes itself on these signals, after saving; SDL's own handlers would only
  // turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Fingers arrive as touch events; without this each would also move and click the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // A windowed game need not turn the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (!display_named() || SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << kNoDisplay << "\n";
    return 2;
  }
  Sdl sdl;
  prepare_gl();

  int w = options.display_width, h = options.display_height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 1080, 1920};
    SDL_GetDisplayUsableBounds(0, &usable);
    h = std::max(1, static_cast<int>(std::lround(usable.h * kWindowShareOfScreen)));
    w = std::max(1, static_cast<int>(std::lround(h * 9.0 / 16.0)));
  }
  sdl.window = SDL_CreateWindow("Pebblerage", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) {
    std::cerr << "pebblerage: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1,
                                    SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl.renderer)
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1,
                                      SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl.renderer) {
    std::cerr << "pebblerage: cannot draw in the window: " << SDL_GetError() << "\n";
    return 1;
  }

  std::unique_ptr<FrameStats> stats;
  if (const char* file = std::getenv("PEBBLERAGE_FRAME_STATS"); file && *file) {
    stats = std::make_unique<FrameStats>(file);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl.renderer, &info);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl.renderer, &ow, &oh);
    stats->note("renderer " + std::string(info.name ? info.name : "?") + ", window " +
                std::to_string(ow) + "x" + std::to_string(oh));
  }

  install_stop_handlers();
  int code = 0;
  {
    DesktopHost host(options, sdl.window, sdl.renderer, options.script.has_value(), stats.get());
    if (options.script)
      code = run_script(host, script, options.script->string(), std::cerr);
    else
      host.play();
  }
  if (stats) {
    std::string error;
    if (!stats->write(error)) std::cerr << "pebblerage: " << error << "\n";
  }
  return code;
}

}  // namespace pr
