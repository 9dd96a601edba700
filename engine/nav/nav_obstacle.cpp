/*
 * Joins a blocking box to its world's navigation system on creation, and takes it out again on
 * destruction; rebuilds ask for its box.
 */
#include "engine/nav/nav_obstacle.h"

#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_system.h"

namespace horde {

NavBox NavObstacle::box() const {
  return {transform().localToWorld(), center, size};
}

void NavObstacle::onCreated() {
  if (auto* nav = world().service<NavSystem>())
    nav->addObstacle(*this);
  else
    world().log().error("NavObstacle on '" + object().path() + "': no navigation in this world");
}

void NavObstacle::onDestroyed() {
  if (registration_.system) registration_.system->removeObstacle(*this);
}

NavObstacle::~NavObstacle() {
  // After onDestroyed the system pointer is already null, so the removal runs once whichever comes
  // first.
  if (registration_.system) registration_.system->removeObstacle(*this);
}

void NavObstacle::describe(ClassBuilder<NavObstacle>& b) {
  b.field("center", &NavObstacle::center).field("size", &NavObstacle::size, navcheck::kBoxSize);
}

}  // namespace horde
