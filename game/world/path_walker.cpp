/*
 * Moves an object along a list of local points, turning on the spot before each leg. onLateUpdate
 * turns or walks until the target is within distanStop, when pickNextPoint sets the next one. A
 * path that ends near its start loops; another is walked back and forth with the start as one end.
 */
#include "game/world/path_walker.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace horde {

namespace {
// The last point within this distance of the start makes the path a loop.
constexpr float kLoopDistance = 0.1f;
// A turn counts as done within this angle, degrees.
constexpr float kTurnDoneDegrees = 0.1f;
}  // namespace

float angleBetween(const glm::quat& a, const glm::quat& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The upper limit
  // keeps acos in its domain. A dot of 0.7071 gives 90 degrees.
  const float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : glm::degrees(2.0f * std::acos(d));
}

glm::quat rotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  const float angle = angleBetween(from, to);
  // Also avoids dividing by zero below.
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

void PathWalker::takeOrigin() {
  pointOrigin = transform().localPosition();
  angleOrigin = transform().localRotation();
}

void PathWalker::resetPath() {
  isDeath = false;
  moveBack = false;
  isRotating = true;
  if (!pointPath.empty()) {
    indexPath = 0;
    pointTarget = pointPath[0];
  }
  transform().setLocalPosition(pointOrigin);
  transform().setLocalRotation(angleOrigin);
}

void PathWalker::error(const std::string& what) const {
  world().log().error(classInfo().name + " on '" + object().path() + "': " + what);
}

void PathWalker::onLateUpdate() {
  if (isDeath || standsStill()) return;
  if (pointPath.empty()) {
    if (!emptyPathReported_) {
      emptyPathReported_ = true;
      error("pointPath is empty; the walker stands still");
    }
    return;
  }
  const float dt = static_cast<float>(world().deltaTime());
  if (!(dt > 0)) return;
  Transform& t = transform();
  if (isRotating) {
    const glm::vec3 d = pointTarget - t.localPosition();
    // Standing on the target gives no direction: the turn is already done.
    glm::quat goal = t.localRotation();
    if (d.x * d.x + d.z * d.z > 1e-12f)
      goal = glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0));
    // At 200 degrees per second, a frame of 0.02 s turns at most 4 degrees.
    t.setLocalRotation(rotateTowards(t.localRotation(), goal, turnDegreesPerSecond() * dt));
    if (angleBetween(t.localRotation(), goal) <= kTurnDoneDegrees) {
      t.lookAt(pointTarget);
      isRotating = false;
    }
  } else {
    t.lookAt(pointTarget);
    t.translate(t.forward() * (speedMove * dt));
  }
  // Tested while turning too, so a target already within reach is passed over without a walk.
  if (glm::distance(t.localPosition(), pointTarget) > distanStop) return;
  pickNextPoint();
  isRotating = true;
}

void PathWalker::pickNextPoint() {
  const int n = static_cast<int>(pointPath.size());
  if (!moveBack) {
    ++indexPath;
    if (indexPath < n) {
      pointTarget = pointPath[static_cast<size_t>(indexPath)];
      return;
    }
    const glm::vec3 last = pointPath.back() - pointOrigin;
    if (glm::dot(last, last) <= kLoopDistance * kLoopDistance) {
      indexPath = 0;
      pointTarget = pointPath[0];
      return;
    }
    moveBack = true;
    // With three points and the start away from the last, the way back targets point 1, point 0,
    // then the origin, and the walk forward begins again at point 0. A single point would give -1,
    // so the origin is targeted directly.
    indexPath = n - 2;
    if (indexPath == -1) {
      indexPath = 0;
      pointTarget = pointOrigin;
    } else {
      pointTarget = pointPath[static_cast<size_t>(indexPath)];
    }
    return;
  }
  const int i = indexPath;
  indexPath = i - 1;
  if (i == -1) {
    indexPath = 0;
    pointTarget = pointPath[0];
    moveBack = false;
  } else if (i == 0) {
    pointTarget = pointOrigin;
  } else {
    // A path shortened from outside while walking back resumes at its last point.
    pointTarget = pointPath[static_cast<size_t>(std::min(i - 1, n - 1))];
  }
}

}  // namespace horde
