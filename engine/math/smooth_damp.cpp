#include "engine/math/smooth_damp.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace horde {

namespace {
constexpr float kMinSmoothTime = 0.0001f;

// exp(-x) to within a fraction of a percent for the x of one frame; cheaper than std::exp.
float decay(float x) {
  return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}
}  // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  if (!(deltaTime > 0)) return current;
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float e = decay(omega * deltaTime);
  // A far goal is pulled in so that the spring never asks for more than maxSpeed.
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float goal = target;
  const float pulled = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = pulled + (change + temp) * e;
  // Passing the goal would be an overshoot: stop on it instead.
  if ((goal - current > 0) == (out > goal)) {
    out = goal;
    velocity = 0;
  }
  return out;
}

glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float deltaTime, float maxSpeed) {
  if (!(deltaTime > 0)) return current;
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float e = decay(omega * deltaTime);
  glm::vec3 change = current - target;
  const float maxChange = maxSpeed * smoothTime;
  const float length = glm::length(change);
  if (length > maxChange) change *= maxChange / length;
  const glm::vec3 goal = target;
  const glm::vec3 pulled = current - change;
  const glm::vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 out = pulled + (change + temp) * e;
  if (glm::dot(goal - current, out - goal) > 0) {
    out = goal;
    velocity = glm::vec3(0.0f);
  }
  return out;
}

}  // namespace horde
