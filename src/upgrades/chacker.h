#pragma once
// The poller of the video-ad network: it keeps asking whether videos are available. Nobody
// reads its answers; the offer popup asks the networks itself.
#include "engine/entity.h"

namespace pr {

class Chacker : public Entity {
 public:
  static constexpr std::string_view kKind = "chacker";
  Chacker() : Entity(kKind) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_frame() override;
  void on_draw() override {}
  void dump_fields(nlohmann::json& out) const override;

  double avai = 0;  // a rewarded video is available (every 150 frames)
  double avac = 0;  // a video is available (every frame)

 private:
  void poll();
};

}  // namespace pr
