// Achievements in process: the grid's hit test, details popup and lost images,
// the cup beside the boost button, and the claim's repair of a wrong count.
#include <string>

#include <gtest/gtest.h>

#include "achievements/achiev_cup.h"
#include "achievements/achiev_popup_check.h"
#include "achievements/achiev_surface.h"
#include "achievements/achiev_tab.h"
#include "achievements/closer.h"
#include "achievements/ready_list.h"
#include "core/controller.h"
#include "core/globals.h"
#include "platform/system/ini_file.h"
#include "headless_game.h"
#include "shop/button_stats.h"
#include "shop/shop.h"
#include "upgrades/bonus_button.h"

namespace pr::test {
namespace {

// A headless game ten frames in.
class AchievGame : public HeadlessGame {
 protected:
  AchievGame() { frames(10); }
  Controller& controller() { return *world().first<Controller>(); }
  void press(double x, double y) {
    TouchPoint& t = world().input.touch[0];
    t.x = t.raw_x = x;
    t.y = t.raw_y = y;
    t.pressed = t.held = true;
    frames(1);
  }
  void release(double x, double y) {
    TouchPoint& t = world().input.touch[0];
    t.x = t.raw_x = x;
    t.y = t.raw_y = y;
    t.released = true;
    t.held = false;
    frames(1);
  }
  void tap(double x, double y) {
    press(x, y);
    release(x, y);
  }
  // Opens the statistics screen and scrolls the page so that the grid's top
  // edge lies at 1004.
  void open_grid() {
    Entity::Box b = world().first<ButtonStats>()->area();
    tap((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    frames(20);
    world().first<Shop>()->y = -200;
    frames(1);
  }
  // The centre of the cell in column a and row b of the grid as drawn.
  double cell_x(int a) { return 1008 - 512 + 85 + 170 * a; }
  double cell_y(int b) { return world().first<Shop>()->y + 1024 + 180 + 85 + 170 * b; }
  const AchievPopupCheck* details() { return world().first<AchievPopupCheck>(); }
  int surface_draws() {
    int n = 0;
    for (const DrawCmd& c : world().canvas.frame()) n += c.op == DrawOp::surface;
    return n;
  }

};

TEST_F(AchievGame, ATapOnACellOpensItsDetails) {
  open_grid();
  struct Case {
    int column, row, num;
    std::string name, preff, postf;
    int badge;
  };
  const Case cases[] = {
      {0, 0, 1, "Wealth I", "", "", 0},
      {2, 1, 9, "Wealth IX", "", "", 0},
      {0, 3, 23, "Micromanagement III", "", "", 0},
      // A locked item cell shows its first level.
      {4, 5, 51, "Pickaxe ", "I", "10 times", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    tap(cell_x(c.column), cell_y(c.row));
    frames(1);
    ASSERT_NE(details(), nullptr);
    const AchievTab& cell = *achievement_cell(world(), c.num);
    EXPECT_EQ(details()->achiev_name, c.name);
    EXPECT_EQ(details()->achiev_description, cell.ach_description);
    EXPECT_EQ(details()->achiev_sprite, cell.ach_sprite);
    EXPECT_EQ(details()->achiev_image, cell.ach_image);
    frames(1);
    EXPECT_EQ(details()->achiev_preff, c.preff);
    EXPECT_EQ(details()->achiev_postf, c.postf);
    EXPECT_EQ(details()->achiev_num, c.badge);
    EXPECT_EQ(global.popup_open, 1);
    ASSERT_TRUE(world().exists<Closer>());
    // A press off the panel closes it and opens nothing, for it came while the popup was open.
    tap(700, 300);
    frames(12);
    EXPECT_EQ(details(), nullptr);
    EXPECT_FALSE(world().exists<Closer>());
    EXPECT_EQ(global.popup_open, 0);
  }
}

TEST_F(AchievGame, TapsThatMustNotOpenACell) {
  open_grid();
  // A tap that moved 5 units between press and release.
  press(cell_x(1), cell_y(1));
  release(cell_x(1) + 5, cell_y(1));
  frames(2);
  EXPECT_EQ(details(), nullptr);
  // Beyond the last slot, above the grid, right of it, and in the margin left of it.
  for (auto [x, y] : {std::pair{cell_x(1), cell_y(13) + 170}, std::pair{cell_x(1), cell_y(0) - 200},
                      std::pair{cell_x(5) + 100, cell_y(2)}, std::pair{cell_x(0) - 100, cell_y(2)}}) {
    tap(x, y);
    frames(2);
    EXPECT_EQ(details(), nullptr) << x << "," << y;
  }
  // While a popup is open.
  global.popup_open = 1;
  tap(cell_x(1), cell_y(1));
  frames(2);
  global.popup_open = 0;
  EXPECT_EQ(details(), nullptr);
  // On the main screen the grid is neither drawn nor tappable.
  world().input.back = true;
  frames(10);
  EXPECT_EQ(global.screen, 0);
  EXPECT_EQ(surface_draws(), 0);
  tap(cell_x(1), cell_y(1));
  frames(2);
  EXPECT_EQ(details(), nullptr);
}

TEST_F(AchievGame, TheBackKeyClosesTheDetailsPopupAndNotTheScreen) {
  open_grid();
  tap(cell_x(0), cell_y(0));
  frames(3);
  ASSERT_NE(details(), nullptr);
  world().input.back = true;
  frames(12);
  EXPECT_EQ(details(), nullptr);
  EXPECT_EQ(global.screen, 3);
  EXPECT_EQ(global.popup_open, 0);
}

TEST_F(AchievGame, LostImagesAreRenderedAgainAndTheGridIsMissingForOneFrame) {
  open_grid();
  EXPECT_EQ(surface_draws(), 3);
  // The page scrolled up: image 0 is cut at the middle of the view.
  const DrawCmd* first = nullptr;
  for (const DrawCmd& c : world().canvas.frame())
    if (c.op == DrawOp::surface && !first) first = &c;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->y, 1024);
  EXPECT_EQ(first->top, 20);  // the 20 rows above the middle are cut
  EXPECT_EQ(first->height, 1024 - 20);

  world().canvas.lose_surfaces();
  frames(1);
  EXPECT_EQ(surface_draws(), 0);
  frames(1);
  EXPECT_EQ(surface_draws(), 3);
  EXPECT_TRUE(world().canvas.surface_exists(controller().achiev_surf2));
  // The rendering is part of the frame's drawing: 84 backgrounds, 84 pictures, 50 badges.
  int into_images = 0;
  for (const DrawCmd& c : world().canvas.frame()) into_images += c.target >= 0;
  EXPECT_EQ(into_images, 84 + 84 + 50);
  // And nothing is rendered while nothing changed.
  frames(1);
  into_images = 0;
  for (const DrawCmd& c : world().canvas.frame()) into_images += c.target >= 0;
  EXPECT_EQ(into_images, 0);
}

TEST_F(AchievGame, TheCupMakesRoomForTheBoostButton) {
  controller().ready_list().push_back("1 0-90");
  frames(1);
  const AchievCup& cup = *world().first<AchievCup>();
  const double home = 432 + 1152 - 138;
  EXPECT_TRUE(cup.visible);
  EXPECT_EQ(cup.x, home);
  EXPECT_EQ(cup.y, 350);
  world().create<BonusButton>(0, 0);  // the boost button, which the cup makes room for
  frames(1);
  EXPECT_EQ(cup.x, home - 168);
  global.boost_mode = 1;
  controller().boost_time = 100;
  frames(1);
  EXPECT_EQ(cup.x, home - 168 - 207);
  global.boost_mode = 0;
}

// The claim's repair of a count that disagrees with the list in memory.
TEST(ReadyList, AClaimRebuildsTheListWhenTheCountDisagrees) {
  TempDir dir;
  IniFileStore ini(dir.path(), nullptr);
  ini.open("Save.sav");
  ini.write_real(kReadySection, "0", 3);
  ini.write_string(kReadySection, "2", "1 0-90");
  ini.write_string(kReadySection, "5", "31 0-90");
  std::vector<std::string> list{"stale"};
  EXPECT_EQ(take_oldest_ready_entry(ini, list), "1 0-90");
  EXPECT_EQ(list, std::vector<std::string>{"31 0-90"});
  EXPECT_FALSE(ini.key_exists(kReadySection, "2"));
  EXPECT_EQ(ini.read_real(kReadySection, "0", -1), 1);

  // A count with no entry keys behind it is set to 0 and nothing is claimed; the
  // next claim finds the disagreement and empties the list.
  ini.key_delete(kReadySection, "5");
  ini.write_real(kReadySection, "0", 1);
  EXPECT_EQ(take_oldest_ready_entry(ini, list), std::nullopt);
  EXPECT_EQ(ini.read_real(kReadySection, "0", -1), 0);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(take_oldest_ready_entry(ini, list), std::nullopt);
  EXPECT_TRUE(list.empty());
  ini.close();
}

TEST(ReadyList, EntriesParseIntoNumberLevelAndReward) {
  auto e = parse_ready_entry("52 3-96");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, 52);
  EXPECT_EQ(e->level, 3);
  EXPECT_EQ(e->reward, 96);
  EXPECT_EQ(parse_ready_entry("21 0-90.5")->reward, 90.5);
  // Texts an edited save may hold name nothing the game can show.
  for (const char* bad : {"0", "", "21", "21 0", "x 0-90", "10 0-90", "18 0-1", "101 0-1",
                          "21 2-90", "52 0-90", "52 1-90", "52 6-90", "-5 0-1", "21 0x-5"})
    EXPECT_FALSE(parse_ready_entry(bad)) << bad;
}

}  // namespace
}  // namespace pr::test
