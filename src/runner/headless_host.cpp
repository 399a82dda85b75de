#include "runner/headless_host.h"

#include "platform/sdl/offscreen.h"
#include "platform/system/stop_signal.h"

namespace pr {

HeadlessHost::HeadlessHost(HeadlessSettings settings) : session_(std::move(settings), text_) {
  session_.start(fps_);
}

bool HeadlessHost::run_frames(int n) {
  for (int i = 0; i < n && !game().closed(); ++i) {
    // SIGTERM or SIGINT: stop here, so that the script closes the game as quit does.
    if (stop_requested()) return false;
    session_.frame();
  }
  return true;
}

bool HeadlessHost::screenshot(const std::string& file, std::string& error) {
  const GameSettings& s = session_.settings();
  return render_screenshot(platform().canvas, game().world().view, s.display_width,
                           s.display_height, text_, file, error);
}

void HeadlessHost::set_fps(double fps) {
  fps_ = fps;
  platform().fps = fps;
}

}  // namespace pr
