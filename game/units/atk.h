#pragma once
// A zombie's way of fighting, by kind: 0 plain, 1 ranged (fires projectiles on a period),
// 2 berserker, 3 healer, 4 area. Any other kind does nothing.
#include "engine/core/world.h"

namespace horde {

class zombie;

class atk final : public Component {
 public:
  ObjectRef target;         // the zombie's horde object, passed on as the attacker's horde
  int zombieNum = 0;        // kind index
  float atkCount = 0;       // damage per hit
  ObjectRef atkObj;         // kind 1: projectile template; kinds 2, 3, 4: effect template
  float atkDistLong = 0;    // kind 1: longest firing distance
  float atkCdlong = 0;      // kind 1: seconds between target searches
  double timeTemp = 0;      // kind 1: game time of the next search
  bool unAtk = false;       // set from death until take-over: no projectile fire
  float kuangbaoCD = 0;     // kind 2: length of a berserk spell (s)
  bool kuangbaoDO = false;  // kind 2: in a berserk spell
  ObjectRef kuangbaoFX;     // kind 2: effect shown during the spell
  float atkDistCircle = 0;  // kind 4: radius of the area strike
  ObjectRef closest;        // kind 1: the last target chosen; kept between searches

  // One strike at the zombie `targetAtk`.
  void atkShow(ObjectRef targetAtk);
  // The nearest living enemy zombie, or the one remembered from an earlier search.
  SceneObject* FindClosestEnemy();

  void onStep() override;

  static void describe(ClassBuilder<atk>& b);

 private:
  Task waitkuangbao();

  void plainHit(SceneObject& struck, float amount);
  void areaStrike();
  void fire();
  zombie* owner() const;
};

}  // namespace horde
