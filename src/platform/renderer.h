#pragma once
// Turns a frame's recorded draw calls into pixels with SDL2's renderer.
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/text_metrics.h"
#include "platform/world.h"

namespace pr {

// Renders the screen's draw calls of the last frame (and the off-screen images
// they use) to a PNG of width x height pixels with SDL's software renderer,
// without a display or a window. False with a reason on failure.
bool render_screenshot(const Canvas& canvas, const View& view, int width, int height,
                       TextMetrics& text, const std::string& png_file, std::string& error);

}  // namespace pr
