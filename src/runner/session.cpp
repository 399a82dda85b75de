/*
 * Wires the recording services into a Platform, runs a Game on it and tears both down for a
 * restart. The services last as long as the session and share one recorder; each start makes the
 * store, platform and game anew. Call start before frame or restart, since both dereference the
 * game.
 */
#include "runner/session.h"

#include <chrono>

#include "platform/system/settings_file.h"

namespace pr {

Session::Session(GameSettings settings, TextMetrics& text, Sound* device_sound,
                 std::function<void(std::string_view)> open_url, bool echo_log,
                 std::function<void(const RecordingSocial::Fields&)> open_feed)
    : settings_(std::move(settings)),
      text_(text),
      sound_(rec_, device_sound),
      social_(rec_, std::move(open_feed)),
      browser_(rec_, std::move(open_url)),
      log_(rec_, echo_log) {}

Session::~Session() = default;

void Session::start(double fps) {
  if (make_store_) {
    ini_ = make_store_(log_);
  } else {
    auto files = std::make_unique<IniFileStore>(settings_.data_dir, &log_);
    files->report_writes_to(&save_failures_);
    ini_ = std::move(files);
  }
  platform_ = std::make_unique<Platform>();
  Platform& p = *platform_;
  p.text = &text_;
  p.sound = &sound_;
  p.ini = ini_.get();
  p.video_ads = video_ads_ ? video_ads_ : &ads_;
  p.interstitial_ads = interstitial_ads_ ? interstitial_ads_ : &ads_;
  p.social = &social_;
  p.browser = &browser_;
  p.log = &log_;
  p.display_width = settings_.display_width;
  p.display_height = settings_.display_height;
  p.device_language = settings_.lang;
  p.fps = fps;
  p.settings = load_settings(settings_.settings_file, log_).build;
  // The optional is tested, not its value, so a seed of 0 counts as given.
  uint64_t seed = settings_.seed
                      ? *settings_.seed
                      : static_cast<uint64_t>(
                            std::chrono::system_clock::now().time_since_epoch().count());
  game_ = std::make_unique<Game>(p, seed);
  rec_.frame_source = &game_->world().frame;
  game_->start();
}

void Session::restart(double fps) {
  game_->close();
  // This points into the world that goes with the game, so it is cleared first; the platform then
  // goes before the store it points to.
  rec_.frame_source = nullptr;
  game_.reset();
  platform_.reset();
  ini_.reset();
  rec_.clear();
  sound_.reset();
  ads_.reset();
  start(fps);
}

void Session::frame() {
  // With the counter at 0, replies are ticked for frame 1, before the game runs it.
  ads_.tick(game_->world().frame + 1, platform_->replies);
  game_->frame(true);
}

}  // namespace pr
