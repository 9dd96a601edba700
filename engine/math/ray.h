#pragma once
// A half-line in world space: where it starts and which way it goes (unit length).
#include <glm/vec3.hpp>

namespace horde {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace horde
