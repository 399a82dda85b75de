/*
 * Launches and moves short-lived particles. burst picks each one's starting values at random from
 * its type's ranges, step moves them all by one tick and drops the expired, and draw gives the
 * canvas a copy of the list. Angles are in degrees and turn towards negative y, so the vertical
 * part of a vector is negated wherever it is built or read back.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/canvas.h"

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
    double speed = random_.uniform(t.speed_min, t.speed_max);
    p.direction = random_.uniform(t.dir_min, t.dir_max);
    // A direction of 90 and a speed of 2 give hspeed about 0 and vspeed -2.
    p.hspeed = std::cos(p.direction * kRad) * speed;
    p.vspeed = -std::sin(p.direction * kRad) * speed;
    p.speed_incr = t.speed_incr;
    p.dir_wiggle = t.dir_wiggle;
    p.gravity = t.gravity;
    p.gravity_dir = t.gravity_dir;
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
    double speed = std::hypot(p.hspeed, p.vspeed);
    double dir = std::atan2(-p.vspeed, p.hspeed) / kRad;
    // Stopping at 0 keeps a negative speed_incr from reversing the particle. Gravity is added
    // afterwards, so it can still pull a stopped one.
    speed = std::max(0.0, speed + p.speed_incr);
    if (p.dir_wiggle != 0) dir += random_.uniform(-p.dir_wiggle, p.dir_wiggle);
    p.hspeed = std::cos(dir * kRad) * speed + std::cos(p.gravity_dir * kRad) * p.gravity;
    p.vspeed = -std::sin(dir * kRad) * speed - std::sin(p.gravity_dir * kRad) * p.gravity;
    p.x += p.hspeed;
    p.y += p.vspeed;
    p.direction = std::atan2(-p.vspeed, p.hspeed) / kRad;
    p.size = std::max(0.0, p.size + p.size_incr);
    p.angle = p.orient_relative ? p.direction : p.angle + p.angle_incr;
    --p.life;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
}

void ParticleSystem::draw(Canvas& canvas) const {
  auto snap = std::make_shared<ParticleSnapshot>();
  // Copied, so that later steps cannot change what was recorded.
  snap->particles = particles_;
  canvas.particles(std::move(snap), static_cast<int>(particles_.size()));
}

}  // namespace pr
