#pragma once
// The parts of a window loop that need no window: frame pacing, the measured frame rate, the
// display size a window or a page gives the game, where the view lands in its pixels, and the
// mapping of mouse and finger events to touch points. The desktop window and the browser page
// feed them clock ticks and pointer positions, so both map input alike.
#include <cstdint>
#include <deque>
#include <map>

#include "engine/input.h"
#include "engine/world.h"

namespace pr {

// Where the view lands in an output of some pixel size: scale pixels per scene unit,
// its top-left corner at (x, y), black bars around it when the aspects differ.
struct Placement {
  double scale = 1, x = 0, y = 0;
};
// The view scaled to fill the output's height, or its width when the output is narrower
// than the view, and centred. A window loop maps a pointer at pixel (px, py) to the scene
// point (view.left + (px - x) / scale, view.top + (py - y) / scale).
Placement place_view(const View& view, int width, int height);

// Frames per second of the window loop.
constexpr int kDesktopFps = 30;

// The frames per second a phone's platform reports: the number of frames completed in the
// last second, and the nominal rate during the first second.
class FrameRateMeter {
 public:
  explicit FrameRateMeter(int64_t ticks_per_second, int nominal = kDesktopFps)
      : tps_(ticks_per_second), nominal_(nominal), rate_(nominal) {}

  // A frame completed at clock tick `now` (ticks never go backwards).
  void frame_done(int64_t now);
  // The rate as of the last completed frame: the frames completed in the second up to it,
  // that one included. Never above the nominal rate: the loop is paced to it, so a count one
  // higher only means the frame a second ago ended a little late, and a loop that holds 30 a
  // second reports 30. A count one lower needs a frame a whole frame time late, which is what
  // a slow machine looks like.
  double rate() const { return rate_; }

 private:
  int64_t tps_;
  int nominal_;
  int64_t first_ = -1;
  std::deque<int64_t> recent_;  // completion ticks within the last second
  double rate_;
};

// When frames are due: on a fixed grid of 1/fps seconds from the start, so sleeping never
// drifts. A frame that ends late is followed at once by the next one when that is less than
// a frame behind the grid; further behind, the grid starts again from now, so a stall never
// turns into a burst of catch-up frames.
class FramePacer {
 public:
  FramePacer(int64_t ticks_per_second, int fps = kDesktopFps) : tps_(ticks_per_second), fps_(fps) {}

  // The first frame is due at `now`.
  void start(int64_t now);
  // The tick at which the next frame should begin.
  int64_t due() const { return due_; }
  // The frame that began at due() ended at `now`: moves due() to the next frame.
  void frame_done(int64_t now);
  // Whole milliseconds to sleep from `now` so that the next frame does not begin early;
  // 0 when it is due already.
  uint32_t sleep_ms(int64_t now) const;

 private:
  int64_t at(int64_t k) const;  // the k-th grid point
  int64_t tps_;
  int fps_;
  int64_t anchor_ = 0, index_ = 0, due_ = 0;
};

// The display size a game in a window is started with: the largest rectangle inside the
// window whose aspect the layout supports, portrait from 9:16 (tallest) to 3:4 (widest). A
// window of another shape shows the view of that rectangle, letterboxed.
struct DisplaySize {
  int width = 0, height = 0;
};
DisplaySize window_display_size(int window_width, int window_height);

// Where pointer positions land: the view placed in the window's output pixels, and the
// display height the game was started with (raw device pixels are scaled by it).
struct PointerMapping {
  View view;
  Placement placement;
  int display_height = 2048;
};

// Mouse, fingers and the wheel as the game's touch points. The left mouse button is touch
// point 0. A finger takes point 0 when neither the mouse nor another finger is using it,
// else the lowest free point from 1 to 9; a point whose release the game has not seen yet
// is not free. Events change the Input that the next frame reads, so what the player does
// between two frames reaches the game in the next one.
class PointerInput {
 public:
  // Pixels of a one-notch mouse wheel turn: the shop's list glides as after a drag of this
  // many raw device pixels (about one and a quarter rows).
  static constexpr double kWheelNotchPixels = 40;

  // Positions are output pixels of the window (placement coordinates).
  void mouse_down(Input& in, double px, double py, const PointerMapping& m);
  void mouse_up(Input& in, double px, double py, const PointerMapping& m);
  void mouse_move(Input& in, double px, double py, const PointerMapping& m);
  void finger_down(Input& in, int64_t finger, double px, double py, const PointerMapping& m);
  void finger_up(Input& in, int64_t finger, double px, double py, const PointerMapping& m);
  void finger_move(Input& in, int64_t finger, double px, double py, const PointerMapping& m);
  // notches > 0: the wheel turned away from the player, which moves a list down.
  void wheel(Input& in, double notches) const;
  // Forgets every finger and the mouse button (a restart: the new game has no touches).
  void reset();

  // The scene and raw position of an output pixel.
  static void place(TouchPoint& t, double px, double py, const PointerMapping& m);

 private:
  bool free_point(const Input& in, int i) const;
  bool mouse_down_ = false;
  std::map<int64_t, int> fingers_;  // finger id -> touch point
};

}  // namespace pr
