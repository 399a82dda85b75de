// Timed steps run once each, in order, as the position passes them.
#include <string>

#include <gtest/gtest.h>

#include "engine/animation_track.h"

namespace pr {
namespace {

TEST(AnimationTrack, StepsRunAsThePositionPassesThem) {
  std::string ran;
  AnimationTrack t;
  t.add_step(10, [&] { ran += "c"; });
  t.add_step(0, [&] { ran += "a"; });
  t.add_step(4.8, [&] { ran += "b"; });
  t.start(0, 1.2, false);
  std::vector<std::string> per_frame;
  for (int f = 0; f < 12; ++f) {
    t.advance();
    per_frame.push_back(ran);
  }
  // Position 1.2 runs the step at 0; 6.0 passes 4.8; 10.8 passes 10.
  EXPECT_EQ(per_frame[0], "a");
  EXPECT_EQ(per_frame[3], "a");
  EXPECT_EQ(per_frame[4], "ab");
  EXPECT_EQ(per_frame[7], "ab");
  EXPECT_EQ(per_frame[8], "abc");
  EXPECT_EQ(ran, "abc");
  EXPECT_FALSE(t.running());
}

TEST(AnimationTrack, LoopingStartsOverAndStopHolds) {
  int count = 0;
  AnimationTrack t;
  t.add_step(2, [&] { ++count; });
  t.start(0, 1, true);
  for (int f = 0; f < 6; ++f) t.advance();
  EXPECT_EQ(count, 2);
  t.stop();
  for (int f = 0; f < 6; ++f) t.advance();
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace pr
