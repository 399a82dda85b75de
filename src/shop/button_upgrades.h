#pragma once
// The upgrades button, whose badge counts the upgrades the player can pay.
#include "shop/nav_button.h"

namespace pr {

// The bottom button of the upgrades screen.
class ButtonUpgrades : public NavButton {
 public:
  static constexpr std::string_view kKind = "button_upgrades";
  ButtonUpgrades() : NavButton(kKind, 2) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 protected:
  const std::string& label() const override;
};

}  // namespace pr
