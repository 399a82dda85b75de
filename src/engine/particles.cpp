/*
 * Spawns particles, moves them one frame at a time and hands their looks to the canvas. burst
 * draws each particle's random values once, step changes them from frame to frame, and draw copies
 * the current state into a snapshot, so later steps don't alter a picture already handed over.
 * Angles are in degrees while y grows downwards, hence the negated sines.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas.h"

namespace pr {

namespace {
constexpr double kRad = std::numbers::pi / 180.0;
}

void ParticleSystem::burst(const ParticleType& t, double x, double y, int count) {
  for (int i = 0; i < count; ++i) {
    Particle p{};
    p.sprite = t.sprite;
    p.x = x;
    p.y = y;
    p.size = random_.uniform(t.size_min, t.size_max);
    p.size_incr = t.size_incr;
    p.xscale = t.xscale;
    p.yscale = t.yscale;
    p.color = t.color;
    p.alpha = t.alpha;
    p.speed = random_.uniform(t.speed_min, t.speed_max);
    p.speed_incr = t.speed_incr;
    double dir = random_.uniform(t.dir_min, t.dir_max) * kRad;
    p.dir_x = std::cos(dir);
    p.dir_y = -std::sin(dir);
    p.dir_wiggle = t.dir_wiggle;
    p.gravity_x = std::cos(t.gravity_dir * kRad) * t.gravity;
    // A gravity_dir of 270 has a sine of -1, so the pull on y is +gravity, down the screen.
    p.gravity_y = -std::sin(t.gravity_dir * kRad) * t.gravity;
    p.angle = random_.uniform(t.orient_min, t.orient_max);
    p.angle_incr = t.orient_incr;
    p.orient_relative = t.orient_relative;
    p.additive = t.additive;
    p.life = t.life;
    particles_.push_back(p);
  }
}

void ParticleSystem::step() {
  for (auto& p : particles_) {
    // Braking ends at rest; a negative speed would send the particle backwards.
    p.speed = std::max(0.0, p.speed + p.speed_incr);
    if (p.dir_wiggle != 0) {
      double a = random_.uniform(-p.dir_wiggle, p.dir_wiggle) * kRad;
      double c = std::cos(a), s = std::sin(a);
      // Turns the unit vector without changing its length; both parts need the old values, so
      // neither is stored before both are computed.
      double dx = p.dir_x * c + p.dir_y * s, dy = -p.dir_x * s + p.dir_y * c;
      p.dir_x = dx;
      p.dir_y = dy;
    }
    p.fall_x += p.gravity_x;
    p.fall_y += p.gravity_y;
    p.x += p.dir_x * p.speed + p.fall_x;
    p.y += p.dir_y * p.speed + p.fall_y;
    p.size = std::max(0.0, p.size + p.size_incr);
    if (!p.orient_relative) p.angle += p.angle_incr;
    // A particle with life 1 is gone after its first step.
    --p.life;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
}

void ParticleSystem::draw(Canvas& canvas) const {
  auto snap = std::make_shared<ParticleSnapshot>();
  snap->particles.reserve(particles_.size());
  for (const auto& p : particles_) {
    double angle = p.angle;
    // The round point shape looks the same at every angle.
    if (p.orient_relative && p.sprite >= 0) {
      // Uses the whole velocity, fall included: straight down, (0, 5), gives -90 degrees.
      double vx = p.dir_x * p.speed + p.fall_x, vy = p.dir_y * p.speed + p.fall_y;
      angle = std::atan2(-vy, vx) / kRad;
    }
    snap->particles.push_back(
        {p.sprite, p.x, p.y, p.size, p.xscale, p.yscale, angle, p.color, p.alpha, p.additive});
  }
  canvas.particles(std::move(snap), static_cast<int>(particles_.size()));
}

}  // namespace pr
