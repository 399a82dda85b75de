#include "engine/world.h"

#include <algorithm>

#include "engine/particles.h"

namespace pr {

World::World(Platform& p, uint64_t seed) : platform(p), canvas(p.canvas), random(seed) {}

World::~World() = default;

void World::adopt(std::unique_ptr<Entity> e) {
  e->world_ = this;
  e->id_ = next_id_++;
  entities_.push_back(std::move(e));
}

Entity* World::find(int id) const {
  for (const auto& e : entities_)
    if (e->id() == id && e->alive()) return e.get();
  return nullptr;
}

// Runs f over the entities alive when the phase began, in creation order; an
// entity destroyed meanwhile is skipped at once.
template <class F>
void World::each(F&& f) {
  size_t n = entities_.size();
  for (size_t i = 0; i < n; ++i) {
    Entity* e = entities_[i].get();
    if (e->alive()) f(*e);
  }
}

void World::run_frame(bool draw) {
  ++frame;
  in_frame = true;

  // Asynchronous replies go to every live entity.
  std::vector<AsyncReply> replies;
  replies.swap(platform.replies);
  for (const auto& r : replies) each([&](Entity& e) { e.on_ad_reply(r); });

  each([](Entity& e) { e.on_begin_frame(); });

  each([this](Entity& e) {
    if (e.next_fire_ > frame) return;
    e.next_fire_ = INT64_MAX;
    for (int n = 0; n < kTimers && e.alive(); ++n) {
      if (e.timer_[n] >= 0 && e.timer_[n] <= frame) {
        e.timer_[n] = -1;
        e.pending_[n] = false;
        e.on_timer(n);
      }
    }
    // Handlers may have armed timers again; find the next one to wait for.
    for (int n = 0; n < kTimers; ++n)
      if (e.timer_[n] >= 0) e.next_fire_ = std::min(e.next_fire_, e.timer_[n]);
  });

  if (input.back) each([](Entity& e) { e.on_back_key(); });
  const TouchPoint& t0 = input.touch[0];
  if (t0.pressed)
    each([&](Entity& e) { if (e.area_contains(t0.x, t0.y)) e.on_tap_pressed(); });
  if (t0.released)
    each([&](Entity& e) { if (e.area_contains(t0.x, t0.y)) e.on_tap_released(); });

  each([](Entity& e) { e.on_frame(); });
  each([](Entity& e) { e.on_end_frame(); });

  // Animation frames advance and particles move after the frame's logic.
  each([](Entity& e) {
    if (e.image_speed != 0 && e.sprite >= 0) {
      double frames = sprite_info(e.sprite).frames;
      e.image_index += e.image_speed;
      while (e.image_index >= frames) e.image_index -= frames;
      while (e.image_index < 0) e.image_index += frames;
    }
  });
  for (auto& [ps, d] : particles_) ps->step();

  if (draw) draw_phase();

  // Destroyed entities are freed once the frame is over.
  std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return !e->alive(); });
  in_frame = false;
}

void World::draw_phase() {
  canvas.begin_frame();
  struct Item {
    double depth;
    size_t order;
    Entity* entity;
    ParticleSystem* particles;
  };
  std::vector<Item> items;
  items.reserve(entities_.size() + particles_.size());
  for (size_t i = 0; i < entities_.size(); ++i)
    if (entities_[i]->alive() && entities_[i]->visible)
      items.push_back({entities_[i]->depth, i, entities_[i].get(), nullptr});
  for (auto& [ps, d] : particles_) items.push_back({d, entities_.size(), nullptr, ps});
  // Greater depth is drawn first; ties in creation order.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.depth > b.depth; });
  for (auto& it : items) {
    if (it.entity) {
      if (it.entity->alive()) it.entity->on_draw();
    } else {
      it.particles->draw(canvas);
    }
  }
}

void World::scene_end() {
  each([](Entity& e) { e.on_scene_end(); });
}

void World::game_end() {
  each([](Entity& e) { e.on_game_end(); });
}

bool World::has_pending() const {
  for (const auto& e : entities_)
    if (e->alive() && e->has_pending_timer()) return true;
  return false;
}

void World::add_particles(ParticleSystem* system, double depth) {
  particles_.emplace_back(system, depth);
}

void World::remove_particles(ParticleSystem* system) {
  std::erase_if(particles_, [&](const auto& p) { return p.first == system; });
}

}  // namespace pr
