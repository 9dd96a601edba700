#pragma once
// Position, rotation and scale of a scene object relative to its parent, and the world-space
// views of them. Part of every scene object.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/block_pool.h"

namespace horde {

class SceneObject;
class TagGrid;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return owner_; }

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    worldKept_ = false;
    if (grid_) noteMoved();
  }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    worldKept_ = false;
  }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    worldKept_ = false;
  }
  // Euler angles in degrees (x pitch, y yaw, z roll), applied in the order z, x, y.
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);

  // A root's world values are its local ones: answered here, as they are read very often.
  glm::vec3 position() const { return parent_ ? positionUnderParent() : localPosition_; }
  void setPosition(const glm::vec3& world);
  glm::quat rotation() const { return parent_ ? rotationUnderParent() : localRotation_; }
  void setRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  // Product of the scales up the hierarchy (exact only without rotated non-uniform parents).
  glm::vec3 lossyScale() const;

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 forward() const;  // +z of the object in world space
  glm::vec3 right() const;    // +x
  glm::vec3 up() const;       // +y
  // Turns the object so that its forward axis points at `target` (world up stays up).
  void lookAt(const glm::vec3& target);
  void translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }

  Transform* parent() const { return parent_; }
  const PooledVector<SceneObject*>& children() const;
  size_t childCount() const;
  Transform& child(size_t i) const;
  // Re-parents; keepWorld keeps the world position, rotation and scale.
  void setParent(Transform* parent, bool keepWorld = true);
  // Direct child by name, or a "a/b" path below this transform; null if none.
  Transform* find(std::string_view path) const;

 private:
  friend class TagGrid;
  friend class World;
  void noteMoved();
  glm::vec3 positionUnderParent() const;
  glm::quat rotationUnderParent() const;
  // localToWorld, remade only when this transform, its parent or an ancestor has changed.
  const glm::mat4& worldMatrix() const;

  SceneObject& owner_;
  Transform* parent_ = nullptr;  // the parent object's transform (kept with SceneObject's)
  TagGrid* grid_ = nullptr;      // the nearest-search grid of the object's tag, if it has one
  uint32_t gridEntry_ = 0;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  // The last localToWorld: children read their parent's many times a step while it stands
  // still. Valid while worldKept_, the parent is worldParent_ and the parent's matrix is still
  // the one numbered worldParentSerial_ (each remake gets the next worldSerial_).
  mutable bool worldKept_ = false;
  mutable const Transform* worldParent_ = nullptr;
  mutable uint64_t worldSerial_ = 0;
  mutable uint64_t worldParentSerial_ = 0;
  mutable glm::mat4 world_{1.0f};
};

// Euler helpers shared by transforms, scene files and the driver (degrees, order z, x, y).
glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);

}  // namespace horde
