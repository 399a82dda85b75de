#pragma once
// The tappable area of the big ore; the controller draws it and tests taps on it.
#include "engine/entity.h"

namespace pr {

class Ore : public Entity {
 public:
  static constexpr std::string_view kKind = "ore";
  Ore() : Entity(kKind) {}
  void on_create() override;
  void on_frame() override;
  void on_draw() override {}
  // The ore is not tappable on the statistics screen, where the share panel covers it.
  bool takes_taps() const override;
};

}  // namespace pr
