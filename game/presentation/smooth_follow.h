#pragma once
// Keeps its object (the match camera) at a fixed offset from `target`, trailing it with a
// critically damped spring. The offset is the one the scene sets up; the rotation never changes.
#include <glm/vec3.hpp>

#include "engine/core/world.h"

namespace horde {

class smoothFollow : public Component {
 public:
  ObjectRef target;                                // the followed object
  float smoothTime = 0.3f;                         // seconds the spring takes to catch up, about
  glm::vec3 velocity{0.0f};                        // the spring's velocity, carried between frames
  float posTempX = 0, posTempY = 0, posTempZ = 0;  // offset from target, taken before frame 1

  void onStart() override;
  void onLateUpdate() override;

  static void describe(ClassBuilder<smoothFollow>& b);

 private:
  bool targetReported_ = false;
};

}  // namespace horde
