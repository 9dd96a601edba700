/*
 * Measures the offset between object and target once in onStart, then steers toward target plus
 * offset in onLateUpdate. The spring's velocity lives in a field because smoothDamp needs last
 * frame's value.
 */
#include "game/presentation/smooth_follow.h"

#include <string>

#include "engine/math/smooth_damp.h"

namespace horde {

void smoothFollow::onStart() {
  SceneObject* t = target.get();
  if (!t) {
    targetReported_ = true;
    world().log().error("smoothFollow on '" + object().path() + "': no target; the camera stays");
    return;
  }
  // An object at (0, 10, -8) with its target at (2, 0, 0) stores (-2, 10, -8); once the target
  // reaches (5, 0, 0) the goal is (3, 10, -8).
  const glm::vec3 offset = transform().position() - t->transform().position();
  posTempX = offset.x;
  posTempY = offset.y;
  posTempZ = offset.z;
}

void smoothFollow::onLateUpdate() {
  SceneObject* t = target.get();
  if (!t) return;
  const glm::vec3 goal = t->transform().position() + glm::vec3(posTempX, posTempY, posTempZ);
  transform().setPosition(smoothDamp(transform().position(), goal, velocity, smoothTime,
                                     static_cast<float>(world().deltaTime())));
}

void smoothFollow::describe(ClassBuilder<smoothFollow>& b) {
  b.field("target", &smoothFollow::target)
      .field("smoothTime", &smoothFollow::smoothTime,
             [](const float& s) -> std::string {
               // An empty string accepts the value; any other text is the reason for refusing it.
               return s >= 0 ? std::string() : "the smoothing time cannot be negative";
             })
      .hidden("velocity", &smoothFollow::velocity)
      .hidden("posTempX", &smoothFollow::posTempX)
      .hidden("posTempY", &smoothFollow::posTempY)
      .hidden("posTempZ", &smoothFollow::posTempZ);
}

}  // namespace horde
