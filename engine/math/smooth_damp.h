#pragma once
// Critically damped spring towards a goal: reaches it in about `smoothTime` seconds, never
// overshoots it, and keeps its velocity between calls (the caller stores it).
#include <limits>

#include <glm/vec3.hpp>

namespace horde {

inline constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();

// Moves `current` towards `target` over `deltaTime` seconds. `velocity` is read and updated;
// `smoothTime` is clamped to at least 0.0001 s; `maxSpeed` caps the speed (units per second).
// A `deltaTime` of 0 (or less) returns `current` and leaves `velocity` as it was.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kNoSpeedLimit);
glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float deltaTime, float maxSpeed = kNoSpeedLimit);

}  // namespace horde
