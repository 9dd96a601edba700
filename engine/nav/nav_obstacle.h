#pragma once
// A blocking box (a building, a wall): nothing inside it or on top of it is walkable, and agents
// keep their radius away from its sides. Placed like NavSurface: `center` and `size` in the
// object's local space.
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_registration.h"
#include "engine/nav/nav_system.h"

namespace horde {

class NavObstacle : public Component {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};

  NavBox box() const;

  void onCreated() override;
  void onDestroyed() override;
  ~NavObstacle() override;
  static void describe(ClassBuilder<NavObstacle>& b);

 private:
  friend class NavSystem;
  NavRegistration registration_;
};

}  // namespace horde
