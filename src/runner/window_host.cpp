#include "runner/window_host.h"

#include "core/controller.h"

namespace pr {

namespace {

// Without a script nobody reads the records; they are emptied this often (in frames) so that
// a long session does not grow them without end.
constexpr int64_t kRecordTrimFrames = 1800;

// The game's settings in a window: its display is the window's (see Window::display).
GameSettings window_settings(const RunOptions& options, const Window& window) {
  GameSettings s;
  s.data_dir = options.data_dir;
  s.lang = options.lang;
  s.display_width = window.display().width;
  s.display_height = window.display().height;
  s.seed = options.seed;
  s.settings_file = options.settings.value_or("");
  return s;
}

}  // namespace

WindowHost::WindowHost(const RunOptions& options, Window& window, bool scripted)
    : window_(window),
      scripted_(scripted),
      session_(
          window_settings(options, window), window.text(), window.audio(),
          [this](std::string_view url) { launcher_.open(url); }, true,
          // A feed post opens the network's web share dialog for its link and text.
          [this](const RecordingSocial::Fields& f) {
            auto field = [&](const char* k) {
              auto it = f.find(k);
              return it == f.end() ? std::string() : it->second;
            };
            launcher_.open(feed_share_address(field("link"), field("description")));
          }),
      launcher_(&session_.log()) {
  if (!window.audio()) session_.log().line("no audio device: playing silent");
  std::vector<std::string> missing = window.missing_sprite_files();
  if (!missing.empty()) {
    std::string line = "missing sprite files (drawn as placeholders):";
    for (const auto& f : missing) line += " " + f;
    session_.log().line(line);
  }
  // The stand-in ad networks answer as the settings file's [house_ads] says, until a script's
  // "ads" commands change that. (The session reports a file it cannot read.)
  SettingsFile file;
  std::string error;
  if (read_settings_file(options.settings.value_or(default_settings_file()), file, error))
    apply_house_ad_settings(file, session_.ads().settings, session_.log());
  session_.use_ad_networks(&house_ads_, &house_ads_);
  window_.take_event = [this](const SDL_Event& e) { return house_ads_.takes_input() && is_player_input(e); };
  session_.start(fps());
}

bool WindowHost::run_frames(int n) {
  for (int i = 0; i < n; ++i)
    if (!frame()) return false;
  return true;
}

bool WindowHost::screenshot(const std::string& file, std::string& error) {
  return window_.screenshot(session_.platform().canvas, game().world().view, file, error);
}

void WindowHost::restart() {
  house_ads_.reset();
  keys_.reset();
  session_.restart(fps());
  window_.restarted(session_.platform().canvas);
}

int WindowHost::play() {
  while (frame()) {
  }
  game().close();
  return 0;
}

bool WindowHost::frame() {
  launcher_.poll();
  World& w = game().world();
  Canvas& canvas = session_.platform().canvas;
  WindowEvents events;
  if (!window_.begin_frame(w.input, canvas, w.view, events)) return false;
  keys_.add(events);
  keys_.apply(w);
  for (int i = 0; i < events.sound_toggles; ++i)
    if (Controller* c = w.first<Controller>()) c->toggle_sound();
  session_.platform().fps = fps();
  session_.frame();
  house_ads_.frame(canvas, w.view);
  // Over the game and any advertisement: the player must learn that progress is not kept.
  if (session_.save_failures().failing) draw_save_notice(canvas, w.view);
  if (const std::string* notice = window_.screenshot_notice())
    draw_screenshot_notice(canvas, w.view, *notice);
  window_.end_frame(canvas, w.view);
  if (!scripted_ && ++frames_since_trim_ >= kRecordTrimFrames) {
    session_.recorder().clear();
    frames_since_trim_ = 0;
  }
  return true;
}

}  // namespace pr
