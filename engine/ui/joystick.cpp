/*
 * Turns a stick deflection into motion of a target object and a matching knob position. Both steps
 * read deflection(), which prefers the stored drag and falls back to the world's input. The drag
 * calls record which pointer owns the control, and later drag and release calls count only for
 * that pointer.
 */
#include "engine/ui/joystick.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ui/rect_transform.h"

namespace horde {

namespace {

// Cuts a vector to length 1 but leaves shorter ones alone, so partial deflection survives: (3, 4)
// has length 5 and becomes (0.6, 0.8), while (0.3, 0) stays. A NaN or infinite part gives zero
// deflection.
Input::Stick clampLength(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return {};
  const float l = std::sqrt(x * x + y * y);
  if (l > 1.0f) return {x / l, y / l};
  return {x, y};
}

}  // namespace

void Joystick::onCreated() {
  dragPointer_ = -1;
  drag_ = {};
}

float Joystick::radiusUnits() const {
  if (radius > 0) return radius;
  const UiRect r = placementOf(object()).local;
  return std::min(std::abs(r.width), std::abs(r.height)) * 0.5f;
}

Input::Stick Joystick::deflection() const {
  if (dragging()) return drag_;
  const Input::Stick s = world().input().joystick();
  return clampLength(s.x, s.y);
}

void Joystick::beginDrag(int pointer, float x, float y) {
  // The first pointer keeps the stick until it ends its drag. Negative ids are refused because
  // dragging() reads them as idle.
  if (dragging() || pointer < 0) return;
  dragPointer_ = pointer;
  drag(pointer, x, y);
}

void Joystick::drag(int pointer, float x, float y) {
  if (pointer != dragPointer_) return;
  const UiPlacement p = placementOf(object());
  const glm::vec2 centre = p.canvasToScreen(p.canvasRect().center());
  const glm::vec2 ppu = p.pixelsPerUnit();
  const float r = radiusUnits();
  // Written as negated comparisons so that a NaN is caught too, before these values are used as
  // divisors.
  if (!(r > 0) || !(ppu.x > 0) || !(ppu.y > 0)) {
    drag_ = {};
    return;
  }
  // Screen y grows down; stick y grows up.
  drag_ = clampLength((x - centre.x) / (r * ppu.x), (centre.y - y) / (r * ppu.y));
}

void Joystick::endDrag(int pointer) {
  if (pointer != dragPointer_) return;
  dragPointer_ = -1;
  drag_ = {};
}

void Joystick::onStep() {
  SceneObject* t = target.get();
  if (!t) return;
  const Input::Stick s = deflection();
  const float length = std::sqrt(s.x * s.x + s.y * s.y);
  // With deadZone at 0 or more, this also keeps a zero vector away from the normalize below.
  if (length <= deadZone) return;

  glm::vec3 forward{0, 0, 1};
  if (SceneObject* cam = viewCamera.get()) {
    const Transform& ct = cam->transform();
    glm::vec3 f = ct.forward();
    f.y = 0;
    // A camera looking straight down has no flat forward: its up is where the screen's top is.
    if (glm::dot(f, f) < 1e-8f) {
      f = ct.up();
      f.y = 0;
    }
    if (glm::dot(f, f) >= 1e-8f) forward = glm::normalize(f);
  }
  // The forward vector turned a quarter: (0, 0, 1) gives right (1, 0, 0).
  const glm::vec3 right{forward.z, 0, -forward.x};
  const glm::vec3 dir = glm::normalize(right * s.x + forward * s.y);

  Transform& tt = t->transform();
  // Yaw is measured from +z towards +x, so dir (1, 0, 0) gives 90 degrees.
  tt.setRotation(glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0, 1, 0)));
  tt.translate(dir * (moveSpeed * length * static_cast<float>(world().deltaTime())));
}

void Joystick::onLateUpdate() {
  SceneObject* k = knob.get();
  if (!k) return;
  auto* rt = k->getComponent<RectTransform>();
  if (!rt) return;
  const Input::Stick s = deflection();
  const float r = radiusUnits();
  rt->anchoredPosition = {s.x * r, s.y * r};
}

void Joystick::describe(ClassBuilder<Joystick>& b) {
  b.field("moveSpeed", &Joystick::moveSpeed)
      .field("target", &Joystick::target)
      .field("viewCamera", &Joystick::viewCamera)
      .field("deadZone", &Joystick::deadZone)
      .field("radius", &Joystick::radius)
      .field("knob", &Joystick::knob);
}

}  // namespace horde
