#pragma once
// Collision volumes on scene objects: a sphere, a capsule or a box. At every physics step a
// collider is placed by its object's world transform (position, rotation and lossy scale).
//
// A collider takes part only while it is enabled and its object is active and not being
// destroyed, and only in a world with physics installed (installPhysics); otherwise it is inert.
// When two colliders begin to touch and at least one of them is a trigger, every component of
// both objects hears onTriggerEnter with the other object's collider. Two plain colliders never
// report; they are still found by ray casts and overlap queries.
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/reflect.h"

namespace horde {

class PhysicsWorld;

// A local axis of an object; scene files and the driver write it as 0 (x), 1 (y) or 2 (z).
enum class Axis : int { X = 0, Y = 1, Z = 2 };

template <>
struct FieldCodec<Axis> {
  static FieldType type() { return {FieldKind::Int}; }
  static Value get(Axis a) { return static_cast<int64_t>(a); }
  static std::string set(Axis& out, const Value& v) {
    int i = 0;
    std::string err = FieldCodec<int>::set(i, v);
    if (!err.empty()) return err;
    if (i < 0 || i > 2) return "axis must be 0 (x), 1 (y) or 2 (z), got " + std::to_string(i);
    out = static_cast<Axis>(i);
    return {};
  }
};

enum class ColliderShape { Sphere, Capsule, Box };

class Collider : public Component {
 public:
  glm::vec3 center{0.0f};  // in the object's local space
  bool isTrigger = false;

  ~Collider() override;
  ColliderShape shape() const { return shape_; }
  // True while the collider is in its physics world, as of the last physics step (or sync).
  bool inPhysics() const;

  void onCreated() override;
  void onDestroyed() override;
  void onDisable() override;

 protected:
  explicit Collider(ColliderShape s) : shape_(s) {}
  // A copy (of a template or a live object) starts outside any physics world.
  Collider(const Collider& o)
      : Component(o), center(o.center), isTrigger(o.isTrigger), shape_(o.shape_) {}

  template <class T>
  static void describeCommon(ClassBuilder<T>& b) {
    b.field("center", &Collider::center).field("isTrigger", &Collider::isTrigger);
  }

 private:
  friend class PhysicsWorld;
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  ColliderShape shape_;
  PhysicsWorld* physics_ = nullptr;
  uint32_t slot_ = kNoSlot;
};

// A ball; a non-uniform scale makes it a ball of the largest scaled radius.
class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

  SphereCollider() : Collider(ColliderShape::Sphere) {}
  static void describe(ClassBuilder<SphereCollider>& b);
};

// A cylinder with half-ball ends along `direction`; `height` is end to end (caps included)
// and never less than the diameter.
class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  Axis direction = Axis::Y;

  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  static void describe(ClassBuilder<CapsuleCollider>& b);
};

// An oriented box of edge lengths `size` (before scale).
class BoxCollider final : public Collider {
 public:
  glm::vec3 size{1.0f};

  BoxCollider() : Collider(ColliderShape::Box) {}
  static void describe(ClassBuilder<BoxCollider>& b);
};

}  // namespace horde
