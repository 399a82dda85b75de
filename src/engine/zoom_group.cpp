#include "engine/zoom_group.h"

namespace pr {

namespace {

bool zoomed_sprite(const DrawCmd& c) {
  return c.target < 0 && c.op == DrawOp::sprite && c.angle == 0 && c.xscale == c.yscale &&
         c.xscale > 0 && c.xscale != 1 && c.alpha > 0;
}

bool same_place(const DrawCmd& a, const DrawCmd& b) {
  return a.x == b.x && a.y == b.y && a.xscale == b.xscale && a.yscale == b.yscale;
}

}  // namespace

ZoomGroup find_zoom_group(const std::vector<DrawCmd>& cmds) {
  for (size_t i = 0; i + 1 < cmds.size(); ++i) {
    const DrawCmd& first = cmds[i];
    if (!zoomed_sprite(first) || first.alpha < 1) continue;
    size_t end = i + 1;
    while (end < cmds.size() && end - i < kZoomLayers && zoomed_sprite(cmds[end]) &&
           same_place(first, cmds[end]))
      ++end;
    if (end - i >= 2) return ZoomGroup{i, end};
  }
  return {};
}

}  // namespace pr
