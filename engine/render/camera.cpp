/*
 * Converts between world space and screen pixels. viewMatrix and projectionMatrix build the two
 * steps; worldToScreenPoint applies them and screenPointToRay inverts their product, so a change
 * to either matrix reaches both directions. Nothing is cached: each call reads the transform and
 * settings afresh. Bad settings are logged on creation but do not stop the camera.
 */
#include "engine/render/camera.h"

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "engine/core/screen.h"

namespace horde {

Camera* Camera::findMain(World& world) {
  for (SceneObject* o : world.findWithTag("MainCamera"))
    if (auto* c = o->getComponent<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

glm::vec2 Camera::screenSize() const {
  const Screen s = screenOf(world());
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Rigid inverse of the camera's pose (scale does not change what it sees), then +z forward
  // turned into -z forward.
  const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(t.rotation()));
  const glm::mat4 view = rotation * glm::translate(glm::mat4(1.0f), -t.position());
  // A point 5 units ahead has z 5 after the rigid inverse and -5 after this flip;
  // worldToScreenPoint negates it again to report 5.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * view;
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  if (orthographic)
    return glm::ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize,
                      orthographicSize, nearClip, farClip);
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
  return worldToScreenPoint(world, screenSize());
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& p, const glm::vec2& screen) const {
  const glm::vec4 view = viewMatrix() * glm::vec4(p, 1.0f);
  glm::vec4 clip = projectionMatrix(screen.x / screen.y) * view;
  // A point in the camera's own plane has no projection; keep the numbers finite.
  if (std::fabs(clip.w) < 1e-7f) clip.w = std::copysign(1e-7f, clip.w);
  const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  // Maps -1..1 to pixels, so 0 on a 1280-wide screen is 640. y is not flipped, which puts the
  // origin at the bottom.
  return {(ndc.x + 1) * 0.5f * screen.x, (ndc.y + 1) * 0.5f * screen.y, -view.z};
}

Ray Camera::screenPointToRay(const glm::vec2& pixel) const {
  return screenPointToRay(pixel, screenSize());
}

Ray Camera::screenPointToRay(const glm::vec2& pixel, const glm::vec2& screen) const {
  const glm::mat4 inverse = glm::inverse(projectionMatrix(screen.x / screen.y) * viewMatrix());
  const glm::vec2 ndc(pixel.x / screen.x * 2 - 1, pixel.y / screen.y * 2 - 1);
  // Depths -1 and 1 are the near and far planes in clip space. Unprojecting both gives a ray that
  // also suits an orthographic camera, where rays differ in origin and not direction.
  glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1, 1);
  glm::vec4 farPoint = inverse * glm::vec4(ndc, 1, 1);
  // The inverse leaves a w other than 1 in perspective, so it must be divided out.
  const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
  const glm::vec3 far = glm::vec3(farPoint) / farPoint.w;
  return {origin, glm::normalize(far - origin)};
}

std::string Camera::settingsProblem() const {
  // Written as negated comparisons so that NaN is reported too. Only the first problem found is
  // returned.
  if (!orthographic && !(fieldOfView > 0 && fieldOfView < 180))
    return "fieldOfView: " + std::to_string(fieldOfView) + " is not between 0 and 180 degrees";
  if (orthographic && !(orthographicSize > 0))
    return "orthographicSize: " + std::to_string(orthographicSize) + " is not positive";
  // An orthographic near plane may be at or behind the camera.
  if (!(nearClip > 0) && !orthographic)
    return "nearClip: " + std::to_string(nearClip) + " is not positive";
  if (!(farClip > nearClip))
    return "farClip: " + std::to_string(farClip) + " is not beyond nearClip";
  return {};
}

void Camera::onCreated() {
  if (auto problem = settingsProblem(); !problem.empty())
    world().log().error("Camera on '" + object().path() + "': " + problem);
}

}  // namespace horde
