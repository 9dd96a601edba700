#pragma once
// Bullet shapes whose sizes are set in place every step, without scaling factors (a zero
// scale stays harmless) and without re-creating the shape.
#include "engine/physics/internal/bullet.h"

namespace horde::physics_detail {

class CapsuleShape : public btCapsuleShape {
 public:
  CapsuleShape() { set(0, 0.5f, 0.5f); }
  // axis 0/1/2; halfLength is the cylinder part's half length.
  void set(int axis, btScalar radius, btScalar halfLength) {
    m_upAxis = axis;
    m_implicitShapeDimensions.setValue(radius, radius, radius);
    m_implicitShapeDimensions[axis] = halfLength;
    m_collisionMargin = radius;  // the whole radius is margin
  }
};

// No margin: Bullet would round the corners by it, and a box collider is a box.
class BoxShape : public btBoxShape {
 public:
  BoxShape() : btBoxShape(btVector3(0.5f, 0.5f, 0.5f)) { setHalfExtents({0.5f, 0.5f, 0.5f}); }
  void setHalfExtents(const btVector3& half) {
    m_collisionMargin = 0;
    m_implicitShapeDimensions = half;
  }
};

}  // namespace horde::physics_detail
