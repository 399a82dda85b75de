#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "engine/terminal_text.h"
#include "platform/sdl/offscreen.h"
#include "platform/system/pictures_dir.h"
#include "platform/system/stop_signal.h"

namespace pr {

namespace {

constexpr const char* kNoDisplay =
    "No display found: run the game headless with `build/pebblerage --headless --script FILE` "
    "(see docs/runner.md)";
// The default window: 9:16, this share of the height the desktop leaves to windows.
constexpr double kWindowShareOfScreen = 0.85;

// Raw counter values, of use only as differences; seconds() converts those with tps_.
int64_t ticks() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

// A list key as notches of the mouse wheel (positive moves the list down, showing the rows
// above); 0 for any other key. An arrow is a notch (about a row and a quarter); a page, two
// (a screenful of rows: a glide covers the square of its speed); Home and End, enough to
// glide past either end of the longest list, from where it eases back to its bound.
double scroll_notches(SDL_Scancode key) {
  constexpr double kPage = 2, kWhole = 400;
  switch (key) {
    case SDL_SCANCODE_UP: return 1;
    case SDL_SCANCODE_DOWN: return -1;
    case SDL_SCANCODE_PAGEUP: return kPage;
    case SDL_SCANCODE_PAGEDOWN: return -kPage;
    case SDL_SCANCODE_HOME: return kWhole;
    case SDL_SCANCODE_END: return -kWhole;
    default: return 0;
  }
}

// How long the notice of an F12 screenshot stays: three seconds at 60 frames a second.
constexpr int kNoticeFrames = 180;

// A name for an F12 screenshot that no earlier one has: screenshot-YYYYMMDD-HHMMSS[-N].png.
std::filesystem::path screenshot_path(const std::filesystem::path& dir) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path p = dir / ("screenshot-" + std::string(stamp) + ".png");
  // Two screenshots within one second share a stamp, so the second gets -2, the third -3.
  for (int n = 2; std::filesystem::exists(p); ++n)
    p = dir / ("screenshot-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
  return p;
}

// Whether there is a display server to open a window on. Without DISPLAY, WAYLAND_DISPLAY
// or a driver the player chose, SDL would only try its drivers in turn, and some of them
// print their own complaints before failing.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace

void show_refusal_box(const std::string& message) {
  if (!display_named()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Pebblerage", message.c_str(), nullptr);
}

// SDL with a window and its renderer, torn down in reverse.
struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~Sdl() {
    // Either pointer is still null when open() gave up halfway.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& error,
                                     int& exit_code) {
  // The game closes itself on these signals, after saving; SDL's own handlers would only
  // turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Fingers arrive as touch events; without this each would also move and click the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // A windowed game need not turn the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The name check comes first, so SDL is not started at all without a display; both failures give
  // the same message and exit code.
  if (!display_named() || SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = kNoDisplay;
    exit_code = 2;
    return nullptr;
  }
  // From here on an early return destroys this object, which undoes whatever was made so far.
  auto sdl = std::make_unique<Sdl>();
  prepare_gl();

  int w = settings.width, h = settings.height;
  // One missing side is enough for both to be computed, so a lone width or height is not used.
  if (w <= 0 || h <= 0) {
    // The preset size stands when SDL cannot tell the usable area. With 1040 usable rows, h is 884
    // and w is 497 (497.25 rounded).
    SDL_Rect usable{0, 0, 1080, 1920};
    SDL_GetDisplayUsableBounds(0, &usable);
    h = std::max(1, static_cast<int>(std::lround(usable.h * kWindowShareOfScreen)));
    w = std::max(1, static_cast<int>(std::lround(h * 9.0 / 16.0)));
  }
  sdl->window = SDL_CreateWindow("Pebblerage", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                 h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl->window) {
    error = std::string("pebblerage: cannot open a window: ") + SDL_GetError();
    exit_code = 1;
    return nullptr;
  }
  sdl->renderer = SDL_CreateRenderer(sdl->window, -1,
                                     SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  // Without an accelerated renderer the software one is tried; both are asked for render targets.
  if (!sdl->renderer)
    sdl->renderer = SDL_CreateRenderer(sdl->window, -1,
                                       SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl->renderer) {
    error = std::string("pebblerage: cannot draw in the window: ") + SDL_GetError();
    exit_code = 1;
    return nullptr;
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Window>(new Window(settings, std::move(sdl)));
}

Window::Window(const WindowSettings& settings, std::unique_ptr<Sdl> sdl)
    : settings_(settings),
      sdl_(std::move(sdl)),
      rasters_(default_asset_dir(),
               (std::filesystem::path(settings.data_dir) / "cache" / "sprites").string(), false),
      renderer_(sdl_->renderer, text_, rasters_),
      tps_(static_cast<int64_t>(SDL_GetPerformanceFrequency())),
      meter_(tps_),
      pacer_(tps_) {
  set_icon();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl_->renderer, &ow, &oh);
  // Where the window keeps its pixels between presents, frames change only what differs in it.
  bool kept = renderer_.check_output_kept();
  if (const char* file = std::getenv("PEBBLERAGE_FRAME_STATS"); file && *file) {
    stats_ = std::make_unique<FrameStats>(file);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_->renderer, &info);
    stats_->note("renderer " + std::string(info.name ? info.name : "?") + ", window " +
                 std::to_string(ow) + "x" + std::to_string(oh) +
                 (kept ? ", the window keeps its pixels" : ""));
  }
  display_ = window_display_size(ow, oh);
}

Window::~Window() {
  if (!stats_) return;
  std::string error;
  if (!stats_->write(error)) std::cerr << "pebblerage: " << terminal_text(error) << "\n";
}

std::vector<std::string> Window::missing_sprite_files() const {
  return pr::missing_sprite_files(rasters_.asset_dir());
}

void Window::set_icon() {
  // The ore, as the main scene shows it, is what the taskbar and the window switcher show.
  constexpr int kIconSize = 128;
  Image ore = rasters_.take(spr("sp_main_ore"), 0, kIconSize, kIconSize);
  if (ore.width != kIconSize || ore.height != kIconSize) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      ore.pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(sdl_->window, icon);
  SDL_FreeSurface(icon);
}

double Window::seconds(int64_t t) const {
  return static_cast<double>(t) / static_cast<double>(tps_);
}

bool Window::begin_frame(Input& input, Canvas& canvas, const View& view, WindowEvents& events) {
  // Checked before the sleep too, so that closing does not wait for another frame.
  if (closing_ || stop_requested()) return false;
  // The clock starts at the first frame rather than in the constructor, so loading between the two
  // is not counted.
  if (!started_) {
    started_ = ticks();
    pacer_.start(*started_);
  }
  if (uint32_t ms = pacer_.sleep_ms(ticks()); ms > 0) SDL_Delay(ms);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, input, canvas, view, events);
  // The sleep or the events just handled may have brought the request to close.
  if (closing_ || stop_requested()) {
    // Latched, so a stop request seen here keeps later calls returning false.
    closing_ = true;
    return false;
  }
  update_began_ = ticks();
  return true;
}

void Window::end_frame(const Canvas& canvas, const View& view) {
  int64_t t1 = ticks();
  bool shown =
      (SDL_GetWindowFlags(sdl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
  // A frame that draws what the window shows already is not presented again.
  bool changed = shown && renderer_.draw(canvas, view);
  int64_t t2 = ticks();
  if (changed) SDL_RenderPresent(sdl_->renderer);
  int64_t t3 = ticks();

  if (notice_frames_ > 0) --notice_frames_;
  meter_.frame_done(t3);
  pacer_.frame_done(t3);
  if (stats_) {
    Renderer::Redrawn redrawn = shown ? renderer_.last_redrawn() : Renderer::Redrawn{};
    stats_->frame(seconds(t3 - *started_), seconds(t1 - update_began_) * 1000,
                  seconds(t2 - t1) * 1000, seconds(t3 - t2) * 1000, redrawn.pixels,
                  redrawn.from_kept, redrawn.composed);
  }
}

void Window::restarted(Canvas& canvas) {
  pointer_.reset();
  // The old run's off-screen images mean nothing to the new canvas.
  renderer_.reset(canvas, false);
}

bool Window::screenshot(const Canvas& canvas, const View& view, const std::string& file,
                        std::string& error) {
  // Uses the fixed display size, unlike F12, which takes the window's current output size.
  return render_screenshot(canvas, view, display_.width, display_.height, text_, file, error,
                           rasters_.asset_dir(), rasters_.cache_dir());
}

// Built anew for each pointer event from the current output size, so a resize earlier in the same
// queue already counts.
PointerMapping Window::mapping(const View& view) const {
  PointerMapping m;
  m.view = view;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_->renderer, &w, &h);
  m.placement = place_view(m.view, w, h);
  m.display_height = display_.height;
  return m;
}

// Window coordinates to output pixels (they differ on a high-density screen).
void Window::to_output(double wx, double wy, double& px, double& py) const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(sdl_->window, &ww, &wh);
  SDL_GetRendererOutputSize(sdl_->renderer, &ow, &oh);
  // A window 800 wide with an output of 1600 turns x 100 into 200. A zero size leaves the
  // coordinate as it is and avoids dividing by zero.
  px = ww > 0 ? wx * ow / ww : wx;
  py = wh > 0 ? wy * oh / wh : wy;
}

bool is_player_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
      return true;
    default:
      return false;
  }
}

void Window::handle(const SDL_Event& e, Input& in, Canvas& canvas, const View& view,
                    WindowEvents& events) {
  if (take_event && take_event(e)) return;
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
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        renderer_.window_exposed();
      break;
    case SDL_RENDER_TARGETS_RESET:
      renderer_.reset(canvas, false);
      break;
    case SDL_RENDER_DEVICE_RESET:
      renderer_.reset(canvas, true);
      break;
    case SDL_KEYDOWN:
      key(e.key.keysym, e.key.repeat != 0, in, canvas, view, events);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      to_output(e.button.x, e.button.y, px, py);
      if (e.type == SDL_MOUSEBUTTONDOWN) pointer_.mouse_down(in, px, py, mapping(view));
      else pointer_.mouse_up(in, px, py, mapping(view));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      to_output(e.motion.x, e.motion.y, px, py);
      pointer_.mouse_move(in, px, py, mapping(view));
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
      SDL_GetRendererOutputSize(sdl_->renderer, &ow, &oh);
      px = e.tfinger.x * ow;
      py = e.tfinger.y * oh;
      auto id = static_cast<int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) pointer_.finger_down(in, id, px, py, mapping(view));
      else if (e.type == SDL_FINGERUP) pointer_.finger_up(in, id, px, py, mapping(view));
      else pointer_.finger_move(in, id, px, py, mapping(view));
      break;
    }
    default:
      break;
  }
}

void Window::key(const SDL_Keysym& k, bool repeat, Input& in, const Canvas& canvas,
                 const View& view, WindowEvents& events) {
  // The list keys go on while held, as a wheel turned on; every other key acts once a press.
  if (double notches = scroll_notches(k.scancode); notches != 0) {
    events.scroll_notches += notches;
    return;
  }
  if (repeat) return;
  switch (k.scancode) {
    case SDL_SCANCODE_SPACE:
      events.key_taps.push_back(KeyTap::ore);
      return;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      events.key_taps.push_back(KeyTap::enter);
      return;
    // The digits by their place, so that they work on every layout.
    case SDL_SCANCODE_1:
    case SDL_SCANCODE_KP_1:
      events.key_taps.push_back(KeyTap::shop);
      return;
    case SDL_SCANCODE_2:
    case SDL_SCANCODE_KP_2:
      events.key_taps.push_back(KeyTap::upgrades);
      return;
    case SDL_SCANCODE_3:
    case SDL_SCANCODE_KP_3:
      events.key_taps.push_back(KeyTap::stats);
      return;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_AC_BACK:
      in.back = true;
      return;
    case SDL_SCANCODE_F11: {
      bool full = (SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(sdl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    case SDL_SCANCODE_F12:
      save_window_screenshot(canvas, view);
      return;
    default:
      break;
  }
  // M by its letter; on a layout without Latin letters (Russian) by its place on the keyboard.
  bool latin = k.sym >= SDLK_a && k.sym <= SDLK_z;
  if (k.sym == SDLK_m || (!latin && k.scancode == SDL_SCANCODE_M)) ++events.sound_toggles;
}

void Window::save_window_screenshot(const Canvas& canvas, const View& view) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_->renderer, &w, &h);
  // Into the player's pictures folder, where a player looks for them, not the hidden data folder.
  const std::filesystem::path dir = pictures_dir();
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  std::filesystem::path file = screenshot_path(dir);
  std::string error;
  if (render_screenshot(canvas, view, w, h, text_, file.string(), error, rasters_.asset_dir(),
                        rasters_.cache_dir())) {
    std::cerr << "pebblerage: screenshot saved as " << terminal_text(file.string()) << "\n";
    notice_ = "Screenshot saved in " + terminal_text(dir.string()) + "\n" +
              terminal_text(file.filename().string());
  } else {
    std::cerr << "pebblerage: no screenshot: " << terminal_text(error) << "\n";
    notice_ = "No screenshot: " + terminal_text(error);
  }
  // A player who pressed F12 in a window, with no terminal in sight, learns it here.
  notice_frames_ = kNoticeFrames;
}

}  // namespace pr
