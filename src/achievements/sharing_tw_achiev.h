#pragma once
// The Twitter button of the unlock popup: a prepared tweet of the achievement text.
#include "achievements/achiev_share_button.h"

namespace pr {

// Opens the tweet page with the achievement text and earns the popup's reward.
class SharingTwAchiev : public AchievShareButton {
 public:
  static constexpr std::string_view kKind = "sharing_tw_achiev";
  SharingTwAchiev(int target_id, double at_depth)
      : AchievShareButton(kKind, target_id, at_depth, 735, 2, 5) {}

 protected:
  void post() override;
  void share_others() override;
};

}  // namespace pr
