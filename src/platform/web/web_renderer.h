#pragma once
// Draws a canvas's frames into the page's <canvas> with the browser's 2D drawing.
#include <string>

#include "engine/canvas.h"
#include "engine/text_metrics.h"
#include "engine/world.h"

namespace pr {

class WebRenderer {
 public:
  explicit WebRenderer(TextMetrics& text) : text_(text) {}
  // Draws the screen's calls of the canvas's last frame into the page's canvas of out_w x out_h
  // device pixels, the view placed as place_view says; nothing when the frame is what the page
  // shows already. Returns whether it drew.
  bool draw(const Canvas& canvas, const View& view, int out_w, int out_h);
  // The page lost its pictures (or a new game starts): the game redraws its off-screen images.
  void reset(Canvas& canvas);
  // A PNG file of the canvas's last frame at width x height pixels, drawn as the page draws it.
  bool screenshot(const Canvas& canvas, const View& view, int width, int height,
                  const std::string& file, std::string& error);

 private:
  TextMetrics& text_;
};

}  // namespace pr
