/*
 * Adds the unit components to the class registry under their type names: the fighting classes and
 * also the walking helpers ControllerPetZoo and AgentLinkMover.
 */
#include "game/units/register_units.h"

#include "game/units/agent_link_mover.h"
#include "game/units/atk.h"
#include "game/units/bullet.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/zombie.h"

namespace horde {

void registerUnitClasses(ClassRegistry& classes) {
  classes.add<zombie>("zombie");
  classes.add<atk>("atk");
  classes.add<bullet>("bullet");
  classes.add<ControllerPetZoo>("ControllerPetZoo");
  classes.add<AgentLinkMover>("AgentLinkMover");
}

}  // namespace horde
