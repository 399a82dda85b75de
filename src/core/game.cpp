#include "core/game.h"

#include "core/controller.h"

namespace pr {

Game::Game(Platform& platform, uint64_t seed)
    : world_(std::make_unique<World>(platform, seed)) {}

Game::~Game() = default;

void Game::start() {
  world_->frame = 0;
  world_->create<Controller>(1024, 1024);
}

void Game::frame(bool draw) {
  world_->run_frame(draw);
  world_->input.next_frame();
}

void Game::close() {
  if (closed_) return;
  closed_ = true;
  // One-shot steps already under way (a purchase counted but not applied, a save
  // it armed) finish first, so closing never splits progress.
  world_->input = Input{};
  for (int i = 0; i < 30 && world_->has_pending(); ++i) frame(false);
  if (Controller* c = world_->first<Controller>()) c->save_all();
  world_->game_end();
}

}  // namespace pr
