#pragma once
// The base of every game object: its place, picture, twelve frame timers and
// the handlers the frame loop calls. Each kind of entity is a subclass.
#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets.h"
#include "engine/services.h"

namespace pr {

class World;

constexpr int kTimers = 12;

class Entity {
 public:
  explicit Entity(std::string_view kind) : kind_(kind) {}
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // Handlers, called by the frame loop (see World for the order).
  virtual void on_create() {}
  virtual void on_begin_frame() {}
  virtual void on_timer(int /*n*/) {}
  virtual void on_back_key() {}
  virtual void on_tap_pressed() {}
  virtual void on_tap_released() {}
  virtual void on_frame() {}
  virtual void on_end_frame() {}
  virtual void on_draw();  // by default draws the entity's sprite
  virtual void on_scene_end() {}
  virtual void on_game_end() {}
  virtual void on_ad_reply(const AsyncReply& /*reply*/) {}

  // The entity's own fields for the state dump, under their game names.
  virtual void dump_fields(nlohmann::json& /*out*/) const {}
  // True for kinds that answer taps over their area, through the tap handlers or
  // by testing touches themselves; the script runner's tap-on aims at those.
  virtual bool takes_taps() const { return false; }

  // Arms timer n to fire k frames from now (k rounded, at least 1); restarts a running one.
  // A pending timer is a one-shot step that closing the game lets finish first.
  void arm(int n, double k, bool pending = false);
  void disarm(int n);
  bool timer_running(int n) const { return timer_[n] >= 0; }
  // Frames left on timer n, or -1 when it is not running.
  int64_t timer_left(int n) const;
  bool has_pending_timer() const;

  // The sprite's box at the entity's position and scales.
  struct Box {
    double left, top, right, bottom;
  };
  Box area() const;
  bool area_contains(double px, double py) const;

  void destroy();
  bool alive() const { return alive_; }
  std::string_view kind() const { return kind_; }
  int id() const { return id_; }
  World& world() const { return *world_; }

  // Public state every entity has.
  double x = 0, y = 0;
  double depth = 0;
  SpriteId sprite = -1;
  double image_index = 0;
  double image_speed = 0;
  double xscale = 1, yscale = 1;
  double image_angle = 0;
  double alpha = 1;
  bool visible = true;

 private:
  friend class World;
  std::string_view kind_;
  World* world_ = nullptr;
  int id_ = 0;
  bool alive_ = true;
  std::array<int64_t, kTimers> timer_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // frame it fires in
  std::array<bool, kTimers> pending_{};
  int64_t next_fire_ = INT64_MAX;  // the earliest frame a timer fires in, so idle entities cost nothing
};

// A picture as a dump names it: its manifest name, or null for none.
nlohmann::json sprite_dump_name(SpriteId s);

}  // namespace pr
