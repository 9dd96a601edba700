#include "game/units/bullet.h"

#include <glm/geometric.hpp>

#include "game/units/spawns.h"
#include "game/units/zombie.h"

namespace horde {

void bullet::onStart() {
  // Aimed once; a target already gone leaves the shooter's facing.
  const SceneObject* aim = targetAtk.get();
  if (!aim) return;
  const glm::vec3 to = aim->transform().position() - object().transform().position();
  if (glm::dot(to, to) > 0) object().transform().lookAt(aim->transform().position());
}

void bullet::onUpdate() {
  Transform& t = object().transform();
  t.translate(t.forward() * (speed * static_cast<float>(world().deltaTime())));
}

void bullet::onTriggerEnter(Component& otherCollider) {
  // Removal waits for the end of the frame: a spent projectile must not hit a second zombie.
  if (spent_) return;
  SceneObject& other = otherCollider.object();
  if (!other.compareTag("zombie")) return;
  zombie* z = other.getComponent<zombie>();
  if (!z || z->target == target || z->recoverDO || z->dieDO) return;
  spent_ = true;
  z->zombieHit(atkCount, target);
  spawns::spawnAt(world(), spawns::kCorpseHit, other.transform().position());
  world().destroy(object());
}

void bullet::describe(ClassBuilder<bullet>& b) {
  b.hidden("target", &bullet::target)
      .hidden("targetAtk", &bullet::targetAtk)
      .field("speed", &bullet::speed)
      .hidden("atkCount", &bullet::atkCount);
}

}  // namespace horde
