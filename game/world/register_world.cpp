/*
 * Adds three component classes to the given registry, under names spelled exactly like their
 * types.
 */
#include "game/world/register_world.h"

#include "game/world/create.h"
#include "game/world/enemy.h"
#include "game/world/people.h"

namespace horde {

void registerWorldClasses(ClassRegistry& classes) {
  classes.add<enemy>("enemy");
  classes.add<people>("people");
  classes.add<create>("create");
}

}  // namespace horde
