#include "runner/key_taps.h"

#include <optional>
#include <string>
#include <utility>

#include "core/globals.h"
#include "engine/window_loop.h"
#include "runner/script.h"

namespace pr {

namespace {

std::optional<std::pair<double, double>> point_of(const World& w, std::string_view kind,
                                                  std::vector<FieldMatch> fields = {}) {
  std::string error;  // a key whose target is not there now (hidden, covered) does nothing
  return tap_on_point(w, kind, fields, error);
}

// Enter on a popup: the boost's offer takes its button; an achievement's popup, the topmost,
// its close button (the one button it has besides sharing).
std::optional<std::pair<double, double>> popup_action(const World& w) {
  if (auto boost = point_of(w, "boost_popup")) return boost;
  const Entity* top = nullptr;
  for (const auto& e : w.entities())
    if (e->alive() && e->visible && e->kind() == "closer") top = e.get();
  if (!top) return std::nullopt;
  return point_of(w, "closer", {{"id", std::to_string(top->id())}});
}

std::optional<std::pair<double, double>> target(const World& w, KeyTap key) {
  switch (key) {
    case KeyTap::ore:
      return point_of(w, "ore");
    case KeyTap::enter:
      if (global.popup_open != 0) return popup_action(w);
      return point_of(w, "ore");
    case KeyTap::shop:
      return point_of(w, "button_shop");
    case KeyTap::upgrades:
      return point_of(w, "button_upgrades");
    case KeyTap::stats:
      return point_of(w, "button_stats");
  }
  return std::nullopt;
}

void place(TouchPoint& t, double x, double y, const World& w) {
  t.x = x;
  t.y = y;
  auto [rx, ry] = raw_pixels(x, y, w.view, w.platform.display_height);
  t.raw_x = rx;
  t.raw_y = ry;
}

}  // namespace

void KeyTaps::add(const WindowEvents& events) {
  queue_.insert(queue_.end(), events.key_taps.begin(), events.key_taps.end());
  notches_ += events.scroll_notches;
}

void KeyTaps::apply(World& w) {
  TouchPoint& t = w.input.touch[0];
  const bool mouse_busy = t.held || t.pressed || t.released;
  if (releasing_) {
    t.released = true;
    t.held = false;
    releasing_ = false;
  } else if (!mouse_busy) {
    // Targets are looked up when their turn comes: the previous tap may have moved them.
    while (!queue_.empty() && !releasing_) {
      KeyTap key = queue_.front();
      queue_.pop_front();
      if (auto p = target(w, key)) {
        place(t, p->first, p->second, w);
        t.pressed = t.held = true;
        releasing_ = true;
      }
    }
  }
  if (notches_ != 0) {
    // The lists follow the wheel only while the pointer rests over them (the lower half of
    // the scene); a player pressing a key need not aim the mouse, so the idle pointer is set
    // there, as if it rested on the list.
    if (!t.held && !t.pressed && !t.released && !(t.y > w.view.top + w.view.height / 2))
      place(t, w.view.left + w.view.width / 2, w.view.top + w.view.height * 3 / 4, w);
    w.input.wheel_pixels += notches_ * PointerInput::kWheelNotchPixels;
    notches_ = 0;
  }
}

void KeyTaps::reset() {
  queue_.clear();
  releasing_ = false;
  notches_ = 0;
}

}  // namespace pr
