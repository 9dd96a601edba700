#pragma once
// A physics world whose contacts come from Bullet's own pair cache and contact manifolds: the
// behaviour our contact search reproduces, kept so tests can run both on one scene.
#include <memory>

#include "engine/physics/physics_world.h"

namespace horde::physics_detail {

struct ReferenceContacts {
  static std::unique_ptr<PhysicsWorld> install(World& world);
};

}  // namespace horde::physics_detail
