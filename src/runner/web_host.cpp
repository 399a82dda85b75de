#include "runner/web_host.h"

#include "core/controller.h"
#include "platform/system/settings_file.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_services.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_store.h"
#include "social/posts.h"

namespace pr {

namespace {

// Without a script nobody reads the records; they are emptied this often (in frames) so that
// a long session does not grow them without end (as in a window).
constexpr int64_t kRecordTrimFrames = 1800;

GameSettings game_settings(const WebSettings& w) {
  GameSettings s;
  s.data_dir = "/data";
  s.lang = w.lang;
  s.display_width = w.display_width;
  s.display_height = w.display_height;
  s.seed = w.seed;
  return s;
}

}  // namespace

WebHost::WebHost(WebSettings settings, TextMetrics& text, WebRenderer& renderer, WebSound* sound)
    : settings_(std::move(settings)),
      renderer_(renderer),
      session_(
          game_settings(settings_), text, settings_.scripted ? nullptr : sound,
          settings_.scripted ? std::function<void(std::string_view)>()
                             // A prepared tweet goes through the phone's share sheet, where
                             // the browser has one.
                             : [](std::string_view url) {
                                 if (auto post = tweet_post(url); post && share_post(post->text, post->link))
                                   return;
                                 open_web_address(url);
                               },
          !settings_.scripted,
          settings_.scripted
              ? std::function<void(const RecordingSocial::Fields&)>()
              // A feed post goes through the phone's share sheet where there is one, else
              // opens the network's web share dialog for its link and text.
              : [](const RecordingSocial::Fields& f) {
                  auto field = [&](const char* k) {
                    auto it = f.find(k);
                    return it == f.end() ? std::string() : it->second;
                  };
                  if (share_post(field("description"), field("link"))) return;
                  open_web_address(feed_share_address(field("link"), field("description")));
                }) {
  std::string prefix = settings_.storage_prefix;
  session_.use_store([prefix](Log& log) { return make_web_store(prefix, log); });
  if (!settings_.scripted) {
    // The stand-in ad networks answer as the settings file's [house_ads] says, as in a window.
    SettingsFile file;
    std::string error;
    if (read_settings_file(default_settings_file(), file, error))
      apply_house_ad_settings(file, session_.ads().settings, session_.log());
    session_.use_ad_networks(&house_ads_, &house_ads_);
  }
  session_.start(fps_);
}

WebHost::~WebHost() = default;

bool WebHost::run_frames(int n) {
  for (int i = 0; i < n && !game().closed(); ++i) session_.frame();
  return true;
}

bool WebHost::screenshot(const std::string& file, std::string& error) {
  return renderer_.screenshot(session_.platform().canvas, game().world().view,
                              settings_.display_width, settings_.display_height, file, error);
}

void WebHost::restart() {
  house_ads_.reset();
  session_.restart(fps_);
  renderer_.reset(session_.platform().canvas);
}

void WebHost::set_fps(double fps) {
  fps_ = fps;
  session_.platform().fps = fps;
}

std::optional<ScriptHost::StoredSave> WebHost::stored_save() {
  FileBytesStore::Read r = make_web_bytes(settings_.storage_prefix)->read("Save.sav");
  return StoredSave{.present = r.present, .bytes = std::move(r.bytes)};
}

void WebHost::play_frame(double measured_fps, int out_width, int out_height) {
  if (game().closed()) return;
  World& w = game().world();
  for (; sound_toggles_ > 0; --sound_toggles_)
    if (Controller* c = w.first<Controller>()) c->toggle_sound();
  session_.platform().fps = measured_fps;
  session_.frame();
  Canvas& canvas = session_.platform().canvas;
  house_ads_.frame(canvas, w.view);
  renderer_.draw(canvas, w.view, out_width, out_height);
  if (++frames_since_trim_ >= kRecordTrimFrames) {
    session_.recorder().clear();
    frames_since_trim_ = 0;
  }
}

void WebHost::pause(int out_width, int out_height) {
  if (game().closed()) return;
  game().world().input.paused = true;
  play_frame(session_.platform().fps, out_width, out_height);
  if (Controller* c = game().world().first<Controller>()) c->save_all();
}

void WebHost::close() {
  if (!game().closed()) game().close();
}

}  // namespace pr
