#pragma once
// The physics of one world: colliders placed every step (no rigid-body dynamics), trigger
// entries once per physics step, ray casts and overlap queries.
//
// Each step (a Step-phase system, after the onStep hooks):
//   1. every collider that is switched on (enabled, object active and not destroying) is placed
//      from its object's world transform; one switched off leaves the collision world, and when
//      it comes back, touching again is a new entry (switched off and on again between two
//      steps, it is not seen to leave)
//   2. contacts are found
//   3. each pair of colliders that began to touch in this step, at least one of them a trigger,
//      is reported to every component of both objects, enabled or not (onTriggerEnter with the
//      other object's collider): the lower object id's components first, then the other's. Pairs go
//      in the order (lower object id, higher object id, collider order on each object). Before
//      every single call both colliders must still be switched on: an earlier callback that
//      destroys or deactivates an object, or disables a collider, stops that pair's remaining calls
//      and every later entry of that collider in the step.
// Two colliders of the same object never pair. Queries see the colliders as placed by the last
// step (syncTransforms places them now) and skip colliders switched off since then.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace horde {

struct RayHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // surface normal at the hit, facing the ray's origin
  float distance = 0;      // from the ray's origin
};

struct PhysicsStats {
  size_t colliders = 0;      // registered (switched on or not)
  size_t inWorld = 0;        // in the collision world after the last step
  size_t touchingPairs = 0;  // reportable pairs touching after the last step
  uint64_t entries = 0;      // trigger entries reported so far
  uint64_t steps = 0;
};

namespace physics_detail {
struct ReferenceContacts;
}

class PhysicsWorld {
 public:
  // Provides itself as the world's PhysicsWorld service and steps with the world (a Step-phase
  // system); throws std::logic_error if the world has one already.
  explicit PhysicsWorld(World& world);
  // Detaches every collider (they become inert) and withdraws the service. Safe before or
  // after the world itself goes.
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One physics step: place colliders, find contacts, report trigger entries.
  void step();
  // Places every collider from its transform now (a query after moving objects in a frame).
  void syncTransforms();
  // Room for `colliders` more colliders and the contacts a crowd of them has, so that a growing
  // crowd's steps take nothing from the system. World::reserveCopies calls it with the
  // colliders of the copies it makes room for.
  void reserve(size_t colliders);

  // Every collider the ray meets within maxDistance, nearest first (ties: object id, collider
  // order). A zero direction or a distance <= 0 meets nothing; distances cap at 100 km.
  std::vector<RayHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                 float maxDistance = std::numeric_limits<float>::infinity(),
                                 bool includeTriggers = true) const;
  // The same, into `out` (cleared first), for callers that cast every frame.
  void raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  bool includeTriggers, std::vector<RayHit>& out) const;
  // Colliders touching the ball, by object id then collider order. A radius <= 0 meets nothing.
  std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius,
                                       bool includeTriggers = true) const;

  PhysicsStats stats() const;

 private:
  friend class Collider;
  friend struct physics_detail::ReferenceContacts;
  PhysicsWorld(World& world, bool bulletContacts);
  struct Impl;
  struct Link;
  void add(Collider& c);
  void remove(Collider& c);
  // The collider stopped taking part (disabled, or its object deactivated): its touches end
  // now, so touching again after it comes back is a new entry even within one step gap.
  void switchedOff(Collider& c);

  std::unique_ptr<Impl> impl_;
  Link* link_ = nullptr;  // owned by the world's step system; null once the world is gone
};

// Creates the world's physics (see the constructor). The caller keeps it for as long as the
// world runs. Install it before objects with colliders are created.
std::unique_ptr<PhysicsWorld> installPhysics(World& world);

// Registers SphereCollider, CapsuleCollider and BoxCollider.
void registerPhysicsClasses(ClassRegistry& classes);

}  // namespace horde
