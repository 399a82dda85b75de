#pragma once
// The panel's Facebook button: a feed post of the statistics text.
#include "social/sharing_button.h"

namespace pr {

// The panel's Facebook button: a feed post of the statistics text.
class SharingFb : public SharingButton {
 public:
  static constexpr std::string_view kKind = "sharing_fb";
  SharingFb() : SharingButton(kKind, 1) {}
  void on_tap_released() override;

 protected:
  void act() override;
};

}  // namespace pr
