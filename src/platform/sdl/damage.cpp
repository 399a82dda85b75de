/*
 * Records what a frame drew and works out which rectangles of the output have to be drawn again.
 * Draws enter a FrameRecord through add, which needs the record's clip set beforehand, because
 * boxes and pieces are cut to it. Both damage searches compare the clips, let unmatched discard
 * the draws common to both frames, gather the boxes of the rest and merge them; one also sets
 * apart draws that changed only in alpha. When the clips differ or matching would cost too much,
 * the answer is the whole clip.
 */
#include "platform/sdl/damage.h"

#include "engine/damage_rects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace pr {

namespace {

// Frames whose unmatched middles hold more pairs of draws than this are not matched draw by
// draw (the table would cost more than drawing them whole).
constexpr int64_t kMaxMatchCells = int64_t{1} << 20;

// FNV-1a: each byte is xored in, then multiplied, so the result depends on the order of the calls
// as well as on the values.
uint64_t mix(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Hashes the raw bytes of v, so T must have no padding. Floats that compare equal but differ in
// bits, such as 0 and -0, hash differently, which costs a redraw and no more.
template <class T>
uint64_t mix(uint64_t h, const T& v) {
  return mix(h, &v, sizeof v);
}

// The pixels a float rectangle touches, one more on each side for filtering and rounding.
SDL_Rect cover(float x0, float y0, float x1, float y1) {
  // For x from 10.2 to 12.5, l is 10 - 1 = 9 and r is 13 + 1 = 14, a width of 5.
  int l = static_cast<int>(std::floor(x0)) - 1, t = static_cast<int>(std::floor(y0)) - 1;
  int r = static_cast<int>(std::ceil(x1)) + 1, b = static_cast<int>(std::ceil(y1)) + 1;
  return SDL_Rect{l, t, std::max(0, r - l), std::max(0, b - t)};
}

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&a, &b, &out)) return SDL_Rect{0, 0, 0, 0};
  return out;
}

// An empty rectangle is skipped, so a union can start from a zeroed one without being stretched to
// the origin.
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  if (area(a) == 0) return b;
  if (area(b) == 0) return a;
  SDL_Rect out{};
  SDL_UnionRect(&a, &b, &out);
  return out;
}

bool same_vertices(const SDL_Vertex* a, const SDL_Vertex* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (a[i].position.x != b[i].position.x || a[i].position.y != b[i].position.y ||
        a[i].tex_coord.x != b[i].tex_coord.x || a[i].tex_coord.y != b[i].tex_coord.y ||
        std::memcmp(&a[i].color, &b[i].color, sizeof a[i].color) != 0)
      return false;
  return true;
}

}  // namespace

// The ranges in d index into f, and add assigns new ones along with a box cut to this record's
// clip. f must be another record: add grows this one's vectors while reading from f's.
void FrameRecord::add_from(const FrameRecord& f, const DrawRecord& d) {
  if (d.kind == DrawRecord::Kind::geometry)
    add(d, &f.vertices[d.first_vertex], static_cast<int>(d.vertices), &f.indices[d.first_index],
        static_cast<int>(d.indices));
  else
    add(d);
}

// The clip is left as it was, so a frame with another clip has to set it before its first add.
void FrameRecord::clear() {
  draws.clear();
  vertices.clear();
  indices.clear();
  pieces.clear();
}

namespace {

// The boxes of a geometry's separate pieces: runs of triangles, in order, each sharing a vertex
// with the run (a quad's two triangles), clipped. One piece gives nothing: its box is the draw's.
void find_pieces(const SDL_Vertex* v, const int* idx, int ni, const SDL_Rect& clip,
                 std::vector<SDL_Rect>& out, uint32_t& first, uint32_t& count) {
  first = static_cast<uint32_t>(out.size());
  count = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int lo = 0, hi = -1;  // the run's vertices, when they are consecutive (as quads are)
  auto close = [&] {
    if (hi < lo) return;
    // A run wholly outside the clip leaves no piece.
    SDL_Rect r = intersect(cover(x0, y0, x1, y1), clip);
    if (area(r) > 0) out.push_back(r);
  };
  for (int t = 0; t + 2 < ni; t += 3) {
    const int a = idx[t], b = idx[t + 1], c = idx[t + 2];
    const int tmin = std::min({a, b, c}), tmax = std::max({a, b, c});
    // Tests whether the index ranges overlap, which holds whenever a vertex is shared with the
    // run. Quad triangles 0,1,2 and 0,2,3 form the run 0 to 3; a triangle 4,5,6 then starts a new
    // one. Joining too much only makes a box larger.
    const bool joins = hi >= lo && tmin <= hi && tmax >= lo;
    if (!joins) {
      close();
      lo = tmin;
      hi = tmax;
      x0 = x1 = v[a].position.x;
      y0 = y1 = v[a].position.y;
    } else {
      lo = std::min(lo, tmin);
      hi = std::max(hi, tmax);
    }
    for (int k : {a, b, c}) {
      x0 = std::min(x0, v[k].position.x);
      y0 = std::min(y0, v[k].position.y);
      x1 = std::max(x1, v[k].position.x);
      y1 = std::max(y1, v[k].position.y);
    }
  }
  close();
  count = static_cast<uint32_t>(out.size()) - first;
  // With one visible piece or none, the list is rolled back and add_boxes falls back on the draw's
  // own box, which covers at least as much.
  if (count <= 1) {
    out.resize(first);
    count = 0;
  }
}

// The boxes of what a draw can touch: its pieces', else its own.
void add_boxes(const FrameRecord& f, const DrawRecord& d, std::vector<SDL_Rect>& out) {
  if (d.piece_count == 0) out.push_back(d.box);
  else out.insert(out.end(), f.pieces.begin() + d.first_piece,
                  f.pieces.begin() + d.first_piece + d.piece_count);
}

}  // namespace

void FrameRecord::add(DrawRecord d, const SDL_Vertex* v, int nv, const int* idx, int ni) {
  uint64_t h = 14695981039346656037ull;
  h = mix(h, d.kind);
  h = mix(h, d.texture);
  h = mix(h, d.blend);
  h = mix(h, d.scale);
  h = mix(h, d.color);
  // The bounds start inside out, so a geometry without vertices keeps x0 > x1 and gets an empty
  // box below.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  auto extend = [&](float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  if (d.kind == DrawRecord::Kind::geometry) {
    // Offsets are taken before the insert and kept instead of pointers, since the vectors may
    // reallocate as later draws are added.
    d.first_vertex = static_cast<uint32_t>(vertices.size());
    d.vertices = static_cast<uint32_t>(nv);
    d.first_index = static_cast<uint32_t>(indices.size());
    d.indices = static_cast<uint32_t>(ni);
    vertices.insert(vertices.end(), v, v + nv);
    indices.insert(indices.end(), idx, idx + ni);
    for (int i = 0; i < nv; ++i) {
      h = mix(h, v[i].position);
      h = mix(h, v[i].color);
      h = mix(h, v[i].tex_coord);
      extend(v[i].position.x, v[i].position.y);
    }
    h = mix(h, idx, sizeof(int) * static_cast<size_t>(ni));
    find_pieces(v, idx, ni, clip, pieces, d.first_piece, d.piece_count);
  } else {
    h = mix(h, d.has_src);
    if (d.has_src) h = mix(h, d.src);
    h = mix(h, d.dst);
    h = mix(h, d.angle);
    h = mix(h, d.center);
    h = mix(h, d.flip);
    if (d.angle == 0) {
      extend(d.dst.x, d.dst.y);
      extend(d.dst.x + d.dst.w, d.dst.y + d.dst.h);
    } else {
      // The corners turned about the centre (clockwise on a y-down screen, as SDL turns).
      double r = d.angle * M_PI / 180, c = std::cos(r), s = std::sin(r);
      // A 4 by 2 picture at (10, 20) with center (2, 1) turns about (12, 21). At 90 degrees its
      // top left corner goes to (13, 19), and the four corners together span 11 to 13 by 19 to 23.
      double px = d.dst.x + d.center.x, py = d.dst.y + d.center.y;
      for (auto [x, y] : {std::pair{d.dst.x, d.dst.y}, {d.dst.x + d.dst.w, d.dst.y},
                          {d.dst.x, d.dst.y + d.dst.h}, {d.dst.x + d.dst.w, d.dst.y + d.dst.h}}) {
        double dx = x - px, dy = y - py;
        extend(static_cast<float>(px + c * dx - s * dy), static_cast<float>(py + s * dx + c * dy));
      }
    }
  }
  d.box = x0 <= x1 ? intersect(cover(x0, y0, x1, y1), clip) : SDL_Rect{0, 0, 0, 0};
  d.hash = h;
  draws.push_back(d);
}

bool same_draw(const FrameRecord& fa, const DrawRecord& a, const FrameRecord& fb,
               const DrawRecord& b) {
  // The hash rejects most differing draws cheaply, but equal hashes are not taken as proof: every
  // compared field is still checked. Textures are compared by content number, so new pixels in the
  // same SDL_Texture count as a difference.
  if (a.hash != b.hash || a.kind != b.kind || a.texture != b.texture || a.blend != b.blend ||
      a.scale != b.scale || std::memcmp(&a.color, &b.color, sizeof a.color) != 0)
    return false;
  if (a.kind == DrawRecord::Kind::geometry)
    return a.vertices == b.vertices && a.indices == b.indices &&
           same_vertices(&fa.vertices[a.first_vertex], &fb.vertices[b.first_vertex], a.vertices) &&
           std::equal(fa.indices.begin() + a.first_index,
                      fa.indices.begin() + a.first_index + a.indices,
                      fb.indices.begin() + b.first_index);
  auto rect_eq = [](const SDL_Rect& p, const SDL_Rect& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
  };
  return a.has_src == b.has_src && (!a.has_src || rect_eq(a.src, b.src)) &&
         a.dst.x == b.dst.x && a.dst.y == b.dst.y && a.dst.w == b.dst.w && a.dst.h == b.dst.h &&
         a.angle == b.angle && a.center.x == b.center.x && a.center.y == b.center.y &&
         a.flip == b.flip;
}

std::vector<SDL_Rect> merge_rects(std::vector<SDL_Rect> rects, int max_rects) {
  std::vector<IRect> boxes;
  boxes.reserve(rects.size());
  for (const SDL_Rect& r : rects) boxes.push_back(IRect{r.x, r.y, r.w, r.h});
  std::vector<SDL_Rect> out;
  for (const IRect& r : merge_boxes(std::move(boxes), max_rects))
    out.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
  return out;
}

namespace {

// The draws of two frames that the other frame does not draw at the same point in its order:
// the rest are matched in order (a longest common subsequence).
struct Unmatched {
  std::vector<size_t> before, now;
  bool too_many = false;  // not matched: too many draws
};

// Strips the common start and end first, so the table covers only the middles. The indices
// returned refer to the full draw lists and are in ascending order.
Unmatched unmatched(const FrameRecord& before, const FrameRecord& now) {
  Unmatched out;
  const auto& a = before.draws;
  const auto& b = now.draws;
  size_t n = a.size(), m = b.size(), head = 0, tail = 0;
  while (head < n && head < m && same_draw(before, a[head], now, b[head])) ++head;
  // Bounded by what head left over, so that no draw is counted at both ends. For three equal draws
  // against four, head is 3 and tail stays 0, leaving one new draw.
  while (tail < n - head && tail < m - head &&
         same_draw(before, a[n - 1 - tail], now, b[m - 1 - tail]))
    ++tail;
  size_t an = n - head - tail, bn = m - head - tail;
  // A middle of 1024 by 1024 draws is exactly at the limit and is still matched; the product is
  // taken in 64 bits.
  if (static_cast<int64_t>(an) * static_cast<int64_t>(bn) > kMaxMatchCells) {
    out.too_many = true;
    return out;
  }
  // lcs[i][j]: the longest common subsequence of the middles' draws from i and from j on.
  std::vector<uint32_t> lcs((an + 1) * (bn + 1), 0);
  // The extra row and column stay 0 for an exhausted side. Filling runs backwards because each
  // cell needs those after it.
  auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (bn + 1) + j]; };
  for (size_t i = an; i-- > 0;)
    for (size_t j = bn; j-- > 0;)
      at(i, j) = same_draw(before, a[head + i], now, b[head + j])
                     ? at(i + 1, j + 1) + 1
                     : std::max(at(i + 1, j), at(i, j + 1));
  size_t i = 0, j = 0;
  // Follows the table forwards, stepping past whichever draw keeps the longer match. With before
  // A, B and now B, C, A goes to before, B matches and C goes to now. A draw that merely changed
  // its place in the order ends up in both lists, since order decides what covers what.
  while (i < an || j < bn) {
    if (i < an && j < bn && same_draw(before, a[head + i], now, b[head + j])) {
      ++i;
      ++j;
    } else if (j < bn && (i == an || at(i, j + 1) >= at(i + 1, j))) {
      out.now.push_back(head + j++);
    } else {
      out.before.push_back(head + i++);
    }
  }
  return out;
}

}  // namespace

std::vector<SDL_Rect> find_damage(const FrameRecord& before, const FrameRecord& now,
                                  int max_rects, double whole_share) {
  const SDL_Rect& c = now.clip;
  if (!SDL_RectEquals(&c, &before.clip)) return {c};
  const auto& a = before.draws;
  const auto& b = now.draws;
  // Draws of either frame that the other lacks altogether are damaged whatever the matching:
  // when they alone cover most of the clip (a zoomed scene), the matching is not worth doing.
  if (whole_share < 1) {
    // Hashes alone are enough here: a collision can only leave a draw out of lone, and the full
    // matching below still compares it.
    std::unordered_set<uint64_t> in_before, in_now;
    for (const DrawRecord& d : a) in_before.insert(d.hash);
    for (const DrawRecord& d : b) in_now.insert(d.hash);
    SDL_Rect lone{};
    for (const DrawRecord& d : b)
      if (!in_before.count(d.hash)) lone = unite(lone, d.box);
    for (const DrawRecord& d : a)
      if (!in_now.count(d.hash)) lone = unite(lone, d.box);
    // lone is one rectangle around all these draws, not the sum of their areas. In a 100 by 100
    // clip, two 10 by 10 draws in opposite corners give 10000, above a share of 0.5.
    if (area(lone) > whole_share * static_cast<double>(area(c))) return {c};
  }
  Unmatched u = unmatched(before, now);
  if (u.too_many) return {c};
  std::vector<SDL_Rect> boxes;
  // Both sides count: the old boxes are where something has to disappear, the new ones where
  // something has to appear.
  for (size_t i : u.before) add_boxes(before, a[i], boxes);
  for (size_t j : u.now) add_boxes(now, b[j], boxes);
  return merge_rects(std::move(boxes), max_rects);
}

bool same_but_alpha(const FrameRecord& fa, const DrawRecord& a, const FrameRecord& fb,
                    const DrawRecord& b) {
  if (a.kind != b.kind || a.kind == DrawRecord::Kind::fill || a.blend != SDL_BLENDMODE_BLEND ||
      b.blend != SDL_BLENDMODE_BLEND)
    return false;
  DrawRecord x = a, y = b;
  x.color.a = y.color.a = 255;
  // The stored hashes include the alpha, so they are blanked; otherwise same_draw would reject the
  // pair at once.
  x.hash = y.hash = 0;
  if (a.kind == DrawRecord::Kind::copy) return same_draw(fa, x, fb, y);
  if (a.vertices != b.vertices || a.indices != b.indices || a.vertices == 0) return false;
  // Each geometry must have one alpha throughout, though the two may differ; a picture with a
  // gradient in its alpha is not treated as fading.
  Uint8 alpha_a = fa.vertices[a.first_vertex].color.a, alpha_b = fb.vertices[b.first_vertex].color.a;
  for (uint32_t k = 0; k < a.vertices; ++k) {
    SDL_Vertex va = fa.vertices[a.first_vertex + k], vb = fb.vertices[b.first_vertex + k];
    if (va.color.a != alpha_a || vb.color.a != alpha_b) return false;
    va.color.a = vb.color.a = 255;
    if (!same_vertices(&va, &vb, 1)) return false;
  }
  if (!std::equal(fa.indices.begin() + a.first_index, fa.indices.begin() + a.first_index + a.indices,
                  fb.indices.begin() + b.first_index))
    return false;
  // As geometry, same_draw would compare the stored vertices, whose alphas still differ. Treated
  // as copies with equal dst, only the remaining fields are compared.
  x.kind = y.kind = DrawRecord::Kind::copy;  // the rest compared as a copy's fields
  x.dst = y.dst = SDL_FRect{};
  return same_draw(fa, x, fb, y);
}

Uint8 draw_alpha(const FrameRecord& f, const DrawRecord& d) {
  // The first vertex speaks for all of them, which holds for draws that passed same_but_alpha.
  if (d.kind == DrawRecord::Kind::geometry && d.vertices > 0)
    return f.vertices[d.first_vertex].color.a;
  return d.color.a;
}

Damage find_damage_and_fades(const FrameRecord& before, const FrameRecord& now, int max_rects) {
  Damage out;
  const SDL_Rect& c = now.clip;
  if (!SDL_RectEquals(&c, &before.clip)) {
    out.rects = {c};
    return out;
  }
  Unmatched u = unmatched(before, now);
  if (u.too_many) {
    out.rects = {c};
    return out;
  }
  std::vector<bool> paired(u.before.size(), false);
  std::vector<SDL_Rect> boxes;
  for (size_t j : u.now) {
    bool fading = false;
    // Each old draw can be paired only once, and the first fit in drawing order wins. Two
    // identical pictures fading together therefore need two old partners; a third one would count
    // as ordinary damage.
    for (size_t k = 0; k < u.before.size() && !fading; ++k)
      if (!paired[k] && same_but_alpha(before, before.draws[u.before[k]], now, now.draws[j]))
        paired[k] = fading = true;
    if (fading) out.fading.push_back(j);
    else add_boxes(now, now.draws[j], boxes);
  }
  // Old draws without a partner are gone from the new frame, so what they covered must be redrawn.
  // A paired one adds no rectangle: the caller learns of it only through the index in fading.
  for (size_t k = 0; k < u.before.size(); ++k)
    if (!paired[k]) add_boxes(before, before.draws[u.before[k]], boxes);
  out.rects = merge_rects(std::move(boxes), max_rects);
  return out;
}

}  // namespace pr
