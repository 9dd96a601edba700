#pragma once
// What pedestrians and vehicles share: a scenery walker that walks the points of `pointPath`
// from where the scene placed it, turning on the spot before each leg. A path whose last point
// lies within 0.1 of the start loops back to the first point; any other path is walked back to
// the start and out again. Positions are in the parent's space.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"
#include "game/world/rotation_field.h"

namespace horde {

class PathWalker : public Component {
 public:
  std::vector<glm::vec3> pointPath;   // the path points (scene)
  glm::vec3 pointOrigin{0.0f};        // the start: local position at creation
  glm::vec3 pointTarget{0.0f};        // the point headed for
  glm::quat angleOrigin{1, 0, 0, 0};  // local rotation at creation
  bool isDeath = false;               // stopped for good
  bool moveBack = false;              // on the return leg
  int indexPath = 0;                  // current path point; -1 heading for the start on return
  float speedMove = 1;                // units per second
  float distanStop = 0.5f;            // arrival distance
  bool isRotating = true;             // turning on the spot toward pointTarget

  // Turns, moves and picks the next point; a paused frame (duration 0) changes nothing.
  void onLateUpdate() override;

 protected:
  PathWalker() = default;
  PathWalker(const PathWalker&) = default;

  // Takes the start from the transform (creation).
  void takeOrigin();
  // Back to the start, heading for the first point, turning first.
  void resetPath();
  // True when this walker never turns or moves (besides isDeath).
  virtual bool standsStill() const = 0;
  virtual float turnDegreesPerSecond() const = 0;
  // An error line naming this walker's class and object.
  void error(const std::string& what) const;

 private:
  void pickNextPoint();
  bool emptyPathReported_ = false;
};

// The largest rotation step from `from` toward `to` of at most `maxDegrees`.
glm::quat rotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
// Angle between two rotations, degrees (0 when they are the same up to rounding).
float angleBetween(const glm::quat& a, const glm::quat& b);

}  // namespace horde
