/*
 * Chooses the animation state and speed of a pedestrian, while the PathWalker base does the
 * walking. onCreated prepares the origin and the animator, and ResetHuman then starts the walker
 * from there by type. Die ends the walk through isDeath, which the base tests on each late update;
 * ResetHuman clears it again.
 */
#include "game/world/human_controller.h"

namespace horde {

void HumanController::onCreated() {
  // ResetHuman writes the recorded origin back to the transform and plays a state through myAni,
  // so both must be set before it runs.
  takeOrigin();
  myAni = CompRef<Animator>(object().getComponent<Animator>());
  ResetHuman();
}

void HumanController::ResetHuman() {
  resetPath();
  const bool fixed = !fixedAni.empty();
  switch (typeHuman) {
    case TypeHuman::running:
      playState(fixed ? fixedAni : isMale ? "HumanRunningM01" : "HumanRunningF01");
      speedMove = speedRun;
      break;
    case TypeHuman::walking:
      playState(fixed ? fixedAni : isMale ? "HumanWalkingM01" : "HumanWalkingF01");
      speedMove = speedWalk;
      break;
    case TypeHuman::standing:
      if (fixed) {
        playState(fixedAni);
      } else {
        // Half the time the idle state shared by both sexes is played, otherwise the one for this
        // sex.
        const bool common = world().random().range(0, 2) == 0;
        playState(common ? "HumanIdle01" : isMale ? "HumanIdle05" : "HumanIdle04");
      }
      break;
    default:
      break;
  }
  // The arrival distance grows with speed: walking at 1 gives 0.6, running at 2 gives 0.7. It must
  // follow the switch, which sets speedMove.
  distanStop = speedMove * 0.1f + 0.5f;
}

void HumanController::Die() {
  if (isDeath) return;
  // Draws state 1, 2 or 3.
  playState("HumanDying" + std::to_string(world().random().range(1, 4)));
  isDeath = true;
}

void HumanController::playState(std::string_view state) {
  if (Animator* a = myAni.get()) {
    a->play(state);
  } else if (!animatorReported_) {
    animatorReported_ = true;
    error("no Animator on the object; cannot play '" + std::string(state) + "'");
  }
}

void HumanController::describe(ClassBuilder<HumanController>& b) {
  b.field("isMale", &HumanController::isMale)
      .field("typeHuman", &HumanController::typeHuman)
      .field("fixedAni", &HumanController::fixedAni)
      .field("pointPath", &HumanController::pointPath)
      .hidden("pointOrigin", &HumanController::pointOrigin)
      .hidden("pointTarget", &HumanController::pointTarget)
      .hidden("angleOrigin", &HumanController::angleOrigin)
      .hidden("isDeath", &HumanController::isDeath)
      .hidden("moveBack", &HumanController::moveBack)
      .hidden("indexPath", &HumanController::indexPath)
      .hidden("myAni", &HumanController::myAni)
      .hidden("speedMove", &HumanController::speedMove)
      .hidden("speedWalk", &HumanController::speedWalk)
      .hidden("speedRun", &HumanController::speedRun)
      .hidden("distanStop", &HumanController::distanStop)
      .hidden("isRotating", &HumanController::isRotating)
      .op("ResetHuman", &HumanController::ResetHuman)
      .op("Die", &HumanController::Die);
}

}  // namespace horde
