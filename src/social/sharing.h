#pragma once
// The share panel above the statistics screen, carrying its three buttons.
#include "engine/entity.h"

namespace pr {

// The share panel: fades in when the statistics screen opens, out when it is left.
class Sharing : public Entity {
 public:
  static constexpr std::string_view kKind = "sharing";
  Sharing() : Entity(kKind) {}

  void on_create() override;
  void on_frame() override;
  void on_timer(int n) override;
  void dump_fields(nlohmann::json& out) const override;

  double mode = 0;       // 0 fading in, 1 shown, 2 fading out
  double pluss = 0.083;  // fade step per frame
};

// Creates the share panel unless one exists (a panel still fading out stays the one).
void open_sharing(World& w);
// Starts the fade-out of the share panel, if there is one.
void close_sharing(World& w);

}  // namespace pr
