#pragma once
// A camera: looks along its object's forward axis (+z) with its up axis up. Perspective with a
// vertical field of view, or orthographic with a half-height `orthographicSize`.
//
// Screen points are pixels with the origin at the bottom left; z of worldToScreenPoint is the
// distance in front of the camera along its forward axis (negative behind it, where x and y
// come out mirrored, as the projection gives them). Without a given size the screen is the
// world's Screen service (engine/ui/screen.h), or 1280 × 720 when there is none.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"
#include "engine/math/ray.h"

namespace horde {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees, 0 < fov < 180
  float nearClip = 0.3f;
  float farClip = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units

  // The first active camera on an object tagged "MainCamera", or null.
  static Camera* findMain(World& world);

  glm::vec2 screenSize() const;
  // World to view space, looking down view -z (the renderer's convention).
  glm::mat4 viewMatrix() const;
  // View to clip space for a width / height ratio; depth maps to -1..1.
  glm::mat4 projectionMatrix(float aspect) const;

  glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 worldToScreenPoint(const glm::vec3& world, const glm::vec2& screen) const;
  // The ray from the near plane through a screen pixel.
  Ray screenPointToRay(const glm::vec2& pixel) const;
  Ray screenPointToRay(const glm::vec2& pixel, const glm::vec2& screen) const;

  // Why the settings cannot project, or empty if they can.
  std::string settingsProblem() const;
  void onCreated() override;

  static void describe(ClassBuilder<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize);
  }
};

}  // namespace horde
