#pragma once
// What the two gnomes beside the ore share: idle under their companions' animations, and
// during a boost a swing at the ore every 26.67 frames with a tap sound, a work sound now and
// then, and a burst of chips at the point of the hit.
#include <array>

#include "core/click_score.h"
#include "engine/entity.h"

namespace pr {

// Which gnome: the left one, drawn mirrored, or the right one.
enum class GnomeSide { left, right };

// A gnome; its own animation is the working swing.
class Gnome : public Entity {
 public:
  Gnome(std::string_view kind, GnomeSide side) : Entity(kind), side_(side) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  double is = 1.65;                 // the swing's animation speed
  double between_hits = 44 / 1.65;  // frames from one hit to the next

 protected:
  // The companion that shows the idle animation, made in the create handler.
  virtual Entity* create_companion() = 0;

 private:
  void start_work();
  void hit();
  void work_sound();
  GnomeSide side_;
  Entity* stay_ = nullptr;  // lives as long as the gnome
  OreChips chips_;  // the particle kinds, kept from hit to hit
};

// A gnome's idle companion: one of two idle animations, switched every 50 or 49 frames while
// no boost runs. It draws nothing itself; its gnome draws its frame.
class GnomeStay : public Entity {
 public:
  // The first switch comes `first` frames after creation, the others `period` apart.
  GnomeStay(std::string_view kind, std::array<SpriteId, 2> idle, double first, double period)
      : Entity(kind), idle_(idle), first_(first), period_(period) {}

  void on_create() override;
  void on_timer(int n) override;
  void on_draw() override {}

 private:
  std::array<SpriteId, 2> idle_;
  double first_, period_;
};

}  // namespace pr
