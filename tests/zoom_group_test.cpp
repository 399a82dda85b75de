/*
 * Runs find_zoom_group over a table of draw lists and compares the run it finds with the expected
 * bounds, number of lights and whether one layer is drawn apart. The lists come from layer(),
 * whose defaults share one scale and anchor, so a changed argument is what sets a layer off from
 * the others. The first list is then used again to check the indices.
 */
#include "engine/zoom_group.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

// A sprite at the zoom's anchor and scale, or as changed by the case.
DrawCmd layer(double alpha = 1, double scale = 1.2, double x = 1024, int target = -1) {
  DrawCmd c;
  c.sprite = 0;
  c.x = x;
  c.y = 1024;
  c.xscale = c.yscale = scale;
  c.alpha = alpha;
  c.target = target;
  return c;
}

TEST(ZoomGroup, TheFirstRunOfLayersScaledAlikeAboutOnePoint) {
  // Placed between layers, this command ends a run: in the row with one light it stands at index
  // 2, so the group is 0 to 2.
  DrawCmd text;
  text.op = DrawOp::text;
  struct Case {
    const char* what;
    std::vector<DrawCmd> cmds;
    // The end is exclusive, and lights does not count the first layer.
    size_t begin, end, lights;  // end == begin: no group
    bool apart;
  };
  const Case cases[] = {
      {"the scene: background, two lights, the ore, the cover, then a gnome elsewhere",
       {layer(), layer(0.7), layer(1), layer(), layer(), layer(1, 1.2, 600)}, 0, 5, 2, true},
      {"the ore pressed, shrunk on its own, is still the one drawn apart",
       {layer(), layer(0.7), layer(1), layer(1, 1.1), layer(0.5)}, 0, 5, 2, true},
      {"a layer over the one apart only at the group's place",
       {layer(), layer(0.7), layer(), layer(1, 1.2, 600)}, 0, 3, 2, false},
      {"one light, and nothing over", {layer(), layer(0.7), text, layer()}, 0, 2, 1, false},
      {"one layer over at most", {layer(), layer(), layer(), layer(), layer(), layer()}, 0, 5, 2,
       true},
      {"a first layer fading is no base; the run starts after it",
       {layer(0.5), layer(), layer(0.3)}, 1, 3, 1, false},
      {"one layer alone is no group", {layer(), text, layer()}, 0, 0, 0, false},
      {"at rest scale nothing zooms", {layer(1, 1), layer(1, 1)}, 0, 0, 0, false},
      {"another anchor ends the run", {text, layer(), layer(1, 1.2, 900), layer(1, 1.2, 900)}, 2,
       4, 1, false},
      {"an invisible light ends it", {layer(), layer(0), layer()}, 0, 0, 0, false},
      {"drawing into an off-screen image is not on the screen",
       {layer(1, 1.2, 1024, 0), layer(1, 1.2, 1024, 0), layer()}, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const ZoomGroup g = find_zoom_group(c.cmds);
    // Rows without a group check only empty(); their other numbers are not compared.
    if (c.end == c.begin) {
      EXPECT_TRUE(g.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(g.begin, c.begin) << c.what;
    EXPECT_EQ(g.end, c.end) << c.what;
    EXPECT_EQ(g.lights, c.lights) << c.what;
    EXPECT_EQ(g.apart, c.apart) << c.what;
  }
  // The composition leaves out the one drawn apart.
  const ZoomGroup g = find_zoom_group(cases[0].cmds);
  // The base at 0 and two lights at 1 and 2 put it at 3; index 5 has another x, so it is outside
  // the group.
  EXPECT_EQ(g.apart_at(), 3u);
  EXPECT_EQ(g.composed(), (std::vector<size_t>{0, 1, 2, 4}));
}

}  // namespace
}  // namespace pr
