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

}  // namespace pr
