#pragma once
// The Facebook button of the unlock popup: a feed post of the achievement text.
#include "achievements/achiev_share_button.h"

namespace pr {

// Posts the achievement to the player's feed and earns the popup's reward.
class SharingFbAchiev : public AchievShareButton {
 public:
  static constexpr std::string_view kKind = "sharing_fb_achiev";
  SharingFbAchiev(int target_id, double at_depth)
      : AchievShareButton(kKind, target_id, at_depth, 387, 0, 4) {}

  // Every release over it initialises the social client, whether or not it presses.
  void on_tap_released() override;

 protected:
  void post() override;
  void share_others() override;
};

}  // namespace pr
