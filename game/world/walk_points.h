#pragma once
// The active objects tagged "enemyWalkPoint", in the world's tag order: where rivals and
// civilians wander. Counted before listing, so that the list takes one block at most.
#include "engine/core/world.h"

namespace horde {

template <class List>
void collectWalkPoints(const World& world, List& out) {
  size_t n = 0;
  world.visitWithTag("enemyWalkPoint", [&](SceneObject&) { ++n; });
  out.clear();
  out.reserve(n);
  world.visitWithTag("enemyWalkPoint", [&](SceneObject& p) { out.push_back(p.ref()); });
}

}  // namespace horde
