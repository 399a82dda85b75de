#pragma once
// The offer of a boost for an advertisement: it asks the ad networks for a video (or an
// interstitial), walks the fallback chain when a video fails, and grants the boost.
#include "engine/entity.h"

namespace pr {

// The popup; its own area, the one it takes taps on, is its button.
class BoostPopup : public Entity {
 public:
  static constexpr std::string_view kKind = "boost_popup";
  BoostPopup() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_back_key() override;
  void on_tap_released() override;
  void on_frame() override;
  void on_draw() override;
  void on_ad_reply(const AsyncReply& reply) override;
  void dump_fields(nlohmann::json& out) const override;
  bool takes_taps() const override { return true; }

  // The backdrop's opacity is the entity's alpha.
  double fading = 0;     // 0 fading in, 1 shown, 2 fading out
  double ads_ready = 0;  // 1 when an advertisement could be shown as the popup opened
  double preparing = 0;  // 1 once an advertisement was asked for
  double boost_time = 0;  // the minutes the offer names
  double press = 0;       // the button's press: 0 idle, 1 shrinking, 2 growing
  double mmin = 0.045;
  double trys = 0, trys2 = 0;  // how far the fallback chain has gone
  double plash_x = 0, plash_y = 0, p_sdv = 404;

 private:
  bool interstitial_ready();
  void show_interstitial();
};

}  // namespace pr
