#pragma once
// The game in a browser page: played by the player (paced by the page's animation frames, with
// the page's sound, storage and links), or driving a scenario script as the headless host does,
// with its own storage so that a script never touches the player's save.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/window_loop.h"
#include "platform/headless/house_ads.h"
#include "runner/host.h"
#include "runner/session.h"

namespace pr {

class WebRenderer;
class WebSound;

// What a page game is started with.
struct WebSettings {
  bool scripted = false;  // a scenario script drives it: headless services, frames unpaced
  std::string lang = "en";
  int display_width = 1080, display_height = 1920;  // the game's display, device pixels
  std::optional<uint64_t> seed;
  std::string storage_prefix = "pebblerage/";  // the browser storage keys of its files
};

class WebHost final : public ScriptHost {
 public:
  WebHost(WebSettings settings, TextMetrics& text, WebRenderer& renderer, WebSound* sound);
  ~WebHost() override;

  Game& game() override { return session_.game(); }
  // Runs n frames at once (a script in the page runs as headless does).
  bool run_frames(int n) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void restart() override;
  Recorder& recorder() override { return session_.recorder(); }
  SimulatedAds& ads() override { return session_.ads(); }
  void set_fps(double fps) override;
  // The storage keys of its files take the place of a data directory.
  std::filesystem::path data_dir() const override { return settings_.storage_prefix; }
  std::optional<StoredSave> stored_save() override;

  // One played frame with the measured rate; draws it into the page unless nothing changed.
  void play_frame(double measured_fps, int out_width, int out_height);
  // The player pressed M: the next frame toggles the sound, as the window's key does.
  void toggle_sound() { ++sound_toggles_; }
  // The page was hidden: one frame in which the game sees itself paused (its pause save),
  // then the quick and full saves, since a phone may never tell the page it is going away.
  void pause(int out_width, int out_height);
  // The page is going away: the closing saves, as closing the window writes them.
  void close();
  HouseAds& house_ads() { return house_ads_; }
  Session& session() { return session_; }

 private:
  WebSettings settings_;
  WebRenderer& renderer_;
  Session session_;
  HouseAds house_ads_{session_.ads(), session_.recorder()};
  double fps_ = 30;
  int sound_toggles_ = 0;
  int64_t frames_since_trim_ = 0;
};

}  // namespace pr
