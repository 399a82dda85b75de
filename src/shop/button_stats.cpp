#include "shop/button_stats.h"

#include <nlohmann/json.hpp>

#include "core/controller.h"
#include "engine/world.h"

namespace pr {

const std::string& ButtonStats::label() const { return world().first<Controller>()->l_n_stats; }

void ButtonStats::dump_fields(nlohmann::json& o) const {
  dump_button(o);
  o["slider_pos3"] = slider_pos;
  o["ready"] = ready;
}

}  // namespace pr
