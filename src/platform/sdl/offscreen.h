#pragma once
// A frame's picture made without the player's window: drawn in a hidden window as the window
// draws it (to compare the two), or with SDL's software renderer into a PNG (screenshots, the
// runner's pictures).
#include <string>

#include "platform/sdl/renderer.h"

namespace pr {

// Draws the screen's draw calls of the last frame as a window does, with the renderer SDL picks
// for a hidden window (OpenGL where there is one), and reads the pixels back into out. Without
// a display SDL's offscreen driver is used. False with a reason when there is no such renderer.
bool render_in_hidden_window(const Canvas& canvas, const View& view, int width, int height,
                             TextMetrics& text, Image& out, std::string& error,
                             const std::string& asset_dir = default_asset_dir());

// Renders the screen's draw calls of the last frame (and the off-screen images
// they use) to a PNG of width x height pixels with SDL's software renderer,
// without a display or a window. False with a reason on failure. Pictures come
// from asset_dir; rasters are cached in cache_dir when it is not empty and kept
// in memory between calls.
bool render_screenshot(const Canvas& canvas, const View& view, int width, int height,
                       TextMetrics& text, const std::string& png_file, std::string& error,
                       const std::string& asset_dir = default_asset_dir(),
                       const std::string& cache_dir = "");

}  // namespace pr
