#pragma once
// The game without a window: frames run at once, every service is recorded or simulated.
#include <filesystem>
#include <string>

#include "platform/sdl/ttf_text_metrics.h"
#include "runner/host.h"
#include "runner/session.h"

namespace pr {

// What a headless game is started with; restarts reuse it.
using HeadlessSettings = GameSettings;

// Runs the game headless on one data directory; the caller holds its lock.
class HeadlessHost final : public ScriptHost {
 public:
  // Starts the game: frame 0 has run when this returns.
  explicit HeadlessHost(HeadlessSettings settings);

  Game& game() override { return session_.game(); }
  bool run_frames(int n) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void restart() override { session_.restart(fps_); }

  Recorder& recorder() override { return session_.recorder(); }
  SimulatedAds& ads() override { return session_.ads(); }
  void set_fps(double fps) override;
  std::filesystem::path data_dir() const override { return session_.settings().data_dir; }

  Platform& platform() { return session_.platform(); }
  const WriteFailures& save_failures() const { return session_.save_failures(); }

 private:
  double fps_ = 30;
  TtfTextMetrics text_;
  Session session_;
};

}  // namespace pr
