#pragma once
#include <array>

namespace pr {

// One finger or the mouse: its state in the current frame.
struct TouchPoint {
  bool pressed = false;   // went down in this frame
  bool released = false;  // went up in this frame
  bool held = false;      // is down at the end of this frame
  double x = 0, y = 0;    // scene units
  double raw_x = 0, raw_y = 0;  // device pixels
};

constexpr int kTouchPoints = 10;

// Everything the player did that a frame sees.
struct Input {
  std::array<TouchPoint, kTouchPoints> touch{};
  bool back = false;          // the device back key was pressed
  bool paused = false;        // the application was paused (focus lost, minimised)
  double wheel_pixels = 0;    // mouse wheel, as raw pixels of a drag (positive: list moves down)
  // Forget the per-frame edges; positions and held state stay, as a mouse's do.
  void next_frame() {
    for (auto& t : touch) t.pressed = t.released = false;
    back = paused = false;
    wheel_pixels = 0;
  }
};

}  // namespace pr
