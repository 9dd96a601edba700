#pragma once
// Inside the navigation module only: the checks of navigation values, shared by scene loading
// (which refuses a bad value) and the mesh build (which leaves out what code set wrong).
#include <cstdio>
#include <functional>
#include <string>

#include <glm/vec3.hpp>

namespace horde::navcheck {

inline std::string text(const glm::vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%g, %g, %g]", v.x, v.y, v.z);
  return buf;
}

// What is wrong with a box size, or an empty text.
inline std::string boxSize(const glm::vec3& v) {
  if (v.x > 0 && v.y > 0 && v.z > 0) return {};
  return "must be greater than 0 on every axis, got " + text(v);
}

inline std::string notNegative(const float& v) {
  if (v >= 0) return {};
  return "must be 0 or more, got " + std::to_string(v);
}

inline const std::function<std::string(const glm::vec3&)> kBoxSize = boxSize;
inline const std::function<std::string(const float&)> kNotNegative = notNegative;

}  // namespace horde::navcheck
