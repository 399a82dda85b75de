#pragma once
// The layers of a frame that zoom together: consecutive pictures on the screen scaled alike
// about one point (the background and the ore's two lights while the combo zooms the scene).
// A renderer may compose them once and draw the composition scaled, instead of drawing each
// layer whole in every frame of the zoom.
#include <cstddef>
#include <vector>

#include "engine/canvas.h"

namespace pr {

// At most this many layers are composed: the first, drawn at full alpha, and two over it
// whose alphas may change from frame to frame.
constexpr size_t kZoomLayers = 3;

// Where the group is among the frame's calls: [begin, end); empty when there is none.
struct ZoomGroup {
  size_t begin = 0, end = 0;
  bool empty() const { return end <= begin; }
};

// The first run of two or three screen sprites with the same anchor, one scale on both axes
// other than 1, no turn, the first at full alpha.
ZoomGroup find_zoom_group(const std::vector<DrawCmd>& cmds);

}  // namespace pr
