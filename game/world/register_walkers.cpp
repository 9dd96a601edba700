/*
 * Adds the two path-walking component classes to a class registry, each under its own type name.
 */
#include "game/world/register_walkers.h"

#include "game/world/human_controller.h"
#include "game/world/vehicle_controller.h"

namespace horde {

void registerWalkerClasses(ClassRegistry& classes) {
  classes.add<HumanController>("HumanController");
  classes.add<VehicleController>("VehicleController");
}

}  // namespace horde
