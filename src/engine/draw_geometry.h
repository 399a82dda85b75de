#pragma once
// Where recorded draw calls land in an output's pixels: the sizes pictures are rasterized at
// and the rectangles, mirrorings and turns they are drawn with. The window's renderer and the
// page's both place everything through these, so a picture lands on the same pixels
// whichever of them draws it. Positions are floats where they end up as a renderer's vertex
// coordinates, so that both round them alike.
#include <cstddef>
#include <cstdint>

#include "engine/assets.h"
#include "engine/canvas.h"
#include "engine/particles.h"
#include "engine/window_loop.h"

namespace pr {

// A drawn scale at or above this stretches a picture (a one-unit slice widened into a bar):
// such pictures are rasterized at one pixel per unit on that axis and sampled without
// filtering, so the slice's edge neither fades nor bleeds.
constexpr double kStretch = 4;
// Pictures drawn at about twice their size are rasterized that large, up to this many pixels.
constexpr int kMaxDetailPixels = 2048;
// The platform's point particle: a soft dot this many units across at size 1, rasterized at
// this many pixels.
constexpr double kPointUnits = 8;
constexpr int kPointPixels = 32;
// A picture drawn within this many pixels of its raster's size is drawn at that size.
constexpr double kNativeSlack = 0.01;
// Pictures of at least this many frames are animations that show a new frame nearly every game
// frame (the gnomes): they keep their base detail when zoomed, since a zoom that doubled it
// would rasterize the whole animation once more, one frame at a time, while it plays.
constexpr int kAnimationFrames = 10;

struct FRect {
  float x = 0, y = 0, w = 0, h = 0;
};
struct FPoint {
  float x = 0, y = 0;
};
struct DRect {
  double x = 0, y = 0, w = 0, h = 0;
};
struct IRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Scene units to output pixels: the view's top-left corner lands at (ox, oy).
struct ViewMapping {
  double s = 1, ox = 0, oy = 0, left = 0, top = 0;
  float px(double x) const { return static_cast<float>(ox + (x - left) * s); }
  float py(double y) const { return static_cast<float>(oy + (y - top) * s); }
};
// The mapping of a view placed in an output; inside an off-screen image (no view) it is
// the plain scale.
ViewMapping map_view(const Placement& placement, const View& view);
ViewMapping map_image(double scale);
// The output pixels the view covers; outside them are the black bars.
IRect view_clip(const ViewMapping& m, const View& view);

// A length in units as whole pixels, at least one.
int raster_pixels(double units);
// Raster size along one axis for a picture units long (of the sprite `info`, the manifest's
// own entry) drawn at scale, on an output of s pixels per unit.
int raster_size(const SpriteInfo& info, double units, double scale, double s);
// A frame number wrapped into the picture's frames.
int wrap_frame(int frame, int frames);
// An opacity or colour fraction as a level of 0 to 255.
uint8_t level(double v);

// The frame and raster size a sprite is drawn with; false when it draws nothing (an unknown
// picture, a zero scale).
struct SpriteRaster {
  int frame = 0, w = 0, h = 0;
};
bool sprite_raster(SpriteId sprite, int frame, double xs, double ys, double s, SpriteRaster& out);

// Where a sprite rasterized at w x h lands: the rectangle it fills in output pixels,
// mirrored as asked, then turned by angle degrees clockwise (on the y-down output) about the
// rectangle's corner plus center.
struct SpriteGeometry {
  FRect dst;
  FPoint center;
  double angle = 0;
  bool flip_x = false, flip_y = false;
  bool nearest = false;  // sampled without filtering
};
// A picture drawn at its raster's own size maps pixels one to one: it moves to whole pixels
// (at most half a pixel) and is then sampled without filtering, which is cheaper.
bool at_raster_size(FRect& dst, int w, int h);
// Where a picture rasterized at w x h pixels lands, drawn at (x, y) with those scales and the
// game's angle (degrees counter-clockwise).
SpriteGeometry place_geometry(const SpriteInfo& info, int w, int h, double x, double y, double xs,
                              double ys, double angle, const ViewMapping& m);

// Where a raster's pixels land: its pixel position (u, v) at o + u * ex + v * ey.
struct Affine {
  double ox = 0, oy = 0, exx = 1, exy = 0, eyx = 0, eyy = 1;
};
// The map of a raster w x h pixels drawn into dst, mirrored as asked, then turned by
// degrees clockwise about dst's corner plus center.
Affine place_texture(int w, int h, const FRect& dst, bool flip_x, bool flip_y,
                     double degrees = 0, FPoint center = {});
// The map of a sprite placed by g.
Affine place_texture(int w, int h, const SpriteGeometry& g);

// Where a part [from, from + len) of [0, total) units lands in a raster of n pixels.
struct Span {
  int p0 = 0, p1 = 0;     // source pixels
  double u0 = 0, u1 = 0;  // the units they cover
};
bool clip_span(double from, double len, double total, int n, Span& out);

// A sub-rectangle of a sprite's frame (sprite_part): the raster it comes from, the source
// pixels and where they land.
struct PartGeometry {
  SpriteRaster raster;
  IRect src;
  FRect dst;
  bool flip_x = false, flip_y = false, nearest = false;
};
bool place_sprite_part(const DrawCmd& c, const ViewMapping& m, PartGeometry& out);
// The map of such a part, moved so that the part's corner lands where the whole raster's would.
Affine place_part_texture(const PartGeometry& g);

// An off-screen image's size in pixels at a scale, and the part of it a surface call draws.
int image_pixels(double units, double scale);
struct ImagePart {
  IRect src;
  FRect dst;
};
bool place_image_part(const DrawCmd& c, const Surface& su, int w, int h, const ViewMapping& m,
                      ImagePart& out);

// A text's lines: the first line's top relative to the anchor, the step between lines and one
// line's height, in units.
struct TextBlockGeometry {
  double top = 0, step = 0, line_height = 0;
};
TextBlockGeometry place_text_block(const DrawCmd& c, double line_height, size_t lines);
// Where line i's raster of raster_w x raster_h pixels lands: centred in the line's box, the
// measured width (units) wide and a line high, scaled about the anchor. With a raster of
// 0 x 0 it is the box's centre.
FRect place_text_line(const DrawCmd& c, const ViewMapping& m, const TextBlockGeometry& b,
                      size_t i, double line_width, int raster_w, int raster_h);

// A filled rectangle's output pixels.
FRect place_rect(const DrawCmd& c, const ViewMapping& m);
// A rectangle with its edges rounded to whole pixels, each edge on its own, so pictures that
// meet leave no gap; a turning point relative to the rectangle moves with its corner.
FRect whole_pixels(const FRect& r, FPoint* center = nullptr);

// The point particle's rectangle in output pixels (its size may be 0).
DRect place_point(const ParticleView& p, const ViewMapping& m);
// The point particle's raster: the opacity (0 to 255) of its pixel (x, y), white throughout.
uint8_t point_alpha(int x, int y);

}  // namespace pr
