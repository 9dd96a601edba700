/*
 * Enters a walkable box into its world's navigation system on creation and withdraws it on
 * destruction; both changes make the mesh due for rebuilding.
 */
#include "engine/nav/nav_surface.h"

#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_system.h"

namespace horde {

NavBox NavSurface::box() const {
  return {transform().localToWorld(), center, size};
}

void NavSurface::onCreated() {
  if (auto* nav = world().service<NavSystem>())
    nav->addSurface(*this);
  else
    world().log().error("NavSurface on '" + object().path() + "': no navigation in this world");
}

void NavSurface::onDestroyed() {
  // The pointer is null if creation found no navigation or the system was destroyed first.
  if (registration_.system) registration_.system->removeSurface(*this);
}

NavSurface::~NavSurface() {
  if (registration_.system) registration_.system->removeSurface(*this);
}

void NavSurface::describe(ClassBuilder<NavSurface>& b) {
  b.field("center", &NavSurface::center).field("size", &NavSurface::size, navcheck::kBoxSize);
}

}  // namespace horde
