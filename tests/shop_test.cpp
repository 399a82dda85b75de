// The shop in process: the mouse wheel on the list screens, and the set-up of
// the achievement cells the shop creates.
#include <string>

#include <gtest/gtest.h>

#include "achievements/achiev_tab.h"
#include "core/controller.h"
#include "core/globals.h"
#include "headless_game.h"
#include "shop/button_shop.h"
#include "shop/shop.h"
#include "shop/shop_tab.h"

namespace pr::test {
namespace {

// A headless game and the shop's controls.
class ShopGame : public HeadlessGame {
 protected:
  Shop& shop() { return *world().first<Shop>(); }
  // The mouse stands at (x, y), not pressed; the wheel turns by pixels this frame.
  void wheel(double x, double y, double pixels) {
    TouchPoint& t = world().input.touch[0];
    t.x = t.raw_x = x;
    t.y = t.raw_y = y;
    world().input.wheel_pixels = pixels;
    frames(1);
  }
  void press_and_release(double x, double y) {
    TouchPoint& t = world().input.touch[0];
    t.x = x;
    t.y = y;
    t.pressed = t.held = true;
    frames(1);
    t.released = true;
    t.held = false;
    frames(1);
  }
  void open_shop() {
    const ButtonShop& b = *world().first<ButtonShop>();
    Entity::Box a = b.area();
    press_and_release((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    frames(60);
  }
};

TEST_F(ShopGame, MouseWheelScrollsTheListAsADragOfTheSamePixelsWould) {
  // On the main screen the wheel does nothing.
  const double start = shop().y;
  wheel(700, 1500, -40);
  frames(5);
  EXPECT_EQ(shop().y, start);

  open_shop();
  const double rest = shop().y;
  wheel(700, 1500, -40);
  EXPECT_NEAR(rest - shop().y, 37.5, 1e-9);  // the frame of the turn, less friction
  const double turned = shop().y;
  frames(1);
  EXPECT_NEAR(turned - shop().y, 35, 1e-9);
  frames(40);
  EXPECT_NEAR(turned - shop().y, 262.5, 1e-9);  // the glide of a released drag
  EXPECT_EQ(shop().v, 0);

  // Turning towards the top beyond the bound eases back; over the upper half nothing moves.
  const double glided = shop().y;
  wheel(700, 800, 100);
  frames(1);
  EXPECT_EQ(shop().y, glided);
  wheel(700, 1500, 400);
  frames(80);
  EXPECT_NEAR(shop().y, 2048 / 2 - 120, 1e-3);
}

TEST_F(ShopGame, WhileAPopupIsOpenNoButtonScrollingOrBuyingStarts) {
  global.ore_count = 1000;
  global.popup_open = 1;
  const ButtonShop& b = *world().first<ButtonShop>();
  Entity::Box a = b.area();
  press_and_release((a.left + a.right) / 2, (a.top + a.bottom) / 2);
  EXPECT_EQ(global.screen, 0);

  global.popup_open = 0;
  open_shop();
  ASSERT_EQ(global.screen, 1);
  global.popup_open = 1;
  const double y = shop().y;
  TouchPoint& t = world().input.touch[0];
  t.x = 700;
  t.y = t.raw_y = 1500;
  t.pressed = t.held = true;
  frames(1);
  t.y = t.raw_y = 1400;
  frames(1);
  t.released = true;
  t.held = false;
  frames(3);
  EXPECT_NEAR(shop().y, y, 1e-3);  // at rest but for the last of the ease
  ShopTab* row = shop_row(world(), 1);
  press_and_release(row->x, row->y);
  frames(2);
  EXPECT_EQ(shop().shop_upgrade[1][0], 0);
  global.popup_open = 0;
  press_and_release(row->x, row->y);
  frames(2);
  EXPECT_EQ(shop().shop_upgrade[1][0], 1);
}

TEST_F(ShopGame, AchievementCellsSetThemselvesUpAndTheLastStartsTheRestore) {
  EXPECT_EQ(world().all<AchievTab>().size(), 100u);
  EXPECT_EQ(shop().timer_left(0), -1);
  frames(1);
  EXPECT_EQ(world().all<AchievTab>().size(), 84u);  // numbers not in use removed themselves
  EXPECT_EQ(shop().achiev_list.size(), 84u);
  EXPECT_EQ(shop().timer_left(0), 5);

  struct Case {
    int num, slot;
    const char* sprite;
    int image;
    const char* name;
    const char* description;
    double level;
  };
  const Case cases[] = {
      {1, 1, "sp_achiev_wealth", 0, "Wealth I", "Get 10000 ore pieces", 0},
      {9, 9, "sp_achiev_wealth", 8, "Wealth IX", "Get 100000000000000000000 ore pieces", 0},
      {11, 10, "sp_achiev_indus", 0, "Industrialization I", "Get 1000 ore pieces automatically", 0},
      {25, 21, "sp_achiev_menejment", 4, "Micromanagement V", "Perform 100000 clicks", 0},
      {31, 22, "sp_achiev_combo", 0, "Combo I", "Get 10 bonus percents", 0},
      {47, 34, "sp_achiev_infra", 6, "Infrastructure VII", "Buy 6000 items and/or upgrades", 0},
      {51, 35, "sp_item_1", 0, "Pickaxe ", "Buy \"Pickaxe\" ", 1},
      {100, 84, "sp_item_50", 0, "Epic upgrade ", "Buy \"Epic upgrade\" ", 1},
  };
  for (const Case& c : cases) {
    const AchievTab* cell = achievement_cell(world(), c.num);
    ASSERT_NE(cell, nullptr) << c.num;
    EXPECT_EQ(cell->sur_num, c.slot) << c.num;
    EXPECT_EQ(sprite_info(cell->ach_sprite).name, c.sprite) << c.num;
    EXPECT_EQ(cell->ach_image, c.image) << c.num;
    EXPECT_EQ(cell->ach_name, c.name) << c.num;
    EXPECT_EQ(cell->ach_description, c.description) << c.num;
    EXPECT_EQ(cell->ach_upgrade, c.level) << c.num;
    EXPECT_EQ(cell->ach_preff, c.num > 50 ? "I" : "") << c.num;
  }
  for (int unused : {10, 18, 20, 26, 30, 37, 40, 48, 50})
    EXPECT_EQ(achievement_cell(world(), unused), nullptr) << unused;

  frames(5);
  // The restore placed the cells six to a row in number order.
  const AchievTab* last = achievement_cell(world(), 100);
  EXPECT_EQ(last->hor, 5);
  EXPECT_EQ(last->vert, 13);
  const AchievTab* pick = achievement_cell(world(), 51);
  EXPECT_EQ(pick->hor, 4);
  EXPECT_EQ(pick->vert, 5);
  EXPECT_EQ(shop().main_upgr_list.size(), 17u);
}

}  // namespace
}  // namespace pr::test
