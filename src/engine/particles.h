#pragma once
// A particle system: kinds of particle with their motion settings, bursts
// emitted at points, stepped once a frame and drawn as one call.
#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/color.h"
#include "engine/random.h"

namespace pr {

class Canvas;

// How one kind of particle looks and moves; ranges are drawn per particle.
struct ParticleType {
  SpriteId sprite = -1;  // -1: the platform's point shape
  double size_min = 1, size_max = 1, size_incr = 0;
  double xscale = 1, yscale = 1;
  Color color = kUntinted;
  double alpha = 1;
  double speed_min = 0, speed_max = 0, speed_incr = 0;
  double dir_min = 0, dir_max = 0, dir_wiggle = 0;  // degrees; wiggle: up to this much per frame
  double gravity = 0, gravity_dir = 270;            // 270 is downwards
  double orient_min = 0, orient_max = 0, orient_incr = 0;
  bool orient_relative = false;  // point along the direction of motion
  bool additive = false;
  int life = 1;  // frames
};

// One live particle. Its own motion (a speed along a direction) and what
// gravity has added so far are kept apart, so a step needs no trigonometry
// beyond the turn of a wobbling direction.
struct Particle {
  SpriteId sprite;
  double x, y;
  double size, size_incr, xscale, yscale;
  Color color;
  double alpha;
  double speed, speed_incr;
  double dir_x, dir_y;  // unit vector of the own motion, y downwards
  double dir_wiggle;    // degrees per frame at most
  double gravity_x, gravity_y;  // gravity's pull per frame
  double fall_x, fall_y;        // the velocity gravity has built up
  double angle, angle_incr;     // degrees; relative ones point along the motion when drawn
  bool orient_relative, additive;
  int life;
};

// What a renderer needs of one particle.
struct ParticleView {
  SpriteId sprite;  // -1: the point shape
  double x, y, size, xscale, yscale, angle;
  Color color;
  double alpha;
  bool additive;
};

// The particles of one frame, as drawn.
struct ParticleSnapshot {
  std::vector<ParticleView> particles;
};

class ParticleSystem {
 public:
  explicit ParticleSystem(Random& random) : random_(random) {}
  // Emits count particles of a kind at a point.
  void burst(const ParticleType& type, double x, double y, int count);
  // Moves every particle one frame on and removes the expired ones.
  void step();
  void draw(Canvas& canvas) const;
  size_t count() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  Random& random_;
  std::vector<Particle> particles_;
};

}  // namespace pr
