#pragma once
// The shop button, which also draws the bar behind the buttons with its light
// strip, keeps the bar moving with the screen transition and counts buyable items.
#include "shop/nav_button.h"

namespace pr {

// The bottom button of the shop screen, and the bar.
class ButtonShop : public NavButton {
 public:
  static constexpr std::string_view kKind = "button_shop";
  ButtonShop() : NavButton(kKind, 1) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_end_frame() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // The bar behind the buttons: the light strip, the bottom tiles and their gradient.
  void draw_bar(Canvas& canvas) const;

  double moving = 0;  // 1 while a screen transition runs
  double light_alpha = 0.4, light_changing = 0.001;

 protected:
  const std::string& label() const override;
  void pressed() override { arm(0, 5); }
};

}  // namespace pr
