#pragma once
// A walkable box: its top face becomes navigation mesh. The box is `center` and `size` in the
// object's local space, so the object's position, rotation and scale place it (a unit box by
// default: the transform alone can describe the surface).
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_registration.h"
#include "engine/nav/nav_system.h"

namespace horde {

class NavSurface : public Component {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};

  // The box in world space, as the mesh build takes it.
  NavBox box() const;

  void onCreated() override;
  void onDestroyed() override;
  ~NavSurface() override;
  static void describe(ClassBuilder<NavSurface>& b);

 private:
  friend class NavSystem;
  NavRegistration registration_;
};

}  // namespace horde
