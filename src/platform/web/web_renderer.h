#pragma once
// Draws a canvas's frames into the page's <canvas> with the browser's 2D drawing.
//
// Each frame's screen calls become a flat list of drawing operations in output pixels, placed
// by the same geometry as the window's renderer (engine/draw_geometry.h), and the page's
// renderer script (page/renderer.js) carries them out in one call. An off-screen image's
// content goes into the list only when its version changed. A frame whose list is the last
// one's is not sent at all, so a game at rest costs the page nothing.
#include <memory>
#include <string>

#include "engine/canvas.h"
#include "engine/text_metrics.h"
#include "engine/world.h"

namespace pr {

class WebRenderer {
 public:
  explicit WebRenderer(TextMetrics& text);
  ~WebRenderer();
  WebRenderer(const WebRenderer&) = delete;
  WebRenderer& operator=(const WebRenderer&) = delete;

  // Draws the screen's calls of the canvas's last frame into the page's canvas of out_w x out_h
  // device pixels, the view placed as place_view says; nothing when the frame is what the page
  // shows already. Returns whether it drew.
  bool draw(const Canvas& canvas, const View& view, int out_w, int out_h);
  // The page lost its pictures (or a new game starts): the game redraws its off-screen images.
  void reset(Canvas& canvas);
  // The next frame is drawn whatever the last one was (a picture it went without has come).
  void redraw();
  // A PNG file of the canvas's last frame at width x height pixels, drawn as the page draws it.
  bool screenshot(const Canvas& canvas, const View& view, int width, int height,
                  const std::string& file, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What the page's renderer loads before the first frame, as JSON: every sprite's name and
// frame count (its files are art/NAME/FRAME.svg), every font's file and the point particle's
// opacities, row by row.
std::string web_art_manifest();

}  // namespace pr
