#include "runner/headless_host.h"

#include <chrono>

#include "platform/sdl/renderer.h"
#include "platform/system/stop_signal.h"

namespace pr {

HeadlessHost::HeadlessHost(HeadlessSettings settings) : settings_(std::move(settings)) { start(); }

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::start() {
  ini_ = std::make_unique<IniFileStore>(settings_.data_dir, &log_);
  platform_ = std::make_unique<Platform>();
  Platform& p = *platform_;
  p.text = &text_;
  p.sound = &sound_;
  p.ini = ini_.get();
  p.video_ads = &ads_;
  p.interstitial_ads = &ads_;
  p.social = &social_;
  p.browser = &browser_;
  p.log = &log_;
  p.display_width = settings_.display_width;
  p.display_height = settings_.display_height;
  p.device_language = settings_.lang;
  p.fps = fps_;
  uint64_t seed = settings_.seed
                      ? *settings_.seed
                      : static_cast<uint64_t>(
                            std::chrono::system_clock::now().time_since_epoch().count());
  game_ = std::make_unique<Game>(p, seed);
  rec_.frame_source = &game_->world().frame;
  game_->start();
}

bool HeadlessHost::run_frames(int n) {
  for (int i = 0; i < n && !game_->closed(); ++i) {
    // SIGTERM or SIGINT: stop here, so that the script closes the game as quit does.
    if (stop_requested()) return false;
    World& w = game_->world();
    ads_.tick(w.frame + 1, platform_->replies);
    game_->frame(true);
  }
  return true;
}

bool HeadlessHost::screenshot(const std::string& file, std::string& error) {
  return render_screenshot(platform_->canvas, game_->world().view, settings_.display_width,
                           settings_.display_height, text_, file, error);
}

void HeadlessHost::restart() {
  game_->close();
  rec_.frame_source = nullptr;
  game_.reset();
  platform_.reset();
  ini_.reset();
  // As when the player reopens the game: fresh records, nothing of the old run in flight.
  rec_.clear();
  sound_.reset();
  ads_.reset();
  start();
}

void HeadlessHost::set_fps(double fps) {
  fps_ = fps;
  platform_->fps = fps;
}

}  // namespace pr
