#pragma once
// The panel's button to the maker's web page.
#include "social/sharing_button.h"

namespace pr {

// The panel's button to the maker's web page.
class SharingFc : public SharingButton {
 public:
  static constexpr std::string_view kKind = "sharing_fc";
  SharingFc() : SharingButton(kKind, 3) {}

 protected:
  void act() override;
};

}  // namespace pr
