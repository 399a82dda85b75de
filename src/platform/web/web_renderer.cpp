#include "platform/web/web_renderer.h"

#include <emscripten.h>

namespace pr {

namespace {
EM_JS(void, js_fill_frame, (int w, int h), {
  const c = document.getElementById("game");
  if (c.width != w || c.height != h) { c.width = w; c.height = h; }
  const g = c.getContext("2d");
  g.fillStyle = "#302010";
  g.fillRect(0, 0, w, h);
});
}  // namespace

bool WebRenderer::draw(const Canvas&, const View&, int out_w, int out_h) {
  js_fill_frame(out_w, out_h);
  return true;
}

void WebRenderer::reset(Canvas& canvas) { canvas.lose_surfaces(); }

bool WebRenderer::screenshot(const Canvas&, const View&, int, int, const std::string&,
                             std::string& error) {
  error = "screenshots are not drawn in the page yet";
  return false;
}

}  // namespace pr
