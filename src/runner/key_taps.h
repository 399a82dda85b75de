#pragma once
// The keys that stand for taps (the ore, a popup's main button, the bottom buttons) and for
// the wheel (the list keys), turned into the very input a player's finger or wheel makes.
// The window backend knows the keys but not the game; this knows where the game's things are.
#include <deque>

#include "engine/world.h"
#include "platform/sdl/window.h"

namespace pr {

class KeyTaps {
 public:
  // Queues what the keys pressed since the last frame asked for.
  void add(const WindowEvents& events);
  // Before the game runs its frame: a queued tap goes down on touch point 0 at its target's
  // place (one frame down, the next up, as a script's tap), and the list keys turn the wheel.
  // A touch point 0 that the mouse holds is left to the mouse; the tap waits for it.
  void apply(World& world);
  // A new game: nothing queued, no tap held.
  void reset();

 private:
  std::deque<KeyTap> queue_;
  bool releasing_ = false;  // point 0 went down for a key in the last frame
  double notches_ = 0;
};

}  // namespace pr
