#pragma once
// A link the mesh itself does not have (a gap to jump, a fence to climb): agents may go from
// `start` to `end` (points in the object's local space), and back when `bidirectional`. Each end
// must lie on or next to the walkable ground; `width` widens how far off it may be.
#include "engine/core/world.h"
#include "engine/nav/nav_registration.h"
#include "engine/nav/nav_system.h"

namespace horde {

class NavLink : public Component {
 public:
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f, 0.0f, 1.0f};
  bool bidirectional = true;
  float width = 1.0f;

  glm::vec3 worldStart() const;
  glm::vec3 worldEnd() const;

  void onCreated() override;
  void onDestroyed() override;
  ~NavLink() override;
  static void describe(ClassBuilder<NavLink>& b);

 private:
  friend class NavSystem;
  NavRegistration registration_;
};

}  // namespace horde
