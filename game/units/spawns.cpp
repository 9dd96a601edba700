#include "game/units/spawns.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

namespace horde::spawns {

void preloadAll(World& w) {
  for (std::string_view path :
       {kPeopleHit, kCorpseHit, kGetCoin, kRecoverMark, kRivalName, kFleePoint, kRivalHorde})
    w.preloadTemplate(path);
}

SceneObject* spawnAt(World& w, std::string_view path, const glm::vec3& at, SceneObject* parent) {
  SceneObject* proto = w.loadTemplate(path);
  if (!proto) return nullptr;
  return &w.instantiate(*proto, at, glm::quat(1, 0, 0, 0), parent);
}

}  // namespace horde::spawns
