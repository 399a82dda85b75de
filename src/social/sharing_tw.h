#pragma once
// The panel's Twitter button: the prepared tweet of the statistics text, in the browser.
#include "social/sharing_button.h"

namespace pr {

// The panel's Twitter button: the prepared tweet of the statistics text, in the browser.
class SharingTw : public SharingButton {
 public:
  static constexpr std::string_view kKind = "sharing_tw";
  SharingTw() : SharingButton(kKind, 2) {}

 protected:
  void act() override;
};

}  // namespace pr
