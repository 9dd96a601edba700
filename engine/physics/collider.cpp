#include "engine/physics/collider.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace horde {

Collider::~Collider() {
  // Also reached without onDestroyed (a world torn down whole): never leave a dangling body.
  if (physics_) physics_->remove(*this);
}

void Collider::onCreated() {
  if (PhysicsWorld* p = world().service<PhysicsWorld>()) p->add(*this);
}

void Collider::onDestroyed() {
  if (physics_) physics_->remove(*this);
}

void Collider::onDisable() {
  if (physics_) physics_->switchedOff(*this);
}

namespace {
// Sizes in data files may not be negative (code that writes one is warned at the next step).
std::string notNegative(const float& v) { return v < 0 ? "must not be negative" : ""; }
std::string noNegativeSide(const glm::vec3& v) {
  return v.x < 0 || v.y < 0 || v.z < 0 ? "no side may be negative" : "";
}
}  // namespace

void SphereCollider::describe(ClassBuilder<SphereCollider>& b) {
  describeCommon(b);
  b.field("radius", &SphereCollider::radius, notNegative);
}

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& b) {
  describeCommon(b);
  b.field("radius", &CapsuleCollider::radius, notNegative)
      .field("height", &CapsuleCollider::height, notNegative)
      .field("direction", &CapsuleCollider::direction);
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& b) {
  describeCommon(b);
  b.field("size", &BoxCollider::size, noNegativeSide);
}

void registerPhysicsClasses(ClassRegistry& classes) {
  classes.add<SphereCollider>("SphereCollider");
  classes.add<CapsuleCollider>("CapsuleCollider");
  classes.add<BoxCollider>("BoxCollider");
}

}  // namespace horde
