#pragma once
// A test fixture for games run in process: a headless game on a fresh data directory, one raw
// pixel to a scene unit.
#include <memory>

#include <gtest/gtest.h>

#include "engine/world.h"
#include "runner/headless_host.h"
#include "scenario.h"

namespace pr::test {

// The game at 1152x2048 raw pixels with seed 7, and its world.
class HeadlessGame : public ::testing::Test {
 protected:
  HeadlessGame() {
    HeadlessSettings s;
    s.data_dir = dir.path();
    s.display_width = 1152;
    s.display_height = 2048;
    s.seed = 7;
    host = std::make_unique<HeadlessHost>(s);
  }
  World& world() { return host->game().world(); }
  void frames(int n) { host->run_frames(n); }

  TempDir dir;
  std::unique_ptr<HeadlessHost> host;
};

}  // namespace pr::test
