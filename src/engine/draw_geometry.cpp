/*
 * Computes raster sizes and output positions for sprites, sprite parts, surface parts, text lines,
 * rectangles and point particles, keeping no state between calls. A ViewMapping carries the scale
 * and offsets through the steps. For a sprite, sprite_raster picks the frame and raster size,
 * place_geometry the rectangle, mirroring and angle, and place_texture turns those into a map from
 * raster pixels to output pixels. Parts go through place_sprite_part, then place_part_texture.
 * When a placing function returns false there is nothing to draw, and its output may be partly
 * written.
 */
#include "engine/draw_geometry.h"

#include <algorithm>
#include <cmath>

namespace pr {

namespace {

// Pictures soft enough all over (the ore's light: a glow of gradients) to be rasterized at half
// the detail of the others and drawn magnified, which looks the same and holds a quarter of the
// pixels (the light's two frames took 3.6 MB at 540x960).
constexpr SpriteId kSoftPictures[] = {spr("sp_main_ore_light1")};

}  // namespace

ViewMapping map_view(const Placement& placement, const View& view) {
  // With scale 2, placement x 10 and view left 100, scene x 105 lands at 10 + 5 * 2 = 20.
  return ViewMapping{placement.scale, placement.x, placement.y, view.left, view.top};
}

ViewMapping map_image(double scale) { return ViewMapping{scale, 0, 0, 0, 0}; }

IRect view_clip(const ViewMapping& m, const View& view) {
  return IRect{static_cast<int>(std::lround(m.ox)), static_cast<int>(std::lround(m.oy)),
               static_cast<int>(std::lround(view.width * m.s)),
               static_cast<int>(std::lround(view.height * m.s))};
}

int raster_pixels(double units) { return std::max(1, static_cast<int>(std::lround(units))); }

// For 40 units at s = 1.5, a scale of 1 gives 60 pixels, 2 gives 120 for a picture of few frames,
// and 4 gives 40. All scales below 1.5 share one size, so shrinking a picture needs no new raster.
int raster_size(const SpriteInfo& info, double units, double scale, double s) {
  double a = std::fabs(scale);
  if (a >= kStretch) return raster_pixels(units);
  for (SpriteId soft : kSoftPictures)
    if (&info == &sprite_info(soft)) s *= 0.5;  // the manifest's own entry
  if (a >= 1.5 && info.frames < kAnimationFrames && units * s * 2 <= kMaxDetailPixels)
    return raster_pixels(units * s * 2);
  return raster_pixels(units * s);
}

int wrap_frame(int frame, int frames) {
  if (frames <= 0) return 0;
  frame %= frames;
  // The remainder keeps the sign of the dividend: frame -1 of 4 leaves -1, which becomes 3.
  return frame < 0 ? frame + frames : frame;
}

uint8_t level(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
}

bool sprite_raster(SpriteId sprite, int frame, double xs, double ys, double s,
                   SpriteRaster& out) {
  // The id is checked before sprite_info looks it up.
  if (sprite < 0 || sprite >= kSpriteCount || xs == 0 || ys == 0) return false;
  const SpriteInfo& info = sprite_info(sprite);
  out.frame = wrap_frame(frame, info.frames);
  out.w = raster_size(info, info.width, xs, s);
  out.h = raster_size(info, info.height, ys, s);
  return true;
}

bool at_raster_size(FRect& dst, int w, int h) {
  if (std::fabs(dst.w - w) >= kNativeSlack || std::fabs(dst.h - h) >= kNativeSlack) return false;
  dst = FRect{std::round(dst.x), std::round(dst.y), static_cast<float>(w), static_cast<float>(h)};
  return true;
}

SpriteGeometry place_geometry(const SpriteInfo& info, int w, int h, double x, double y, double xs,
                              double ys, double angle, const ViewMapping& m) {
  SpriteGeometry p;
  p.flip_x = xs < 0;
  p.flip_y = ys < 0;
  // A picture 20 wide with origin 5, drawn at x 100 with xs -1 and m.s 1, has its origin 15 from
  // the left edge, so dst starts at 85.
  double ax = std::fabs(xs) * m.s, ay = std::fabs(ys) * m.s;
  // Mirroring happens about the origin, which then sits that far from the other edge.
  double origin_x = (p.flip_x ? info.width - info.origin_x : info.origin_x) * ax;
  double origin_y = (p.flip_y ? info.height - info.origin_y : info.origin_y) * ay;
  p.dst = FRect{static_cast<float>(m.px(x) - origin_x), static_cast<float>(m.py(y) - origin_y),
                static_cast<float>(info.width * ax), static_cast<float>(info.height * ay)};
  p.center = FPoint{static_cast<float>(origin_x), static_cast<float>(origin_y)};
  // The game turns counter-clockwise; renderers turn clockwise on a y-down output.
  p.angle = -angle;
  bool stretched = std::fabs(xs) >= kStretch || std::fabs(ys) >= kStretch;
  // Only an unturned picture can match the pixel grid. A stretched one skips the call and keeps
  // its fractional position.
  p.nearest = stretched || (angle == 0 && at_raster_size(p.dst, w, h));
  return p;
}

Affine place_texture(int w, int h, const FRect& dst, bool flip_x, bool flip_y, double degrees,
                     FPoint center) {
  double kx = dst.w / w, ky = dst.h / h;
  Affine a{dst.x, dst.y, kx, 0, 0, ky};
  // Pixel 0 moves to the far edge and the axis runs backwards: 10 pixels into x 5, width 20 put
  // pixel 0 at 25 and pixel 10 at 5.
  if (flip_x) {
    a.ox += dst.w;
    a.exx = -kx;
  }
  if (flip_y) {
    a.oy += dst.h;
    a.eyy = -ky;
  }
  if (degrees != 0) {
    double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    double px = dst.x + center.x, py = dst.y + center.y, dx = a.ox - px, dy = a.oy - py;
    // The corner turns about the pivot, while the axes are directions and only turn. Mirroring is
    // already in them, so it happens before the turn.
    a = Affine{px + c * dx - s * dy, py + s * dx + c * dy, c * a.exx - s * a.exy,
               s * a.exx + c * a.exy, c * a.eyx - s * a.eyy, s * a.eyx + c * a.eyy};
  }
  return a;
}

Affine place_texture(int w, int h, const SpriteGeometry& g) {
  return place_texture(w, h, g.dst, g.flip_x, g.flip_y, g.angle, g.center);
}

// From 3, length 4, of 10 units in 25 pixels: 7.5 and 17.5 round to pixels 8 and 18, which cover
// units 3.2 to 7.2. n must be at least 1.
bool clip_span(double from, double len, double total, int n, Span& out) {
  double a = std::clamp(from, 0.0, total), b = std::clamp(from + len, 0.0, total);
  if (b <= a || total <= 0) return false;
  double k = n / total;
  out.p0 = std::clamp(static_cast<int>(std::lround(a * k)), 0, n - 1);
  // Keeps at least one source pixel however thin the part is; p0 stops at n - 1 to leave room for
  // it.
  out.p1 = std::clamp(static_cast<int>(std::lround(b * k)), out.p0 + 1, n);
  out.u0 = out.p0 / k;
  out.u1 = out.p1 / k;
  return true;
}

bool place_sprite_part(const DrawCmd& c, const ViewMapping& m, PartGeometry& out) {
  if (c.alpha <= 0 || !sprite_raster(c.sprite, c.frame, c.xscale, c.yscale, m.s, out.raster))
    return false;
  const SpriteInfo& info = sprite_info(c.sprite);
  Span sx, sy;
  if (!clip_span(c.left, c.width, info.width, out.raster.w, sx) ||
      !clip_span(c.top, c.height, info.height, out.raster.h, sy))
    return false;
  out.src = IRect{sx.p0, sy.p0, sx.p1 - sx.p0, sy.p1 - sy.p0};
  // Places the units the whole pixels really cover, not those asked for, so rounding the source
  // does not shift the picture. A negative scale puts x1 left of x0, hence the min and fabs below.
  double x0 = c.x + (sx.u0 - c.left) * c.xscale, x1 = c.x + (sx.u1 - c.left) * c.xscale;
  double y0 = c.y + (sy.u0 - c.top) * c.yscale, y1 = c.y + (sy.u1 - c.top) * c.yscale;
  out.dst = FRect{m.px(std::min(x0, x1)), m.py(std::min(y0, y1)),
                  static_cast<float>(std::fabs(x1 - x0) * m.s),
                  static_cast<float>(std::fabs(y1 - y0) * m.s)};
  out.flip_x = c.xscale < 0;
  out.flip_y = c.yscale < 0;
  bool stretched = std::fabs(c.xscale) >= kStretch || std::fabs(c.yscale) >= kStretch;
  out.nearest = stretched || at_raster_size(out.dst, out.src.w, out.src.h);
  return true;
}

Affine place_part_texture(const PartGeometry& g) {
  Affine a = place_texture(g.src.w, g.src.h, g.dst, g.flip_x, g.flip_y);
  // place_texture put pixel 0 at the part's corner, but the full raster's pixel src.x belongs
  // there. With src.x 8, exx 2 and a corner at 100, ox becomes 84 and pixel 8 lands on 100.
  a.ox -= g.src.x * a.exx;
  a.oy -= g.src.y * a.eyy;
  return a;
}

int image_pixels(double units, double scale) { return raster_pixels(units * scale); }

bool place_image_part(const DrawCmd& c, const Surface& su, int w, int h, const ViewMapping& m,
                      ImagePart& out) {
  Span sx, sy;
  if (!clip_span(c.left, c.width, su.width, w, sx) || !clip_span(c.top, c.height, su.height, h, sy))
    return false;
  out.src = IRect{sx.p0, sy.p0, sx.p1 - sx.p0, sy.p1 - sy.p0};
  out.dst = FRect{m.px(c.x + sx.u0 - c.left), m.py(c.y + sy.u0 - c.top),
                  static_cast<float>((sx.u1 - sx.u0) * m.s),
                  static_cast<float>((sy.u1 - sy.u0) * m.s)};
  return true;
}

TextBlockGeometry place_text_block(const DrawCmd& c, double line_height, size_t lines) {
  TextBlockGeometry b;
  b.line_height = line_height;
  b.step = c.sep < 0 ? line_height : c.sep;
  // The last line adds its own height, not a step: 3 lines of height 10 with step 12 make 34, so
  // middle starts at -17 and bottom at -34. lines must be at least 1, as the subtraction is
  // unsigned.
  double height = b.step * static_cast<double>(lines - 1) + line_height;
  b.top = c.valign == VAlign::middle ? -height / 2 : c.valign == VAlign::bottom ? -height : 0;
  return b;
}

FRect place_text_line(const DrawCmd& c, const ViewMapping& m, const TextBlockGeometry& b,
                      size_t i, double line_width, int raster_w, int raster_h) {
  // The offsets below are in pixels at m.s, and the text's own scale is applied to them last,
  // about the anchor. Its sign is dropped, so text is never mirrored.
  double ax = std::fabs(c.xscale), ay = std::fabs(c.yscale);
  double left = c.halign == HAlign::center  ? -line_width / 2
                : c.halign == HAlign::right ? -line_width
                                            : 0;
  // The line's box comes from the measured width; the raster is centred in it.
  double dx = left * m.s + (line_width * m.s - raster_w) / 2;
  double dy = (b.top + b.step * static_cast<double>(i)) * m.s + (b.line_height * m.s - raster_h) / 2;
  return FRect{static_cast<float>(m.px(c.x) + dx * ax), static_cast<float>(m.py(c.y) + dy * ay),
               static_cast<float>(raster_w * ax), static_cast<float>(raster_h * ay)};
}

FRect place_rect(const DrawCmd& c, const ViewMapping& m) {
  double l = std::min(c.x, c.x2), r = std::max(c.x, c.x2);
  double t = std::min(c.y, c.y2), b = std::max(c.y, c.y2);
  return FRect{m.px(l), m.py(t), static_cast<float>((r - l) * m.s),
               static_cast<float>((b - t) * m.s)};
}

FRect whole_pixels(const FRect& r, FPoint* center) {
  float x0 = std::round(r.x), y0 = std::round(r.y);
  if (center) {
    // Offsets the corner's move, so the turning point stays where it was on the output.
    center->x += r.x - x0;
    center->y += r.y - y0;
  }
  // With x 0.4 and width 10.2 the right edge 10.6 rounds to 11, where a neighbour starting at 10.6
  // also begins; rounding the width alone would give 10 and leave a gap.
  return FRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

DRect place_point(const ParticleView& p, const ViewMapping& m) {
  double w = kPointUnits * p.size * std::fabs(p.xscale) * m.s;
  double h = kPointUnits * p.size * std::fabs(p.yscale) * m.s;
  return DRect{m.px(p.x) - w / 2, m.py(p.y) - h / 2, w, h};
}

uint8_t point_alpha(int x, int y) {
  double r = kPointPixels / 2.0;
  // Measures from the pixel's centre, as a fraction of the radius: pixel (16, 16) is about 0.044
  // out and gets 238.
  double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
  // Corners lie beyond the radius; clamping first keeps pow from a negative base, which would give
  // NaN.
  return level(std::pow(std::clamp(1 - d, 0.0, 1.0), 1.5));
}

}  // namespace pr
