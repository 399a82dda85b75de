#pragma once
// The window backend: SDL's video, a window and its renderer, the game's fonts and
// sprite rasters, the audio device, and paced frames fed by the player's mouse,
// fingers and keys. It knows the engine's canvas, view and input, not the game.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/world.h"
#include "engine/window_loop.h"
#include "platform/sdl/desktop_stats.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sprite_cache.h"
#include "platform/sdl/ttf_text_metrics.h"

union SDL_Event;
struct SDL_Keysym;

namespace pr {

// How the window is asked for.
struct WindowSettings {
  int width = 0, height = 0;  // 0: 9:16 at a share of the height the desktop leaves to windows
  std::string data_dir;       // holds the sprite cache and F12's screenshots
};

// A key that acts as a tap on one of the game's things, which the host finds.
enum class KeyTap {
  ore,       // Space
  enter,     // Enter: a popup's main button while one is open, else the ore
  shop,      // 1
  upgrades,  // 2
  stats,     // 3
};

// What the player asked for between two frames besides what goes into the game's input.
struct WindowEvents {
  int sound_toggles = 0;         // presses of M
  std::vector<KeyTap> key_taps;  // in the order pressed; a held key is one press
  // The list keys, as notches of the mouse wheel (positive: the list moves down, showing
  // the rows above).
  double scroll_notches = 0;
};

// Whether an event is the player's pointer, fingers or keys (what a house advertisement that
// covers the window keeps from the game), not one of the window's own.
bool is_player_input(const SDL_Event& e);

// Shows a refused start in a message box for a player without a terminal, when there is a
// display to show it on; without one it returns at once.
void show_refusal_box(const std::string& message);

class Window {
 public:
  // Opens SDL's video, the window and its renderer, and the audio device. Null when that
  // cannot be done, with the one line to print in error and the exit code: 2 when there is no
  // display, 1 when the window or its renderer cannot be made.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error,
                                      int& exit_code);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The game's display size, fixed when the window opened.
  DisplaySize display() const { return display_; }
  TextMetrics& text() { return text_; }
  // The audio device; null when there is none.
  Sound* audio() { return sound_.available() ? &sound_ : nullptr; }
  // The SVG files of the manifest that are missing (drawn as labelled placeholders).
  std::vector<std::string> missing_sprite_files() const;

  // Sleeps until the next frame is due and takes the events since the last one: touches, the
  // wheel, the back key and the paused event go into input, positioned through view. False,
  // at once, once closing was asked for (the close button, SIGTERM, SIGINT).
  bool begin_frame(Input& input, Canvas& canvas, const View& view, WindowEvents& events);
  // The frame rate measured as of the last completed frame.
  double measured_fps() const { return meter_.rate(); }
  // After the game ran its frame: draws and presents it unless the window is minimised or
  // hidden, and measures the frame.
  void end_frame(const Canvas& canvas, const View& view);
  // A new game starts in the window: no touches held, its off-screen images to be redrawn.
  void restarted(Canvas& canvas);

  // A PNG of the canvas's last frame at the display size.
  bool screenshot(const Canvas& canvas, const View& view, const std::string& file,
                  std::string& error);

  // What the last F12 did (where the screenshot went, or why there is none), while it is
  // still to be shown over the game; null otherwise.
  const std::string* screenshot_notice() const {
    return notice_frames_ > 0 ? &notice_ : nullptr;
  }

  // When set, sees every event first and takes those the game must not see (the house
  // advertisement while it covers the window): true when it took one.
  std::function<bool(const SDL_Event&)> take_event;

 private:
  struct Sdl;
  Window(const WindowSettings& settings, std::unique_ptr<Sdl> sdl);
  void handle(const SDL_Event& e, Input& input, Canvas& canvas, const View& view,
              WindowEvents& events);
  void key(const SDL_Keysym& k, bool repeat, Input& input, const Canvas& canvas, const View& view,
           WindowEvents& events);
  PointerMapping mapping(const View& view) const;
  void to_output(double wx, double wy, double& px, double& py) const;
  void save_window_screenshot(const Canvas& canvas, const View& view);
  void set_icon();
  double seconds(int64_t ticks) const;

  WindowSettings settings_;
  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<FrameStats> stats_;
  DisplaySize display_;
  TtfTextMetrics text_;
  SpriteRasters rasters_;
  SdlSound sound_;
  Renderer renderer_;
  PointerInput pointer_;
  int64_t tps_;
  FrameRateMeter meter_;
  FramePacer pacer_;
  std::optional<int64_t> started_;  // when the first frame began
  int64_t update_began_ = 0;        // when begin_frame returned
  bool closing_ = false;
  std::string notice_;     // the last F12's outcome
  int notice_frames_ = 0;  // frames it is still shown
};

}  // namespace pr
