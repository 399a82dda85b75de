#pragma once
// One run of the game on a platform: start-up, frames, and closing without
// losing progress. The script runner and the desktop loop both drive it.
#include <cstdint>
#include <memory>

#include "engine/world.h"

namespace pr {

class Game {
 public:
  Game(Platform& platform, uint64_t seed);
  ~Game();

  // Frame 0: creates the controller, which loads the save and creates the rest.
  void start();
  // Runs one frame with the input in world().input, then clears its per-frame edges.
  void frame(bool draw = true);
  // Closes as a player does: lets pending one-shot steps finish (at most 30 frames,
  // no input, no drawing), writes the pause and full saves, runs the game-end handlers.
  void close();
  bool closed() const { return closed_; }

  World& world() { return *world_; }

 private:
  std::unique_ptr<World> world_;
  bool closed_ = false;
};

}  // namespace pr
