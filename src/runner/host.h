#pragma once
// What the script interpreter drives: a headless game, or a window with a player at it.
// Both hosts create the game, start and restart it, and run its frames through their
// backend; the interpreter reaches the game's input, view and entities through game().
#include <filesystem>
#include <optional>
#include <string>

#include "core/game.h"
#include "platform/headless/headless.h"

namespace pr {

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The running game; its world holds the input the next frame reads.
  virtual Game& game() = 0;
  // Runs n frames (headless: at once; in a window: in real time beside the player's input).
  // False when the player closed the window or SIGTERM or SIGINT came meanwhile.
  virtual bool run_frames(int n) = 0;
  // A PNG of the last frame at the display size; false with a reason on failure.
  virtual bool screenshot(const std::string& file, std::string& error) = 0;
  // Closes the game and starts it afresh on the same data directory.
  virtual void restart() = 0;
  // The records of the services since the current start.
  virtual Recorder& recorder() = 0;
  // The simulated ad networks, which scripts set up.
  virtual SimulatedAds& ads() = 0;
  // The frame rate the game measures from now on; kept across restarts.
  virtual void set_fps(double fps) = 0;
  virtual std::filesystem::path data_dir() const = 0;

  // The save as it stands in storage now, for a host that keeps it elsewhere than a file in
  // data_dir() (a page keeps it in the browser's storage); none for a host of files.
  struct StoredSave {
    bool present = false;  // false: nothing saved yet
    std::string bytes;
  };
  virtual std::optional<StoredSave> stored_save() { return std::nullopt; }
};

}  // namespace pr
