/*
 * Adds notices to a frame already drawn, each a translucent band across the view with centred
 * text, placed relative to the view's top or bottom edge.
 */
#include "platform/headless/save_notice.h"

#include "engine/assets.h"
#include "engine/color.h"

namespace pr {

void draw_save_notice(Canvas& canvas, const View& view) {
  const double cx = view.left + view.width / 2, top = view.top;
  canvas.rect(view.left, top + 40, view.left + view.width, top + 200, make_color(120, 20, 20), 0.9);
  canvas.text(fnt("font5"), "The game cannot be saved: progress is not kept", cx, top + 120,
              HAlign::center, VAlign::middle, make_color(255, 255, 255));
}

void draw_screenshot_notice(Canvas& canvas, const View& view, const std::string& text) {
  const double cx = view.left + view.width / 2, bottom = view.top + view.height;
  canvas.rect(view.left, bottom - 260, view.left + view.width, bottom - 140, make_color(20, 20, 20),
              0.85);
  // A folder and a file name on lines of their own, each short enough for the view.
  const auto split = text.find('\n');
  const bool two = split != std::string::npos;
  // Without a line break split is npos, so substr takes the whole text, centred in the band at 200
  // above the bottom. Two lines sit 25 to either side of that, at 225 and 175.
  canvas.text(fnt("font5"), text.substr(0, split), cx, bottom - (two ? 225 : 200), HAlign::center,
              VAlign::middle, make_color(254, 209, 20));
  if (two)
    canvas.text(fnt("font5"), text.substr(split + 1), cx, bottom - 175, HAlign::center,
                VAlign::middle, make_color(254, 209, 20));
}

}  // namespace pr
