#pragma once
// The frame loop: the live entities in creation order, their timers and the
// phases every frame runs, with the platform services the game reaches through it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/canvas.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/services.h"
#include "engine/text_metrics.h"

namespace pr {

class ParticleSystem;

// The part of the scene the display shows.
struct View {
  double left = 0, top = 0, width = 2048, height = 2048;
};

// The services a backend hands to the game.
struct Platform {
  Canvas canvas;
  TextMetrics* text = nullptr;
  Sound* sound = nullptr;
  IniStore* ini = nullptr;
  VideoAds* video_ads = nullptr;
  InterstitialAds* interstitial_ads = nullptr;
  Social* social = nullptr;
  Browser* browser = nullptr;
  Log* log = nullptr;
  int display_width = 1080, display_height = 1920;
  std::string os = "linux";
  std::string device_language = "en";
  double fps = 30;  // the measured frame rate
  BuildSettings settings;
  std::vector<AsyncReply> replies;  // delivered at the start of the next frame
};

class World {
 public:
  World(Platform& platform, uint64_t seed);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Creates an entity and runs its create handler to completion.
  template <class T, class... Args>
  T* create(double x, double y, Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* e = owned.get();
    e->x = x;
    e->y = y;
    adopt(std::move(owned));
    e->on_create();
    return e;
  }

  // Runs one frame: replies, begin-frame, timers, back key and taps, frame,
  // end-frame and, when draw is true, draw.
  void run_frame(bool draw = true);
  void scene_end();
  void game_end();
  bool has_pending() const;

  template <class T>
  T* first() const {
    for (const auto& e : entities_)
      if (e->alive() && e->kind() == T::kKind) return static_cast<T*>(e.get());
    return nullptr;
  }
  template <class T>
  bool exists() const { return first<T>() != nullptr; }
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (const auto& e : entities_)
      if (e->alive() && e->kind() == T::kKind) out.push_back(static_cast<T*>(e.get()));
    return out;
  }
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  Entity* find(int id) const;

  // A particle system drawn among the entities at this depth.
  void add_particles(ParticleSystem* system, double depth);
  void remove_particles(ParticleSystem* system);

  // Scene coordinates of a raw device position, and back.
  double scale() const { return platform.display_height / view.height; }

  Platform& platform;
  Canvas& canvas;
  Random random;
  Input input;
  View view;
  int64_t frame = 0;  // the number of the frame being run, 0 during start-up
  bool in_frame = false;

 private:
  void adopt(std::unique_ptr<Entity> e);
  template <class F>
  void each(F&& f);
  void draw_phase();
  std::vector<std::unique_ptr<Entity>> entities_;
  std::vector<std::pair<ParticleSystem*, double>> particles_;
  int next_id_ = 1;
};

}  // namespace pr
