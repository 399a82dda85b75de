#pragma once
// Where two frames differ, as a few rectangles: the boxes of what changed, joined into clusters
// and those into at most a given number. Both renderers redraw only such rectangles, so a
// spray of small changes (ore chips falling beside two gnomes) costs the pixels around each
// cluster, not one box around all of them.
#include <vector>

#include "engine/draw_geometry.h"

namespace pr {

// Past this many boxes, each is first widened to whole cells of this many pixels, and the
// marked cells are joined in rows and columns: a hundred particles then cost a few dozen
// rectangles to merge, not a hundred.
constexpr int kDamageCell = 32;
constexpr size_t kDamageBoxesBeforeCells = 48;
// Past this many separate rectangles of cells, they are one box around them all.
constexpr size_t kMostDamageCells = 160;

// Rectangles that hold every box, none overlapping another, at most max_rects of them (at least
// one); empty boxes are dropped. Overlapping boxes become their bounding box; then, while there
// are too many, the pair whose bounding box adds the fewest pixels becomes one.
std::vector<IRect> merge_boxes(std::vector<IRect> boxes, int max_rects);

// The rectangles, in cells, that cover the marked cells of a grid of cols by rows (marked row
// by row): each row's runs of marked cells, a run joined with the same run of the row above.
std::vector<IRect> join_cells(const std::vector<char>& marked, int cols, int rows);

inline long long box_area(const IRect& r) { return static_cast<long long>(r.w) * r.h; }

}  // namespace pr
