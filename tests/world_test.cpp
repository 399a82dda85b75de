// The frame loop's contract: timer timing, phase order, creation and
// destruction within a frame, draw order and pending steps.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/world.h"

namespace pr {
namespace {

// Shared by each Probe in the process, so it outlives a single test; SetUp empties it, and the
// timer test also clears it between cases.
std::vector<std::string> trace;

// An entity that writes every handler call into the trace.
class Probe : public Entity {
 public:
  static constexpr std::string_view kKind = "probe";
  explicit Probe(std::string name) : Entity(kKind), name_(std::move(name)) {}
  void on_begin_frame() override { log("begin"); }
  void on_timer(int n) override { log("timer" + std::to_string(n)); if (on_timer_cb) on_timer_cb(n); }
  void on_frame() override { log("frame"); if (on_frame_cb) on_frame_cb(); }
  void on_end_frame() override { log("end"); }
  void on_draw() override { log("draw"); }
  void on_tap_pressed() override { log("pressed"); }
  void on_tap_released() override { log("released"); }
  void on_back_key() override { log("back"); }
  void on_ad_reply(const AsyncReply& r) override { log("reply" + std::to_string(int(r.values.at("id")))); }
  // Either callback may stay empty: the handlers check first, because calling an empty
  // std::function throws. The handler logs before it calls back, so its own entry precedes
  // whatever the callback causes.
  std::function<void(int)> on_timer_cb;
  std::function<void()> on_frame_cb;

 private:
  void log(const std::string& what) {
    // Entries read frame:name:event, such as "1:a:begin". The frame number is taken at the moment
    // of the call, which lets of_frame pick out one frame later.
    trace.push_back(std::to_string(world().frame) + ":" + name_ + ":" + what);
  }
  std::string name_;
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { trace.clear(); }
  std::vector<std::string> of_frame(int64_t f) {
    std::vector<std::string> out;
    // The colon belongs to the prefix, so asking for frame 1 does not also match entries of frame
    // 10.
    std::string prefix = std::to_string(f) + ":";
    for (auto& t : trace)
      if (t.rfind(prefix, 0) == 0) out.push_back(t.substr(prefix.size()));
    return out;
  }
  // Must stay declared before world, which is constructed from it: members are built in
  // declaration order and destroyed in reverse.
  Platform platform;
  World world{platform, 1};
};

TEST_F(WorldTest, TimerArmedWithKFiresKFramesLaterRoundedAndAtLeastOne) {
  struct Case {
    double k;
    int64_t fires;
  };
  // 2.4 rounds down to 2 and 2.5 rounds up to 3, while 0 and -5 are raised to the minimum of 1.
  for (Case c : {Case{90, 90}, Case{1, 1}, Case{0, 1}, Case{-5, 1}, Case{2.4, 2}, Case{2.5, 3}}) {
    trace.clear();
    // Restarting the count at 0 makes the frame in which the timer fires equal to its delay.
    world.frame = 0;
    auto* p = world.create<Probe>(0, 0, "p");
    p->arm(3, c.k);
    EXPECT_EQ(p->timer_left(3), c.fires);
    while (world.frame < 100) world.run_frame(false);
    int fired = 0;
    for (auto& t : trace)
      if (t == std::to_string(c.fires) + ":p:timer3") ++fired;
    EXPECT_EQ(fired, 1) << c.k;
    EXPECT_FALSE(p->timer_running(3));
    p->destroy();
    world.run_frame(false);
  }
}

TEST_F(WorldTest, RearmingRestartsAndPendingTimersAreReported) {
  auto* p = world.create<Probe>(0, 0, "p");
  p->arm(0, 5);
  world.run_frame(false);
  world.run_frame(false);
  p->arm(0, 5, true);  // restarted in frame 2: fires in frame 7
  EXPECT_TRUE(world.has_pending());
  // Runs frames 3 to 6, past frame 5, where the first arming would have come due.
  for (int i = 0; i < 4; ++i) world.run_frame(false);
  EXPECT_TRUE(of_frame(6) == std::vector<std::string>({"p:begin", "p:frame", "p:end"}));
  world.run_frame(false);
  // Index 1, because the timer phase comes straight after begin.
  EXPECT_EQ(of_frame(7)[1], "p:timer0");
  EXPECT_FALSE(world.has_pending());
}

TEST_F(WorldTest, PhasesRunInOrderOverEntitiesInCreationOrder) {
  world.create<Probe>(0, 0, "a");
  // Only b gets a sprite, and with it an area to tap, so a is expected to see neither pressed nor
  // released.
  world.create<Probe>(0, 0, "b")->sprite = spr("sp_main_ore");
  world.find(1)->arm(1, 1);
  platform.replies.push_back(AsyncReply{{{"id", 101}}});
  world.input.back = true;
  world.input.touch[0].pressed = true;
  world.input.touch[0].released = true;
  world.run_frame(true);
  std::vector<std::string> expected = {
      "a:reply101", "b:reply101", "a:begin", "b:begin", "a:timer1", "a:back", "b:back",
      "b:pressed",  "b:released", "a:frame", "b:frame", "a:end",    "b:end",  "a:draw",
      "b:draw"};
  EXPECT_EQ(of_frame(1), expected);
}

TEST_F(WorldTest, CreatedJoinsFromTheNextPhaseAndDestroyedLeavesAtOnce) {
  auto* a = world.create<Probe>(0, 0, "a");
  auto* b = world.create<Probe>(0, 0, "b");
  a->on_frame_cb = [&] {
    // Limits the change to the first frame. It happens during a's turn in the frame phase: b has
    // not had its turn and gets no further calls, while c first appears in the end phase.
    if (world.frame == 1) {
      world.create<Probe>(0, 0, "c");
      b->destroy();
    }
  };
  world.run_frame(true);
  auto f1 = of_frame(1);
  EXPECT_EQ(f1, (std::vector<std::string>{"a:begin", "b:begin", "a:frame", "a:end", "c:end",
                                          "a:draw", "c:draw"}));
  EXPECT_EQ(world.all<Probe>().size(), 2u);
}

TEST_F(WorldTest, GreaterDepthDrawsFirstTiesInCreationOrder) {
  // The two mids keep the default depth, which has to sort between 10 and -5.
  world.create<Probe>(0, 0, "front")->depth = -5;
  world.create<Probe>(0, 0, "back")->depth = 10;
  world.create<Probe>(0, 0, "mid1");
  world.create<Probe>(0, 0, "mid2");
  world.run_frame(true);
  std::vector<std::string> draws;
  // Keeps only entries ending in the five characters ":draw"; the length check stops the
  // subtraction from wrapping below zero.
  for (auto& t : of_frame(1))
    if (t.size() > 5 && t.substr(t.size() - 5) == ":draw") draws.push_back(t);
  EXPECT_EQ(draws, (std::vector<std::string>{"back:draw", "mid1:draw", "mid2:draw", "front:draw"}));
}

TEST_F(WorldTest, AreaIsTheSpriteBoxAtPositionAndScale) {
  auto* p = world.create<Probe>(1024, 1024, "p");
  p->sprite = spr("sp_main_ore");  // 760 x 760, centred
  // Half of 760 is 380, scaled to 190, so an offset of 189 is inside and 191 is outside.
  p->xscale = p->yscale = 0.5;
  EXPECT_TRUE(p->area_contains(1024 + 189, 1024 - 189));
  EXPECT_FALSE(p->area_contains(1024 + 191, 1024));
  // At full width the half extent is 380 again, so 379 to the left is still inside.
  p->xscale = -1;  // mirrored: same box
  EXPECT_TRUE(p->area_contains(1024 - 379, 1024));
}

}  // namespace
}  // namespace pr
