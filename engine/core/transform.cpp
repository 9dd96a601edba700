/*
 * Stores a scene object's placement as local values and derives the world-space ones on demand.
 * Setters convert world input through the parent, write the local value and clear worldKept_;
 * worldMatrix() later rebuilds the cached matrix, parents first. World rotation and scale are
 * instead composed up the parent chain at each read. Re-parenting updates the object's and the
 * transform's parent pointers together, since the hierarchy code reads one and the maths the
 * other.
 */
#include "engine/core/transform.h"

#include <cassert>
#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/nearest_index.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace horde {

namespace {
float wrapDegrees(float d) {
  // fmod keeps the sign of its input: 450 gives 90, but -90 stays -90 and needs the added turn to
  // become 270.
  float w = std::fmod(d, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 359.9995f || w == 0.0f) w = 0.0f;  // no 360 for -0.0001, no -0
  return w;
}
float safeDiv(float a, float b) {
  // A parent scale near zero leaves the value undivided instead of producing infinity or NaN.
  return std::fabs(b) < 1e-12f ? a : a / b;
}
}  // namespace

glm::quat quatFromEuler(const glm::vec3& deg) {
  const glm::vec3 r = glm::radians(deg);
  return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

glm::vec3 eulerFromQuat(const glm::quat& q) {
  float y = 0, x = 0, z = 0;
  // Pitch comes back within 90 degrees of level, so angles may differ from those set: (100, 0, 0)
  // reads as (80, 180, 180), the same rotation.
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

glm::vec3 Transform::localEulerAngles() const {
  return eulerFromQuat(localRotation_);
}
void Transform::setLocalEulerAngles(const glm::vec3& d) {
  localRotation_ = quatFromEuler(d);
  worldKept_ = false;
}

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
  // Translation times rotation times scale: a point is scaled first, then turned, then moved.
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

const glm::mat4& Transform::worldMatrix() const {
  // The parent first: bringing it up to date is what may give it a new serial.
  if (parent_) {
    const glm::mat4& above = parent_->worldMatrix();
    // If the parent's serial went from 4 to 5, a child that stored 4 rebuilds and takes a new
    // serial itself, which passes the change down. Comparing worldParent_ catches a parent link
    // changed without clearing worldKept_.
    if (worldKept_ && worldParent_ == parent_ && worldParentSerial_ == parent_->worldSerial_)
      return world_;
    world_ = above * localMatrix();
    worldParentSerial_ = parent_->worldSerial_;
  } else {
    if (worldKept_ && worldParent_ == nullptr) return world_;
    world_ = localMatrix();
  }
  worldParent_ = parent_;
  worldKept_ = true;
  ++worldSerial_;
  return world_;
}

glm::mat4 Transform::localToWorld() const {
  return worldMatrix();
}

glm::mat4 Transform::worldToLocal() const {
  return glm::inverse(localToWorld());
}

glm::vec3 Transform::positionUnderParent() const {
  // Uses the parent's matrix, so reading a position does not rebuild this transform's own. The
  // caller must have checked parent_.
  return glm::vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

void Transform::noteMoved() {
  grid_->moved(gridEntry_, localPosition_, parent_ == nullptr);
}

void Transform::setPosition(const glm::vec3& world) {
  Transform* p = parent();
  localPosition_ = p ? glm::vec3(p->worldToLocal() * glm::vec4(world, 1.0f)) : world;
  worldKept_ = false;
  if (grid_) noteMoved();
}

glm::quat Transform::rotationUnderParent() const {
  return glm::normalize(parent_->rotation() * localRotation_);
}

void Transform::setRotation(const glm::quat& world) {
  Transform* p = parent();
  // World is parent times local, so the parent's inverse goes on the left: world yaw 120 under
  // parent yaw 90 stores 30.
  localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
  worldKept_ = false;
}

glm::vec3 Transform::eulerAngles() const {
  return eulerFromQuat(rotation());
}
void Transform::setEulerAngles(const glm::vec3& d) {
  setRotation(quatFromEuler(d));
}

glm::vec3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::forward() const {
  return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
  return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
  return rotation() * glm::vec3(0, 1, 0);
}

void Transform::lookAt(const glm::vec3& target) {
  glm::vec3 d = target - position();
  const float len = glm::length(d);
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (len < 1e-6f) return;
  d /= len;
  const float yaw = std::atan2(d.x, d.z);
  // Positive pitch tips +z downwards, hence the minus; the clamp keeps rounding from pushing asin
  // out of its domain.
  const float pitch = std::asin(glm::clamp(-d.y, -1.0f, 1.0f));
  setRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)));
}

const PooledVector<SceneObject*>& Transform::children() const {
  return owner_.children_;
}
size_t Transform::childCount() const {
  return owner_.children_.size();
}
Transform& Transform::child(size_t i) const {
  assert(i < owner_.children_.size());
  return owner_.children_[i]->transform_;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  SceneObject* np = parent ? &parent->owner_ : nullptr;
  if (np == owner_.parent_) return;
  // The walk starts at the new parent itself, so parenting an object to itself is refused too.
  for (SceneObject* a = np; a; a = a->parent_) {
    if (a == &owner_) {
      owner_.world_.log().error("setParent: '" + owner_.name_ +
                                "' cannot become a child of its own descendant");
      return;
    }
  }
  // World values must be read before the links change, as they depend on the old parent.
  const glm::vec3 pos = position();
  const glm::quat rot = rotation();
  const glm::vec3 scale = lossyScale();
  if (owner_.parent_) {
    auto& sib = owner_.parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &owner_));
  }
  owner_.parent_ = np;
  parent_ = np ? &np->transform_ : nullptr;
  if (np) np->children_.push_back(&owner_);
  if (grid_) noteMoved();  // a child's place follows its parent: the grid leaves it out
  if (keepWorld) {
    setPosition(pos);
    setRotation(rot);
    const glm::vec3 ps = np ? np->transform_.lossyScale() : glm::vec3(1.0f);
    // A world scale of 6 under a parent scale of 2 becomes a local 3.
    localScale_ = {safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)};
    worldKept_ = false;
  }
  // A root counts as having an active parent, so its own flag decides.
  owner_.refreshActive(np ? np->activeInHierarchy_ : true);
  // Under a parent that is going away: goes with it, as a child created there would.
  if (np && np->destroying_ && !owner_.destroying_ && !owner_.template_)
    owner_.world_.destroy(owner_);
}

Transform* Transform::find(std::string_view path) const {
  SceneObject* o = owner_.findChild(path);
  return o ? &o->transform_ : nullptr;
}

}  // namespace horde
