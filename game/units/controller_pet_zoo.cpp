/*
 * Passes destinations on to the NavAgent. A missing agent is logged on the first call only,
 * because zombie::onStep calls this each physics step and would otherwise flood the log.
 */
#include "game/units/controller_pet_zoo.h"

namespace horde {

void ControllerPetZoo::SetDestination(const glm::vec3& pos) {
  if (NavAgent* a = agent.get()) {
    a->setDestination(pos);
    return;
  }
  if (!missingReported_) {
    missingReported_ = true;
    world().log().error("ControllerPetZoo on '" + object().path() + "': agent is not set");
  }
}

void ControllerPetZoo::describe(ClassBuilder<ControllerPetZoo>& b) {
  b.field("agent", &ControllerPetZoo::agent)
      .op("SetDestination", &ControllerPetZoo::SetDestination);
}

}  // namespace horde
