#pragma once
// The game in a window: real sound, the system browser, the recording services the
// scripts read, and paced frames fed by the player through the window backend.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/game.h"
#include "platform/headless/headless.h"
#include "platform/sdl/window.h"
#include "platform/system/ini_file.h"
#include "runner/options.h"
#include "runner/script.h"

namespace pr {

class WindowHost final : public ScriptHost {
 public:
  // Starts the game in an open window; scripted: a script reads the records, so they are
  // kept whole.
  WindowHost(const RunOptions& options, Window& window, bool scripted);

  Game& game() override { return *game_; }
  // Runs n paced frames; false once the player closed the window.
  bool run_frames(int n) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void restart() override;

  Recorder& recorder() override { return rec_; }
  SimulatedAds& ads() override { return ads_; }
  void set_fps(double fps) override { fps_override_ = fps; }
  std::filesystem::path data_dir() const override { return options_.data_dir; }

  // Plays until the player closes the window or the system asks the game to stop, then
  // closes the game as a player does. Returns the exit code.
  int play();

 private:
  void start();
  // One paced frame; false, without running one, once closing was asked for.
  bool frame();

  RunOptions options_;
  Window& window_;
  bool scripted_;
  Recorder rec_;
  RecordingSound sound_;
  SimulatedAds ads_{rec_};
  RecordingSocial social_{rec_};
  RecordingBrowser browser_;
  RecordingLog log_;
  std::unique_ptr<IniFileStore> ini_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Game> game_;
  std::optional<double> fps_override_;
  int64_t frames_since_trim_ = 0;
};

}  // namespace pr
