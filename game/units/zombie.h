#pragma once
// One zombie of a horde (the player's or a rival's): health and attack from its kind, wandering
// among its horde's formation points, bites, strikes, death, the fall and the take-over.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "game/units/controller_pet_zoo.h"

namespace horde {

class HPshow;
class atk;
class player;
class enemy;

class zombie final : public Component {
 public:
  int zombieNum = 0;              // kind index: upgrade keys and way of fighting
  CompRef<ControllerPetZoo> cpz;  // moves the zombie
  CompRef<Animator> ani;          // "run", "atk", "die", "dieReal", "recover", "stand"
  ObjectRef target;               // horde object; empty from death until taken over
  float HP = 0;                   // base health of the kind
  float HP_player = 0;            // with the player's health upgrade
  float hpTemp = 0;               // current health
  float atkCount = 0;             // base attack of the kind
  float atkCount_player = 0;      // with the player's attack upgrade
  float atkCountTemp = 0;         // attack of the current side
  bool recoverDO = false;         // fallen, waiting to be taken over
  CompRef<MeshRenderer> body;     // shows the horde's skin texture
  bool isPlayer = false;          // on the player's side (formula, bar colour, recover skill)
  glm::vec3 pos{0.0f};            // position at the previous physics step
  PooledVector<ObjectRef> targetPointS;  // formation points of the horde object
  ObjectRef targetPoint;                 // the formation point headed for
  double timeTemp = 0;                   // game time of the next formation point pick
  bool dieDO = false;                    // dying: from the killing hit to the end of the fall
  ObjectRef zhishiObj;                   // indicator above a fallen zombie
  CompRef<HPshow> hpShow;                // health bar of this object
  PooledVector<ObjectRef> zombieObj;     // the horde's kind templates; a bite picks from them
  int level = 0;                         // kinds a bite picks among; rival health/attack bonus

  // Recomputes hpTemp and atkCountTemp for the current side.
  void hpAndAtkCheck();
  // Hands kind, horde and attack to the atk component.
  void atkCheck();
  // Takes damage from an attacker whose horde object is `targetObj`.
  void zombieHit(float atkCount2, ObjectRef targetObj);
  // Full heal (recover skill).
  void recover();
  // Heals half the full health, up to full (healer strike).
  void recoverSkill();
  // Joins the horde now held in `target` (run on a fallen zombie by the one taking it over).
  void recoverByOtherZombie();

  void onStart() override;
  void onStep() override;
  void onTriggerEnter(Component& otherCollider) override;

  static void describe(ClassBuilder<zombie>& b);

 private:
  Task waitDestroy();
  Task waitRecover();

  void bite(SceneObject& civilian);
  void setSkin(const std::string& texture);
  void setFormationPoints();
  void pickTargetPoint();
  void setCollider(bool on);
  atk* attack() const;
};

}  // namespace horde
