#pragma once
// The active objects tagged "enemyWalkPoint", in the world's tag order: where rivals and
// civilians wander.
#include "engine/core/world.h"

namespace horde {

template <class List>
void collectWalkPoints(const World& world, List& out) {
  world.refsWithTag("enemyWalkPoint", out);
}

}  // namespace horde
