#pragma once
// The runner's JSON views of a running game: the state dump and the last frame's draw calls.
#include <nlohmann/json.hpp>

#include "engine/canvas.h"
#include "engine/entity.h"
#include "platform/headless/headless.h"
#include "engine/world.h"

namespace pr {

// One entity as the dump shows it: the fields every entity has, then its own fields.
nlohmann::json dump_entity(const Entity& entity);

// The whole state: frame, globals, live entities in creation order and the records since
// this start.
nlohmann::json dump_state(const World& world, const Recorder& recorder);

// The screen's draw calls of the last frame drawn, in drawing order (calls into off-screen
// images included, each with its "target").
nlohmann::json dump_draws(const Canvas& canvas);

}  // namespace pr
