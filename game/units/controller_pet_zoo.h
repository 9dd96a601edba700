#pragma once
// The navigation controller of a walker (a zombie or a civilian): the one entry point through
// which game code says where the walker goes. The walking itself is the agent's.
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"

namespace horde {

class ControllerPetZoo : public Component {
 public:
  CompRef<NavAgent> agent;  // the agent on the same object (set in the scene)

  // The agent plans and walks to `pos`, and keeps that destination until another is given.
  // Given again every physics step, a nearby position only re-targets the path.
  void SetDestination(const glm::vec3& pos);

  static void describe(ClassBuilder<ControllerPetZoo>& b);

 private:
  bool missingReported_ = false;
};

}  // namespace horde
