#pragma once
// The layers of a frame that zoom together: consecutive pictures on the screen scaled alike
// about one point (while the combo zooms the scene: the background, the ore's two lights, then
// the ore, which a tap shrinks on its own, and the stone cover at the background's place). A
// renderer may compose them once and draw the composition scaled, instead of drawing each
// layer whole in every frame of the zoom.
#include <cstddef>
#include <vector>

#include "engine/canvas.h"

namespace pr {

// The layers composed: the first, drawn at full alpha, and up to kZoomMixed over it whose
// alphas may change from frame to frame (the lights); then, optionally, one picture drawn on its
// own over the composition (the ore) and up to kZoomOver layers at the group's place again, in
// the composition at the alphas they have (the stone cover).
constexpr size_t kZoomMixed = 2;
constexpr size_t kZoomOver = 1;

// Where the group is among the frame's calls.
struct ZoomGroup {
  size_t begin = 0, end = 0;  // the calls it spans, [begin, end); empty when there is none
  size_t lights = 0;          // the calls after the first that are mixed at their alphas
  bool apart = false;         // the call after the lights is drawn on its own, over the rest
  bool empty() const { return end <= begin; }
  // Where the call drawn on its own is, when there is one.
  size_t apart_at() const { return begin + 1 + lights; }
  // The calls of the composition, in drawing order.
  std::vector<size_t> composed() const;
};

// The first run of a screen sprite at full alpha and one to kZoomMixed more with the same
// anchor, one scale on both axes other than 1 and no turn; with the layers over them (after one
// other screen sprite) when those are at that place too.
ZoomGroup find_zoom_group(const std::vector<DrawCmd>& cmds);

}  // namespace pr
