/*
 * Routes the button's delayed action to the shared page-opening helper.
 */
#include "social/sharing_fc.h"

#include "engine/world.h"
#include "social/posts.h"

namespace pr {

void SharingFc::act() { open_maker_page(world()); }

}  // namespace pr
