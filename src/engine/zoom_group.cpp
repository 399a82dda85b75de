/*
 * Scans a frame's draw calls for the first opaque, evenly scaled, unturned screen sprite that has
 * at least one more at the same place right after it, and returns the run as an index range. The
 * range refers to the list that was scanned, so it fits no other frame's calls.
 */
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

std::vector<size_t> ZoomGroup::composed() const {
  std::vector<size_t> out;
  for (size_t i = begin; i < end; ++i)
    if (!apart || i != apart_at()) out.push_back(i);
  return out;
}

ZoomGroup find_zoom_group(const std::vector<DrawCmd>& cmds) {
  for (size_t i = 0; i + 1 < cmds.size(); ++i) {
    const DrawCmd& first = cmds[i];
    if (!zoomed_sprite(first) || first.alpha < 1) continue;
    size_t end = i + 1;
    while (end < cmds.size() && end - i <= kZoomMixed && zoomed_sprite(cmds[end]) &&
           same_place(first, cmds[end]))
      ++end;
    if (end - i < 2) continue;
    // With i = 0 and two lights, end is 3. If call 3 is a screen sprite and call 4 is back at the
    // place, the group becomes [0, 5) and composed() gives 0, 1, 2, 4.
    ZoomGroup g{i, end, end - i - 1, false};
    // The layers over the one after the lights, back at the group's place.
    const size_t over = end + 1;
    size_t over_end = over;
    if (end < cmds.size() && cmds[end].target < 0 && cmds[end].op == DrawOp::sprite)
      while (over_end < cmds.size() && over_end - over < kZoomOver &&
             zoomed_sprite(cmds[over_end]) && same_place(first, cmds[over_end]))
        ++over_end;
    if (over_end > over) {
      g.apart = true;
      g.end = over_end;
    }
    return g;
  }
  return {};
}

}  // namespace pr
