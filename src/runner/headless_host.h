#pragma once
// The game without a window: frames run at once, every service is recorded or simulated.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/game.h"
#include "platform/headless/headless.h"
#include "platform/system/ini_file.h"
#include "engine/text_metrics.h"
#include "runner/script.h"

namespace pr {

// What a headless game is started with; restarts reuse it.
struct HeadlessSettings {
  std::filesystem::path data_dir;
  std::string lang = "en";
  int display_width = 1080, display_height = 1920;
  std::optional<uint64_t> seed;  // none: seeded from the clock at every start
  std::filesystem::path settings_file;  // empty: the settings file of the game's data
};

// Runs the game headless on one data directory; the caller holds its lock.
class HeadlessHost : public ScriptHost {
 public:
  // Starts the game: frame 0 has run when this returns.
  explicit HeadlessHost(HeadlessSettings settings);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  Game& game() override { return *game_; }
  bool run_frames(int n) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void restart() override;

  Recorder& recorder() override { return rec_; }
  SimulatedAds& ads() override { return ads_; }
  void set_fps(double fps) override;
  std::filesystem::path data_dir() const override { return settings_.data_dir; }

  Platform& platform() { return *platform_; }

 private:
  void start();

  HeadlessSettings settings_;
  double fps_ = 30;
  TextMetrics text_;
  Recorder rec_;
  RecordingSound sound_{rec_};
  SimulatedAds ads_{rec_};
  RecordingSocial social_{rec_};
  RecordingBrowser browser_{rec_};
  RecordingLog log_{rec_};
  std::unique_ptr<IniFileStore> ini_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Game> game_;
};

}  // namespace pr
