#include "runner/window_host.h"

#include <chrono>

#include "core/controller.h"

namespace pr {

namespace {

// Without a script nobody reads the records; they are emptied this often (in frames) so that
// a long session does not grow them without end.
constexpr int64_t kRecordTrimFrames = 1800;

}  // namespace

WindowHost::WindowHost(const RunOptions& options, Window& window, bool scripted)
    : options_(options),
      window_(window),
      scripted_(scripted),
      sound_(rec_, window.audio()),
      browser_(rec_,
               [this](std::string_view url) {
                 std::string error;
                 if (!window_.open_url(url, error)) log_.line(error);
               }),
      log_(rec_, true) {
  if (!window.audio()) log_.line("no audio device: playing silent");
  std::vector<std::string> missing = window.missing_sprite_files();
  if (!missing.empty()) {
    std::string line = "missing sprite files (drawn as placeholders):";
    for (const auto& f : missing) line += " " + f;
    log_.line(line);
  }
  start();
}

void WindowHost::start() {
  ini_ = std::make_unique<IniFileStore>(options_.data_dir, &log_);
  platform_ = std::make_unique<Platform>();
  Platform& p = *platform_;
  p.text = &window_.text();
  p.sound = &sound_;
  p.ini = ini_.get();
  p.video_ads = &ads_;
  p.interstitial_ads = &ads_;
  p.social = &social_;
  p.browser = &browser_;
  p.log = &log_;
  p.display_width = window_.display().width;
  p.display_height = window_.display().height;
  p.device_language = options_.lang;
  p.fps = fps_override_ ? *fps_override_ : window_.measured_fps();
  uint64_t seed = options_.seed
                      ? *options_.seed
                      : static_cast<uint64_t>(
                            std::chrono::system_clock::now().time_since_epoch().count());
  game_ = std::make_unique<Game>(p, seed);
  rec_.frame_source = &game_->world().frame;
  game_->start();
}

bool WindowHost::run_frames(int n) {
  for (int i = 0; i < n; ++i)
    if (!frame()) return false;
  return true;
}

bool WindowHost::screenshot(const std::string& file, std::string& error) {
  return window_.screenshot(platform_->canvas, game_->world().view, file, error);
}

void WindowHost::restart() {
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
  window_.restarted(platform_->canvas);
}

int WindowHost::play() {
  while (frame()) {
  }
  game_->close();
  return 0;
}

bool WindowHost::frame() {
  World& w = game_->world();
  WindowEvents events;
  if (!window_.begin_frame(w.input, platform_->canvas, w.view, events)) return false;
  for (int i = 0; i < events.sound_toggles; ++i)
    if (Controller* c = w.first<Controller>()) c->toggle_sound();
  ads_.tick(w.frame + 1, platform_->replies);
  platform_->fps = fps_override_ ? *fps_override_ : window_.measured_fps();
  game_->frame(true);
  window_.end_frame(platform_->canvas, w.view);
  if (!scripted_ && ++frames_since_trim_ >= kRecordTrimFrames) {
    rec_.clear();
    frames_since_trim_ = 0;
  }
  return true;
}

}  // namespace pr
