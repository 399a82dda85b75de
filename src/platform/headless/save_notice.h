#pragma once
// The window's own notice that the saves are failing, drawn over the game's frame.
#include "engine/canvas.h"
#include "engine/world.h"

namespace pr {

// Adds the notice to the frame's drawing, at the top of the view, over everything drawn so far.
void draw_save_notice(Canvas& canvas, const View& view);

}  // namespace pr
