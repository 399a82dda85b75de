#pragma once
// The set-up both hosts share: the game and the services every host gives it alike.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/game.h"
#include "platform/headless/headless.h"
#include "platform/system/ini_file.h"

namespace pr {

// What a game is started with; restarts reuse it.
struct GameSettings {
  std::filesystem::path data_dir;
  std::string lang = "en";
  int display_width = 1080, display_height = 1920;
  std::optional<uint64_t> seed;  // none: seeded from the clock at every start
  std::filesystem::path settings_file;  // empty: the settings file of the game's data
};

// One game on a data directory (the caller holds its lock) with the recording sound, the
// simulated ad networks, the recorded social client and browser, the recorded log and the
// save store, started and restarted alike by either host.
class Session {
 public:
  // text measures for the game. device_sound, when given, plays what the recording sound
  // records; open_url, when given, opens what the browser records; echo_log copies log lines
  // to stderr; open_feed, when given, opens the feed posts the social client records.
  Session(GameSettings settings, TextMetrics& text, Sound* device_sound = nullptr,
          std::function<void(std::string_view)> open_url = nullptr, bool echo_log = false,
          std::function<void(const RecordingSocial::Fields&)> open_feed = nullptr);

  // Makes the save store of each start; without one, the files of the data directory.
  using StoreMaker = std::function<std::unique_ptr<IniStore>(Log& log)>;
  void use_store(StoreMaker make) { make_store_ = std::move(make); }
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the game with this measured frame rate: frame 0 has run when this returns.
  void start(double fps);
  // Closes the game as a player does and starts it afresh, as when the player reopens it:
  // fresh records, nothing of the old run in flight.
  void restart(double fps);
  // Runs one frame: the ad replies due by then, then the game's frame with its drawing.
  void frame();

  // The ad networks the game talks to instead of the simulated ones (the window's house
  // advertisement); set before the start.
  void use_ad_networks(VideoAds* video, InterstitialAds* interstitial) {
    video_ads_ = video;
    interstitial_ads_ = interstitial;
  }

  Game& game() { return *game_; }
  Platform& platform() { return *platform_; }
  Recorder& recorder() { return rec_; }
  SimulatedAds& ads() { return ads_; }
  Log& log() { return log_; }
  const GameSettings& settings() const { return settings_; }
  // The failed saves of every start of this session, to the data directory's files.
  const WriteFailures& save_failures() const { return save_failures_; }

 private:
  GameSettings settings_;
  TextMetrics& text_;
  Recorder rec_;
  RecordingSound sound_;
  SimulatedAds ads_{rec_};
  RecordingSocial social_;
  RecordingBrowser browser_;
  RecordingLog log_;
  StoreMaker make_store_;
  std::unique_ptr<IniStore> ini_;
  WriteFailures save_failures_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Game> game_;
  VideoAds* video_ads_ = nullptr;
  InterstitialAds* interstitial_ads_ = nullptr;
};

}  // namespace pr
