/*
 * Gives entities their default drawing, frame-based timers and bounds. Timers hold absolute world
 * frames, with -1 for disarmed, so they need no per-frame countdown.
 */
#include "engine/entity.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/world.h"

namespace pr {

void Entity::on_draw() {
  if (sprite >= 0)
    world().canvas.sprite(sprite, static_cast<int>(image_index), x, y, xscale, yscale, image_angle,
                          kUntinted, alpha);
}

// Rounds k to whole frames, at least one: 2.4 gives 2, and 0 or less gives 1.
void Entity::arm(int n, double k, bool pending) {
  int64_t frames = std::max<int64_t>(1, std::llround(k));
  timer_[n] = world_->frame + frames;
  pending_[n] = pending;
  next_fire_ = std::min(next_fire_, timer_[n]);
}

// next_fire_ is left alone, so it may be earlier than any armed timer.
void Entity::disarm(int n) {
  timer_[n] = -1;
  pending_[n] = false;
}

int64_t Entity::timer_left(int n) const {
  return timer_[n] < 0 ? -1 : timer_[n] - world_->frame;
}

bool Entity::has_pending_timer() const {
  for (int n = 0; n < kTimers; ++n)
    if (pending_[n] && timer_[n] >= 0) return true;
  return false;
}

Entity::Box Entity::area() const {
  if (sprite < 0) return {x, y, x, y};
  const auto& s = sprite_info(sprite);
  double l = x - s.origin_x * xscale, r = l + s.width * xscale;
  double t = y - s.origin_y * yscale, b = t + s.height * yscale;
  // A negative scale swaps the edges: x 100, width 128, origin 64, xscale -1 gives l 164, r 36.
  // Rotation is ignored.
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool Entity::area_contains(double px, double py) const {
  if (sprite < 0) return false;
  Box b = area();
  // Right and bottom edges are excluded, so touching boxes never share a point.
  return px >= b.left && px < b.right && py >= b.top && py < b.bottom;
}

void Entity::destroy() { alive_ = false; }

nlohmann::json sprite_dump_name(SpriteId s) {
  if (s < 0 || s >= kSpriteCount) return nullptr;
  return std::string(sprite_info(s).name);
}

}  // namespace pr
