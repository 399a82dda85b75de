#pragma once
// The statistics button; the bar's shop button draws it, and the statistics page
// it will carry belongs to the statistics screen.
#include "shop/nav_button.h"

namespace pr {

// The bottom button of the statistics screen.
class ButtonStats : public NavButton {
 public:
  static constexpr std::string_view kKind = "button_stats";
  ButtonStats() : NavButton(kKind, 3) {}

  void on_draw() override {}
  void dump_fields(nlohmann::json& out) const override;

  double ready = 0;  // 1 once the statistics texts are built after the screen opened

 protected:
  const std::string& label() const override;
};

}  // namespace pr
