/*
 * Carries out a zombie's strikes. Contact strikes arrive from zombie::onTriggerEnter through
 * atkShow and branch on the kind; kind 1 ignores contact and fires bullets from onStep on a timer.
 * Damage ends in zombie::zombieHit together with `target`, the striker's horde, by which the
 * victim credits the kill. Kind, damage and horde are copies that zombie::atkCheck writes, so it
 * must run again after any of them changes.
 */
#include "game/units/atk.h"

#include <glm/geometric.hpp>

#include "engine/core/nearest.h"
#include "game/units/bullet.h"
#include "game/units/spawns.h"
#include "game/units/zombie.h"

namespace horde {

namespace {

constexpr float kBerserkFactor = 1.5f;
constexpr int kSpellChancePercent = 20;  // berserk spell (kind 2) and self-heal (kind 3)

}  // namespace

zombie* atk::owner() const {
  return object().getComponent<zombie>();
}

void atk::atkShow(ObjectRef targetAtk) {
  SceneObject* struck = targetAtk.get();
  switch (zombieNum) {
    case 0:
      if (struck) plainHit(*struck, atkCount);
      break;
    case 1:  // ranged: contact does no damage
      break;
    case 2:
      // No draw is made while a spell runs, so spells neither stack nor restart. Otherwise 20 of
      // the 100 possible values, 0 to 19, start one.
      if (!kuangbaoDO && world().random().range(0, 100) < kSpellChancePercent) {
        kuangbaoDO = true;
        object().transform().setLocalScale(glm::vec3(kBerserkFactor));
        startTask(waitkuangbao());
        if (SceneObject* proto = atkObj.get())
          kuangbaoFX = world()
                           .instantiate(*proto, object().transform().position(),
                                        glm::quat(1, 0, 0, 0), &object())
                           .ref();
      }
      // The strike that starts the spell is already strengthened: damage 10 becomes 15.
      if (struck) plainHit(*struck, kuangbaoDO ? atkCount * kBerserkFactor : atkCount);
      break;
    case 3:
      if (world().random().range(0, 100) < kSpellChancePercent) {
        if (SceneObject* proto = atkObj.get())
          world().instantiate(*proto, object().transform().position(), glm::quat(1, 0, 0, 0),
                              &object());
        if (zombie* self = owner()) self->recoverSkill();
      }
      if (struck) plainHit(*struck, atkCount);
      break;
    case 4:
      // The zombie touched only sets off the strike; areaStrike picks its victims by distance.
      areaStrike();
      break;
    default:  // an unknown kind fights not at all
      break;
  }
}

void atk::plainHit(SceneObject& struck, float amount) {
  spawns::spawnAt(world(), spawns::kCorpseHit, struck.transform().position());
  if (zombie* z = struck.getComponent<zombie>()) z->zombieHit(amount, target);
}

void atk::areaStrike() {
  const glm::vec3 here = object().transform().position();
  world().forEachWithTag("zombie", [&](SceneObject& o) {
    zombie* z = o.getComponent<zombie>();
    // Fallen and dying zombies have no horde; the striker's own horde is spared.
    if (!z || !z->target.get() || z->target == target) return;
    // The radius itself is outside: with atkDistCircle 5, a zombie at 4.9 is hit and one at 5.0 is
    // not.
    if (glm::distance(o.transform().position(), here) >= atkDistCircle) return;
    spawns::spawnAt(world(), spawns::kCorpseHit, o.transform().position());
    z->zombieHit(atkCount, target);
  });
  // Shown once per strike at the striker's place, even when nobody was in range.
  if (SceneObject* proto = atkObj.get()) world().instantiate(*proto, here, glm::quat(1, 0, 0, 0));
}

// Ends the spell atkShow began. Clearing kuangbaoDO restores normal damage and allows the next
// draw; the scale goes back to exactly 1, not to a remembered size.
Task atk::waitkuangbao() {
  co_await waitSeconds(kuangbaoCD);
  kuangbaoDO = false;
  object().transform().setLocalScale(glm::vec3(1.0f));
  if (SceneObject* fx = kuangbaoFX.get()) world().destroy(*fx);
}

namespace {

// A zombie's horde, by which the search skips the shooter's own horde.
const ObjectRef* hordeOf(const SceneObject& o) {
  const zombie* z = o.getComponent<zombie>();
  return z ? &z->target : nullptr;
}

}  // namespace

SceneObject* atk::FindClosestEnemy() {
  return findNearestOutside(world(), "zombie", object().transform().position(), closest, hordeOf,
                            target, [this](SceneObject& o) {
                              const zombie* z = o.getComponent<zombie>();
                              // Death clears a zombie's horde, so comparing hordes alone would
                              // take a fallen one for an enemy. The two state flags keep it out.
                              return z && !(z->target == target) && !z->recoverDO && !z->dieDO;
                            });
}

void atk::onStep() {
  if (zombieNum != 1 || unAtk) return;
  const double now = world().time();
  // timeTemp starts at 0, so the first search comes as soon as game time has passed 0. With
  // atkCdlong 2, a search at 10.0 allows the next one after 12.0.
  if (!(now > timeTemp)) return;
  // The period runs on whether or not anything is fired.
  timeTemp = now + atkCdlong;
  fire();
}

void atk::fire() {
  SceneObject* aim = FindClosestEnemy();
  if (!aim) return;
  const Transform& self = object().transform();
  // A target at exactly atkDistLong or beyond gets no shot, and the period has already been spent.
  if (glm::distance(self.position(), aim->transform().position()) >= atkDistLong) return;
  SceneObject* proto = atkObj.get();
  if (!proto) {
    world().log().error("atk on '" + object().path() + "': atkObj (the projectile) is not set");
    return;
  }
  SceneObject& shot = world().instantiate(*proto, self.position(), self.rotation());
  if (bullet* b = shot.getComponent<bullet>()) {
    // The bullet's onStart turns it toward targetAtk, so the aim is handed over straight after the
    // copy is made.
    b->targetAtk = aim->ref();
    b->atkCount = atkCount;
    b->target = target;
  } else {
    world().log().error("atk on '" + object().path() + "': the projectile '" + proto->name() +
                        "' has no bullet");
  }
}

void atk::describe(ClassBuilder<atk>& b) {
  b.hidden("target", &atk::target)
      .hidden("zombieNum", &atk::zombieNum)
      .hidden("atkCount", &atk::atkCount)
      .field("atkObj", &atk::atkObj)
      .field("atkDistLong", &atk::atkDistLong)
      .field("atkCdlong", &atk::atkCdlong)
      .hidden("timeTemp", &atk::timeTemp)
      .hidden("unAtk", &atk::unAtk)
      .field("kuangbaoCD", &atk::kuangbaoCD)
      .hidden("kuangbaoDO", &atk::kuangbaoDO)
      .hidden("kuangbaoFX", &atk::kuangbaoFX)
      .field("atkDistCircle", &atk::atkDistCircle)
      .hidden("closest", &atk::closest)
      .op("atkShow", &atk::atkShow);
}

}  // namespace horde
