#include "engine/damage_rects.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace pr {

namespace {

IRect unite(const IRect& a, const IRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return IRect{x0, y0, x1 - x0, y1 - y0};
}

// Whether two rectangles share a pixel.
bool overlapping(const IRect& a, const IRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The cells the boxes touch, as rectangles.
std::vector<IRect> to_cells(const std::vector<IRect>& boxes) {
  auto floor_div = [](int v) { return v >= 0 ? v / kDamageCell : -((-v + kDamageCell - 1) / kDamageCell); };
  int cx0 = std::numeric_limits<int>::max(), cy0 = cx0, cx1 = std::numeric_limits<int>::min(),
      cy1 = cx1;
  for (const IRect& b : boxes) {
    cx0 = std::min(cx0, floor_div(b.x));
    cy0 = std::min(cy0, floor_div(b.y));
    cx1 = std::max(cx1, floor_div(b.x + b.w - 1));
    cy1 = std::max(cy1, floor_div(b.y + b.h - 1));
  }
  const int cols = cx1 - cx0 + 1, rows = cy1 - cy0 + 1;
  std::vector<char> marked(static_cast<size_t>(cols) * rows, 0);
  for (const IRect& b : boxes)
    for (int y = floor_div(b.y); y <= floor_div(b.y + b.h - 1); ++y)
      for (int x = floor_div(b.x); x <= floor_div(b.x + b.w - 1); ++x)
        marked[static_cast<size_t>(y - cy0) * cols + (x - cx0)] = 1;
  std::vector<IRect> out = join_cells(marked, cols, rows);
  for (IRect& r : out)
    r = IRect{(cx0 + r.x) * kDamageCell, (cy0 + r.y) * kDamageCell, r.w * kDamageCell,
              r.h * kDamageCell};
  return out;
}

// Joins every group of overlapping rectangles into its bounding box, until none overlap: each
// pass is a union-find over the pairs, and a joined box may then overlap another. Rectangles
// that only touch stay apart: two gnomes side by side are their own outlines, not one box.
void join_overlapping(std::vector<IRect>& boxes) {
  for (bool merged = true; merged && boxes.size() > 1;) {
    merged = false;
    std::vector<size_t> parent(boxes.size());
    std::iota(parent.begin(), parent.end(), size_t{0});
    auto root = [&](size_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (overlapping(boxes[i], boxes[j]) && root(i) != root(j)) {
          parent[root(j)] = root(i);
          merged = true;
        }
    if (!merged) break;
    std::vector<IRect> joined;
    std::vector<size_t> slot(boxes.size(), SIZE_MAX);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const size_t r = root(i);
      if (slot[r] == SIZE_MAX) {
        slot[r] = joined.size();
        joined.push_back(boxes[i]);
      } else {
        joined[slot[r]] = unite(joined[slot[r]], boxes[i]);
      }
    }
    boxes.swap(joined);
  }
}

}  // namespace

std::vector<IRect> join_cells(const std::vector<char>& marked, int cols, int rows) {
  std::vector<IRect> out;
  std::vector<size_t> open, next;  // the last row's runs, still growing downwards
  for (int y = 0; y < rows; ++y) {
    next.clear();
    for (int x = 0; x < cols;) {
      if (!marked[static_cast<size_t>(y) * cols + x]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < cols && marked[static_cast<size_t>(y) * cols + end]) ++end;
      auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return out[i].x == x && out[i].w == end - x;
      });
      if (above != open.end()) {
        ++out[*above].h;
        next.push_back(*above);
      } else {
        next.push_back(out.size());
        out.push_back(IRect{x, y, end - x, 1});
      }
      x = end;
    }
    open.swap(next);
  }
  return out;
}

std::vector<IRect> merge_boxes(std::vector<IRect> boxes, int max_rects) {
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                             [](const IRect& r) { return r.w <= 0 || r.h <= 0; }),
              boxes.end());
  if (boxes.size() > kDamageBoxesBeforeCells) boxes = to_cells(boxes);
  join_overlapping(boxes);
  // Still scattered over very many cells: merging them pair by pair would cost more than the
  // one box around them all saves.
  if (boxes.size() > kMostDamageCells) {
    IRect all = boxes[0];
    for (const IRect& b : boxes) all = unite(all, b);
    return {all};
  }
  // Too many: the pair whose union adds the fewest pixels becomes one, which may then overlap
  // others.
  while (static_cast<int>(boxes.size()) > std::max(1, max_rects)) {
    size_t bi = 0, bj = 1;
    long long best = std::numeric_limits<long long>::max();
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const long long added = box_area(unite(boxes[i], boxes[j])) - box_area(boxes[i]) -
                                box_area(boxes[j]);
        if (added < best) {
          best = added;
          bi = i;
          bj = j;
        }
      }
    boxes[bi] = unite(boxes[bi], boxes[bj]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
    join_overlapping(boxes);
  }
  return boxes;
}

}  // namespace pr
