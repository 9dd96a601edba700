/*
 * Prepares a match's templates and copies them on demand. preloadAll and reserveUnits belong at
 * the match start; spawnAt then serves the units' effects, coins and marks during play.
 */
#include "game/units/spawns.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

namespace horde::spawns {

void preloadAll(World& w) {
  for (std::string_view path : {kRivalName, kRivalHorde}) w.preloadTemplate(path);
  for (std::string_view path : {kPeopleHit, kCorpseHit, kGetCoin, kRecoverMark, kFleePoint})
    if (w.preloadTemplate(path)) w.reserveCopies(*w.findTemplate(path), kUnitRoom);
}

void reserveUnits(World& w, std::span<const ObjectRef> templates) {
  for (const ObjectRef& t : templates)
    if (const SceneObject* proto = t.get()) w.reserveCopies(*proto, kUnitRoom);
}

SceneObject* spawnAt(World& w, std::string_view path, const glm::vec3& at, SceneObject* parent) {
  SceneObject* proto = w.loadTemplate(path);
  if (!proto) return nullptr;
  // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
  return &w.instantiate(*proto, at, glm::quat(1, 0, 0, 0), parent);
}

}  // namespace horde::spawns
