#pragma once
// The game in a window: real sound, the system browser, the recording services the
// scripts read, and paced frames fed by the player through the window backend.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/headless/house_ads.h"
#include "platform/headless/save_notice.h"
#include "platform/sdl/window.h"
#include "platform/system/browser_launcher.h"
#include "runner/host.h"
#include "runner/key_taps.h"
#include "runner/options.h"
#include "runner/session.h"

namespace pr {

class WindowHost final : public ScriptHost {
 public:
  // Starts the game in an open window; scripted: a script reads the records, so they are
  // kept whole.
  WindowHost(const RunOptions& options, Window& window, bool scripted);

  Game& game() override { return session_.game(); }
  // Runs n paced frames; false once the player closed the window.
  bool run_frames(int n) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void restart() override;

  Recorder& recorder() override { return session_.recorder(); }
  SimulatedAds& ads() override { return session_.ads(); }
  void set_fps(double fps) override { fps_override_ = fps; }
  std::filesystem::path data_dir() const override { return session_.settings().data_dir; }

  // Plays until the player closes the window or the system asks the game to stop, then
  // closes the game as a player does. Returns the exit code.
  int play();
  const WriteFailures& save_failures() const { return session_.save_failures(); }

 private:
  // One paced frame; false, without running one, once closing was asked for.
  bool frame();
  double fps() const { return fps_override_ ? *fps_override_ : window_.measured_fps(); }

  Window& window_;
  bool scripted_;
  Session session_;
  HouseAds house_ads_{session_.ads(), session_.recorder()};
  BrowserLauncher launcher_;  // the system browser, for the addresses and posts opened
  KeyTaps keys_;  // the keys that tap the game's things and turn the wheel
  std::optional<double> fps_override_;
  int64_t frames_since_trim_ = 0;
};

}  // namespace pr
