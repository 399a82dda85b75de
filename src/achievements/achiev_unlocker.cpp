/*
 * Walks a claim through two timer steps: timer 0 copies the catalogue record into the entity and
 * arms timer 1, which hands the fields to a new unlock popup and removes the entity.
 */
#include "achievements/achiev_unlocker.h"

#include <nlohmann/json.hpp>

#include "achievements/achiev_catalogue.h"
#include "achievements/achiev_popup_unlock.h"
#include "core/controller.h"
#include "engine/world.h"

namespace pr {

void AchievUnlocker::on_timer(int n) {
  World& w = world();
  if (n == 0) {
    AchievRecord r = achievement_record(*w.first<Controller>(), num);
    ach_sprite = r.sprite;
    ach_image = r.image;
    ach_name = r.name;
    ach_description = r.description;
    arm(1, 1, true);
  } else if (n == 1) {
    auto* p = w.create<AchievPopupUnlock>(0, 0);
    p->num = num;
    // The level comes from the constructor, not from the record read in timer 0, so it is the one
    // that was claimed.
    p->achiev_upgrade = ach_upgrade;
    p->achiev_sprite = ach_sprite;
    p->achiev_image = ach_image;
    p->achiev_name = ach_name;
    p->achiev_description = ach_description;
    destroy();
  }
}

void AchievUnlocker::dump_fields(nlohmann::json& o) const {
  o["num"] = num;
  o["ach_upgrade"] = ach_upgrade;
  o["ach_sprite"] = sprite_dump_name(ach_sprite);
  o["ach_image"] = ach_image;
  o["ach_name"] = ach_name;
  o["ach_description"] = ach_description;
}

}  // namespace pr
