#pragma once
// What a script drives: a headless game, or a window with a player at it.
#include <string>

#include "core/game.h"

namespace pr {

class Host {
 public:
  virtual ~Host() = default;
  virtual Game& game() = 0;
  // Runs n frames (headless: at once; in a window: in real time beside the
  // player's input). False when the player closed the window or SIGTERM or SIGINT came.
  virtual bool run_frames(int n) = 0;
  // A PNG of the last frame at the display size; false with a reason on failure.
  virtual bool screenshot(const std::string& file, std::string& error) = 0;
  // Closes the game and starts it afresh on the same data directory.
  virtual void restart() = 0;
};

}  // namespace pr
