#pragma once
// A civilian: wanders between walk points; when a zombie of any horde comes within afraidDist
// it turns to face it, runs to a flee point straight behind itself and cowers there. Zombies
// convert civilians on touch (the zombie unit does that); rivals find them by the tag "people".
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "game/units/controller_pet_zoo.h"

namespace horde {

class people final : public Component {
 public:
  float afraidDist = 0;  // a zombie closer than this frightens the civilian
  float runDist = 0;     // mean flight distance (± 3)
  double timeTempNav = 0;
  ObjectRef target;       // the flee point; fleeing while it exists
  ObjectRef targetWalk;   // current walk point
  CompRef<Animator> ani;  // integer "afraid", trigger "run"
  ObjectRef zombie;       // nearest zombie found this step
  float turnCD = 0;       // mean interval between walk-point picks
  double timeTemp_turn = 0;
  PooledVector<ObjectRef> enemyWalkPoint;  // collected at start
  ObjectRef closest;                       // latest zombie search

  void onStart() override;
  void onStep() override;

  // The nearest active zombie (no distance bound); returns the remembered `closest`, null if it
  // no longer exists.
  SceneObject* FindClosestEnemy();

  static void describe(ClassBuilder<people>& b);

 private:
  void flee(SceneObject& from, double now);
  void wander(double now);
  void pickWalkPoint();
  void setDestination(const glm::vec3& p);
  void setAfraid(int value);
  void fireRun();

  CompRef<ControllerPetZoo> nav_;  // the civilian's navigation controller, found at start
  bool navReported_ = false;
};

}  // namespace horde
