#include "runner/web_host.h"

#include "platform/web/web_renderer.h"
#include "platform/web/web_services.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_store.h"

namespace pr {

namespace {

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
                             : [](std::string_view url) { open_web_address(url); },
          !settings_.scripted,
          settings_.scripted
              ? std::function<void(const RecordingSocial::Fields&)>()
              // A feed post opens the network's web share dialog for its link and text.
              : [](const RecordingSocial::Fields& f) {
                  auto field = [&](const char* k) {
                    auto it = f.find(k);
                    return it == f.end() ? std::string() : it->second;
                  };
                  open_web_address(feed_share_address(field("link"), field("description")));
                }) {
  std::string prefix = settings_.storage_prefix;
  session_.use_store([prefix](Log& log) { return make_web_store(prefix, log); });
  if (!settings_.scripted) session_.use_ad_networks(&house_ads_, &house_ads_);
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

void WebHost::play_frame(double measured_fps, int out_width, int out_height) {
  if (game().closed()) return;
  session_.platform().fps = measured_fps;
  session_.frame();
  Canvas& canvas = session_.platform().canvas;
  house_ads_.frame(canvas, game().world().view);
  renderer_.draw(canvas, game().world().view, out_width, out_height);
}

void WebHost::close() {
  if (!game().closed()) game().close();
}

}  // namespace pr
