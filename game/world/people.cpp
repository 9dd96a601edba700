/*
 * Moves a civilian step by step in one of two modes, told apart by whether `target` still resolves
 * to an object. While it does, a step only refreshes the cowering animation; otherwise it looks
 * for the nearest zombie and either flees, which creates a new `target`, or wanders on a
 * randomised timer. Fleeing and wandering both hand a position to the controller looked up in
 * onStart, so that lookup and the collecting of walk points have to come before the first step.
 */
#include "game/world/people.h"

#include <glm/geometric.hpp>

#include "engine/core/nearest.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/spawns.h"
#include "game/world/walk_points.h"

namespace horde {

void people::onStart() {
  nav_ = CompRef<ControllerPetZoo>(object().getComponent<ControllerPetZoo>());
  setAfraid(0);
  fireRun();
  collectWalkPoints(world(), enemyWalkPoint);
  pickWalkPoint();
  // With turnCD 4 the first change of walk point falls 2 to 6 seconds from now, so civilians
  // started together do not turn in step.
  const double now = world().time();
  timeTemp_turn = now + turnCD + world().random().range(-turnCD / 2, turnCD / 2);
}

void people::onStep() {
  const double now = world().time();
  if (SceneObject* point = target.get()) {
    // Fleeing: only the cowering animation changes, twice a second near the flee point.
    if (now > timeTempNav) {
      if (glm::distance(transform().position(), point->transform().position()) < 1.0f)
        setAfraid(world().random().range(1, 4));
      // Rearmed away from the point too, so the distance is measured at most twice a second.
      timeTempNav = now + 0.5;
    }
    return;
  }
  SceneObject* z = FindClosestEnemy();
  zombie = z ? z->ref() : ObjectRef{};
  if (!z) return;
  if (glm::distance(z->transform().position(), transform().position()) < afraidDist) {
    flee(*z, now);
    return;
  }
  wander(now);
}

void people::flee(SceneObject& from, double now) {
  SceneObject* proto = world().loadTemplate(spawns::kFleePoint);
  if (!proto) return;  // the engine wrote why
  // A zombie standing exactly on the civilian gives no direction: the rotation stays.
  transform().lookAt(from.transform().position());
  const glm::quat rot = transform().rotation();
  // The point starts with the civilian's own position and rotation so that its forward axis gives
  // the direction; runDist 10 then moves it 7 to 13 units back, away from the zombie.
  SceneObject& point = world().instantiate(*proto, transform().position(), rot);
  const float d = world().random().range(runDist - 3, runDist + 3);
  point.transform().setPosition(point.transform().position() - point.transform().forward() * d);
  target = point.ref();
  setAfraid(0);
  fireRun();
  setDestination(point.transform().position());
  timeTempNav = now + 0.5;
  zombie = {};
}

void people::wander(double now) {
  if (now > timeTemp_turn) {
    setAfraid(0);
    fireRun();
    pickWalkPoint();
    timeTemp_turn = now + turnCD + world().random().range(-turnCD / 2, turnCD / 2);
  }
  if (SceneObject* walk = targetWalk.get()) setDestination(walk->transform().position());
}

void people::pickWalkPoint() {
  if (enemyWalkPoint.empty()) {
    world().log().error("people on '" + object().path() +
                        "': no walk points (tag enemyWalkPoint); no walk point picked");
    return;
  }
  // The upper bound of the integer range is exclusive, so the index stays below the size; an empty
  // list has already returned above.
  targetWalk = enemyWalkPoint[static_cast<size_t>(
      world().random().range(0, static_cast<int>(enemyWalkPoint.size())))];
}

SceneObject* people::FindClosestEnemy() {
  return findNearestRemembered(world(), "zombie", transform().position(), closest,
                               [](SceneObject&) { return true; });
}

void people::setDestination(const glm::vec3& p) {
  if (ControllerPetZoo* c = nav_.get()) {
    c->SetDestination(p);
  } else if (!navReported_) {
    // Latched so that a civilian without a controller logs this once, not at each step.
    navReported_ = true;
    world().log().error("people on '" + object().path() + "': no ControllerPetZoo; cannot walk");
  }
}

void people::setAfraid(int value) {
  if (Animator* a = ani.get()) a->setInteger("afraid", value);
}

void people::fireRun() {
  if (Animator* a = ani.get()) a->setTrigger("run");
}

void people::describe(ClassBuilder<people>& b) {
  b.field("afraidDist", &people::afraidDist)
      .field("runDist", &people::runDist)
      .hidden("timeTempNav", &people::timeTempNav)
      .hidden("target", &people::target)
      .hidden("targetWalk", &people::targetWalk)
      .field("ani", &people::ani)
      .hidden("zombie", &people::zombie)
      .field("turnCD", &people::turnCD)
      .hidden("timeTemp_turn", &people::timeTemp_turn)
      .hidden("enemyWalkPoint", &people::enemyWalkPoint)
      .hidden("closest", &people::closest)
      .op("FindClosestEnemy", &people::FindClosestEnemy);
}

}  // namespace horde
