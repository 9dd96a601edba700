/*
 * Registers a link component with the navigation system for as long as it exists, and gives its
 * two ends in world space.
 */
#include "engine/nav/nav_link.h"

#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_system.h"

namespace horde {

glm::vec3 NavLink::worldStart() const {
  // Worked out from the current transform at each call, so the ends follow a moved, turned or
  // scaled object.
  return transform().transformPoint(start);
}
glm::vec3 NavLink::worldEnd() const {
  return transform().transformPoint(end);
}

void NavLink::onCreated() {
  if (auto* nav = world().service<NavSystem>())
    nav->addLink(*this);
  else
    world().log().error("NavLink on '" + object().path() + "': no navigation in this world");
}

void NavLink::onDestroyed() {
  if (registration_.system) registration_.system->removeLink(*this);
}

NavLink::~NavLink() {
  if (registration_.system) registration_.system->removeLink(*this);
}

void NavLink::describe(ClassBuilder<NavLink>& b) {
  b.field("start", &NavLink::start)
      .field("end", &NavLink::end)
      .field("bidirectional", &NavLink::bidirectional)
      .field("width", &NavLink::width, navcheck::kNotNegative);
}

}  // namespace horde
