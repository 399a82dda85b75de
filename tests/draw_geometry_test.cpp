// The placement both renderers share: raster sizes, mirroring and turning, parts of rasters
// and text line boxes, checked as numbers.
#include "engine/draw_geometry.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

TEST(DrawGeometry, RasterSizesFollowScaleStretchAndDetail) {
  const SpriteInfo& chip = sprite_info(spr("sp_ore_chip"));      // 64 units, 1 frame
  const SpriteInfo& gnome = sprite_info(spr("sp_gnoome_1"));     // an animation
  const SpriteInfo& light = sprite_info(spr("sp_main_ore_light1"));  // soft: half detail
  struct Case {
    const char* name;
    const SpriteInfo* info;
    double units, scale, s;
    int pixels;
  } cases[] = {
      {"plain", &chip, 64, 1, 0.5, 32},
      {"mirrored counts as its size", &chip, 64, -1, 0.5, 32},
      {"zoomed doubles the detail", &chip, 64, 1.5, 0.5, 64},
      {"an animation keeps its detail", &gnome, 520, 2, 0.5, 260},
      {"stretched: one pixel per unit", &chip, 64, 4, 0.5, 64},
      {"soft pictures at half detail", &light, 1600, 1, 0.5, 400},
      {"never below one pixel", &chip, 0.1, 1, 0.5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raster_size(*c.info, c.units, c.scale, c.s), c.pixels) << c.name;
}

// x 200 lands at 10 + (200 - 100) * 0.5 = 60, and the origin 60 units down puts the top at 20 - 30
// = -10. The first case's 200.5 would give 60.25 and must snap to 60. Mirrored, the 32 pixels end
// at 60 instead of starting there, so they begin at 28.
TEST(DrawGeometry, SpritesMirrorAboutTheirOriginAndSnapAtRasterSize) {
  const SpriteInfo& button = sprite_info(spr("sp_main_button"));  // 64 x 120, origin (0, 60)
  const ViewMapping m{0.5, 10, 20, 100, 0};
  struct Case {
    const char* name;
    double x, xs, ys, angle;
    FRect dst;
    bool flip_x, nearest;
  } cases[] = {
      {"at raster size: whole pixels", 200.5, 1, 1, 0, {60, -10, 32, 60}, false, true},
      {"mirrored: the origin sits at the right edge", 200, -1, 1, 0, {28, -10, 32, 60}, true, true},
      {"turned: not snapped", 200, 1, 1, 30, {60, -10, 32, 60}, false, false},
      {"stretched: sampled without filtering", 200, 8, 1, 0, {60, -10, 256, 60}, false, true},
  };
  for (const Case& c : cases) {
    SpriteGeometry g = place_geometry(button, 32, 60, c.x, 0, c.xs, c.ys, c.angle, m);
    EXPECT_FLOAT_EQ(g.dst.x, c.dst.x) << c.name;
    EXPECT_FLOAT_EQ(g.dst.y, c.dst.y) << c.name;
    EXPECT_FLOAT_EQ(g.dst.w, c.dst.w) << c.name;
    EXPECT_FLOAT_EQ(g.dst.h, c.dst.h) << c.name;
    EXPECT_EQ(g.flip_x, c.flip_x) << c.name;
    EXPECT_EQ(g.nearest, c.nearest) << c.name;
    // The geometry's angle runs opposite to the sprite's: 30 comes out as -30.
    EXPECT_DOUBLE_EQ(g.angle, -c.angle) << c.name;
  }
}

TEST(DrawGeometry, TurnedAndMirroredMapsKeepTheTurningPointAndSwapEdges) {
  // A 10 x 10 raster at (100, 100) turned 90 degrees clockwise about its corner: pixel (10, 0)
  // lands below the corner.
  Affine a = place_texture(10, 10, FRect{100, 100, 10, 10}, false, false, 90, FPoint{0, 0});
  EXPECT_NEAR(a.ox, 100, 1e-9);
  EXPECT_NEAR(a.oy + 10 * a.exy, 110, 1e-9);
  EXPECT_NEAR(a.ox + 10 * a.exx, 100, 1e-9);
  // A 10 x 20 raster fills 20 x 20, so one raster pixel spans 2 across and 1 down. With both
  // flips, pixel 0 starts at the far edges and the steps are negative: column 10 ends at 20 - 2 *
  // 10 = 0.
  Affine f = place_texture(10, 20, FRect{0, 0, 20, 20}, true, true);
  EXPECT_DOUBLE_EQ(f.ox, 20);
  EXPECT_DOUBLE_EQ(f.oy, 20);
  EXPECT_DOUBLE_EQ(f.exx, -2);
  EXPECT_DOUBLE_EQ(f.eyy, -1);
}

// 64 units lie on 32 pixels, so positions halve. The part -10 .. 10 is cut to 0 .. 10 and covers
// pixels 0 .. 5; 10 .. 10.5 becomes 5 .. 5.25, and its end is rounded up to 6 so that something is
// drawn.
TEST(DrawGeometry, PartsClipToTheRasterAndCoverWholePixels) {
  struct Case {
    const char* name;
    double from, len, total;
    int n;
    bool drawn;
    int p0, p1;
  } cases[] = {
      {"inside", 16, 32, 64, 32, true, 8, 24},
      {"past the end", 48, 100, 64, 32, true, 24, 32},
      {"before the start", -10, 20, 64, 32, true, 0, 5},
      {"thinner than a pixel still one", 10, 0.5, 64, 32, true, 5, 6},
      {"outside", 70, 10, 64, 32, false, 0, 0},
      {"empty", 10, 0, 64, 32, false, 0, 0},
  };
  for (const Case& c : cases) {
    Span s;
    ASSERT_EQ(clip_span(c.from, c.len, c.total, c.n, s), c.drawn) << c.name;
    if (!c.drawn) continue;
    EXPECT_EQ(s.p0, c.p0) << c.name;
    EXPECT_EQ(s.p1, c.p1) << c.name;
    EXPECT_DOUBLE_EQ(s.u0, c.p0 * c.total / c.n) << c.name;
  }
}

// The anchor (200, 100) maps to (100, 50). The 40 x 30 pixel box exceeds the raster by 4 and 10,
// and half of each, 2 and 5, goes before it. At xscale 2 the box is 80 and the raster 72 pixels
// wide, so the left margin grows to 4.
TEST(DrawGeometry, TextLinesSitCentredInTheirBoxes) {
  const ViewMapping m{0.5, 0, 0, 0, 0};
  DrawCmd c;
  c.op = DrawOp::text;
  c.x = 200;
  c.y = 100;
  struct Case {
    const char* name;
    HAlign h;
    VAlign v;
    double xscale;
    float x, y;
  } cases[] = {
      // 80 units wide (40 px), 60 high (30 px): a raster of 36 x 20 px.
      {"left top", HAlign::left, VAlign::top, 1, 100 + 2, 50 + 5},
      {"centre middle", HAlign::center, VAlign::middle, 1, 100 - 20 + 2, 50 - 15 + 5},
      {"right bottom", HAlign::right, VAlign::bottom, 1, 100 - 40 + 2, 50 - 30 + 5},
      {"scaled about the anchor", HAlign::left, VAlign::top, 2, 100 + 4, 50 + 5},
  };
  for (const Case& k : cases) {
    c.halign = k.h;
    c.valign = k.v;
    c.xscale = k.xscale;
    TextBlockGeometry b = place_text_block(c, 60, 1);
    FRect r = place_text_line(c, m, b, 0, 80, 36, 20);
    EXPECT_FLOAT_EQ(r.x, k.x) << k.name;
    EXPECT_FLOAT_EQ(r.y, k.y) << k.name;
    EXPECT_FLOAT_EQ(r.w, 36 * k.xscale) << k.name;
    // Without a raster it is the box's centre.
    FRect centre = place_text_line(c, m, b, 0, 80, 0, 0);
    EXPECT_FLOAT_EQ(centre.x, r.x + r.w / 2) << k.name;
  }
  // Lines step by sep when given; a block of three in the middle starts a step and a half up.
  c.sep = 50;
  c.valign = VAlign::middle;
  TextBlockGeometry three = place_text_block(c, 60, 3);
  EXPECT_DOUBLE_EQ(three.top, -(2 * 50 + 60) / 2.0);
  EXPECT_DOUBLE_EQ(three.step, 50);
}

TEST(DrawGeometry, WholePixelsRoundEachEdgeAndMoveTheTurningPoint) {
  FPoint c{5, 5};
  FRect r = whole_pixels(FRect{10.4f, 20.6f, 10.2f, 5.8f}, &c);
  EXPECT_FLOAT_EQ(r.x, 10);
  EXPECT_FLOAT_EQ(r.y, 21);
  EXPECT_FLOAT_EQ(r.w, 11);  // 10.4 .. 20.6 becomes 10 .. 21
  EXPECT_FLOAT_EQ(r.h, 5);   // 20.6 .. 26.4 becomes 21 .. 26
  // The turning point is relative to the rectangle and must keep its place on the screen: 10.4 + 5
  // = 15.4 is 5.4 from the new left edge 10, and 20.6 + 5 = 25.6 is 4.6 from the new top 21.
  EXPECT_NEAR(c.x, 5.4, 1e-5);
  EXPECT_NEAR(c.y, 4.6, 1e-5);
}

// The position maps to 50 and the dot extends equally to both sides. Its alpha is checked by
// shape, not by exact values: strong in the middle, zero in the corner, weaker towards the rim.
TEST(DrawGeometry, ThePointParticleIsASoftDotCentredOnItsPosition) {
  ParticleView p{-1, 100, 100, 2, 1, 1, 0, kUntinted, 1, false};
  DRect d = place_point(p, ViewMapping{0.5, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(d.w, kPointUnits * 2 * 0.5);
  EXPECT_DOUBLE_EQ(d.x, 50 - d.w / 2);
  EXPECT_GT(point_alpha(kPointPixels / 2, kPointPixels / 2), 200);
  EXPECT_EQ(point_alpha(0, 0), 0);
  EXPECT_LT(point_alpha(kPointPixels / 2, 2), point_alpha(kPointPixels / 2, 8));
}

}  // namespace
}  // namespace pr
