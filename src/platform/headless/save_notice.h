#pragma once
#include <string>
// The window's own notice that the saves are failing, drawn over the game's frame.
#include "engine/canvas.h"
#include "engine/world.h"

namespace pr {

// Adds the notice to the frame's drawing, at the top of the view, over everything drawn so far.
void draw_save_notice(Canvas& canvas, const View& view);

// The line that tells the player where F12's screenshot went (or why there is none), over
// the bottom of the view, clear of the save notice at its top.
void draw_screenshot_notice(Canvas& canvas, const View& view, const std::string& text);

}  // namespace pr
