#include "engine/window_loop.h"

#include <algorithm>
#include <cmath>

namespace pr {

Placement place_view(const View& view, int width, int height) {
  Placement p;
  if (width <= 0 || height <= 0 || view.width <= 0 || view.height <= 0) return p;
  p.scale = height / view.height;
  if (view.width * p.scale > width) p.scale = width / view.width;
  p.x = (width - view.width * p.scale) / 2;
  p.y = (height - view.height * p.scale) / 2;
  return p;
}

void FrameRateMeter::frame_done(int64_t now) {
  if (first_ < 0) first_ = now;
  recent_.push_back(now);
  while (recent_.front() <= now - tps_) recent_.pop_front();
  if (now - first_ < tps_) {
    rate_ = nominal_;
    return;
  }
  rate_ = std::min<double>(static_cast<double>(recent_.size()), nominal_);
}

void FramePacer::start(int64_t now) {
  anchor_ = now;
  index_ = 0;
  due_ = now;
}

int64_t FramePacer::at(int64_t k) const {
  // Split so that k × ticks never overflows, however long the game runs.
  return anchor_ + (k / fps_) * tps_ + (k % fps_) * tps_ / fps_;
}

void FramePacer::frame_done(int64_t now) {
  int64_t next = at(index_ + 1);
  if (now >= at(index_ + 2)) {
    // A whole frame or more behind: start the grid again rather than hurry to catch up.
    start(now);
    return;
  }
  ++index_;
  due_ = next;
}

uint32_t FramePacer::sleep_ms(int64_t now) const {
  if (due_ <= now) return 0;
  return static_cast<uint32_t>((due_ - now) * 1000 / tps_ + ((due_ - now) * 1000 % tps_ != 0));
}

DisplaySize window_display_size(int window_width, int window_height) {
  int64_t w = std::max(1, window_width), h = std::max(1, window_height);
  // Height over width runs from 4 / 3 (widest) to 16 / 9 (tallest); the rounded side never
  // exceeds the window's, which lies beyond the exact value.
  if (h * 9 > w * 16) h = std::llround(static_cast<double>(w) * 16 / 9);
  else if (h * 3 < w * 4) w = std::max<int64_t>(1, std::llround(static_cast<double>(h) * 3 / 4));
  return {static_cast<int>(w), static_cast<int>(h)};
}

void PointerInput::place(TouchPoint& t, double px, double py, const PointerMapping& m) {
  const Placement& p = m.placement;
  t.x = m.view.left + (px - p.x) / p.scale;
  t.y = m.view.top + (py - p.y) / p.scale;
  // Raw device pixels as the runner defines them: the display the game started with, 2048
  // scene units tall, whatever size the window has now.
  double s = m.display_height / 2048.0;
  t.raw_x = (t.x - m.view.left) * s;
  t.raw_y = (t.y - m.view.top) * s;
}

bool PointerInput::free_point(const Input& in, int i) const {
  if (i == 0 && mouse_down_) return false;
  for (const auto& [finger, point] : fingers_)
    if (point == i) return false;
  const TouchPoint& t = in.touch[i];
  return !t.held && !t.pressed && !t.released;
}

void PointerInput::mouse_down(Input& in, double px, double py, const PointerMapping& m) {
  for (const auto& [finger, point] : fingers_)
    if (point == 0) return;  // a finger has point 0; the mouse waits
  TouchPoint& t = in.touch[0];
  place(t, px, py, m);
  t.pressed = t.held = true;
  mouse_down_ = true;
}

void PointerInput::mouse_up(Input& in, double px, double py, const PointerMapping& m) {
  if (!mouse_down_) return;
  TouchPoint& t = in.touch[0];
  place(t, px, py, m);
  t.released = true;
  t.held = false;
  mouse_down_ = false;
}

void PointerInput::mouse_move(Input& in, double px, double py, const PointerMapping& m) {
  // A mouse point follows the mouse, but never drags along a touch it did not make.
  if (mouse_down_ || free_point(in, 0)) place(in.touch[0], px, py, m);
}

void PointerInput::finger_down(Input& in, int64_t finger, double px, double py,
                               const PointerMapping& m) {
  if (fingers_.count(finger)) return;
  int point = -1;
  for (int i = 0; i < kTouchPoints && point < 0; ++i)
    if (free_point(in, i)) point = i;
  if (point < 0) return;  // more fingers than touch points
  TouchPoint& t = in.touch[point];
  place(t, px, py, m);
  t.pressed = t.held = true;
  fingers_[finger] = point;
}

void PointerInput::finger_up(Input& in, int64_t finger, double px, double py,
                             const PointerMapping& m) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  TouchPoint& t = in.touch[it->second];
  place(t, px, py, m);
  t.released = true;
  t.held = false;
  fingers_.erase(it);
}

void PointerInput::finger_move(Input& in, int64_t finger, double px, double py,
                               const PointerMapping& m) {
  auto it = fingers_.find(finger);
  if (it != fingers_.end()) place(in.touch[it->second], px, py, m);
}

void PointerInput::wheel(Input& in, double notches) const {
  in.wheel_pixels += notches * kWheelNotchPixels;
}

void PointerInput::reset() {
  mouse_down_ = false;
  fingers_.clear();
}

}  // namespace pr
