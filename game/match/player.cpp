/*
 * Builds and counts the player's horde and reports its end. gameManage hands over zombieObj and
 * calls begin, which settles the horde's size and kinds, creates the zombies and sets the
 * joystick's speed. zombieCountTemp is the shared state: creation and zombieAdd raise it,
 * zombieDown lowers it, and scaleCheck sizes the target points from it. When it reaches 0 the
 * match is reported lost.
 */
#include "game/match/player.h"

#include <algorithm>
#include <cstdio>

#include "engine/nav/nav_system.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/preference_store.h"
#include "game/match/game_manage.h"
#include "game/match/saved_progress.h"
#include "game/platform/ui_data.h"
#include "game/units/zombie.h"

namespace horde {

namespace {
// Move speed per speed upgrade level.
constexpr float kSpeedTable[] = {3.0f, 3.3f, 3.6f, 3.9f, 4.2f, 4.5f, 4.8f, 5.1f, 5.4f, 5.7f, 6.0f};
constexpr int kBonusZombies = 4;
constexpr int kNormalZombies = 2;
const glm::quat kUnrotated(1, 0, 0, 0);
// How far from the marker a new zombie may land: from the middle of the largest building out to
// the street around it.
constexpr float kMeshSearchMetres = 16.0f;

std::string text(const glm::vec3& p) {
  char buf[96];
  // snprintf cuts a text too long for the buffer instead of writing past it.
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  return buf;
}
}  // namespace

// Falls back to the marker itself when there is no navigation system, no mesh or no mesh near
// enough, so the caller gets a position in each case.
glm::vec3 player::spawnPoint() const {
  World& w = world();
  const glm::vec3 marker = object().transform().position();
  NavSystem* nav = w.service<NavSystem>();
  if (!nav) return marker;
  // The horde starts in the match's first step, before the mesh's first build.
  if (!nav->mesh()) nav->rebuild();
  if (!nav->mesh()) return marker;  // nothing walkable in the scene
  if (auto p = nav->nearestPoint(marker, kMeshSearchMetres)) return *p;
  w.log().error("player on '" + object().path() + "': no navigation mesh within " +
                std::to_string(static_cast<int>(kMeshSearchMetres)) + " m of the marker at " +
                text(marker) + "; the new zombie stands off the mesh");
  return marker;
}

void player::describe(ClassBuilder<player>& b) {
  b.hidden("speedLevel", &player::speedLevel)
      .field("zombieCount", &player::zombieCount)
      .field("zombieColor", &player::zombieColor)
      .field("targetPoints", &player::targetPoints)
      .field("jiantou", &player::jiantou)
      .hidden("zombieObj", &player::zombieObj)
      .field("joystick", &player::joystick)
      .hidden("zombieCountTemp", &player::zombieCountTemp)
      .hidden("level", &player::level)
      .op("begin", &player::begin)
      .op("createZombie", &player::createZombie)
      .op("scaleCheck", &player::scaleCheck)
      .op("zombieAdd", &player::zombieAdd)
      .op("zombieDown", &player::zombieDown)
      .op("addZombie", &player::addZombie);
}

void player::begin() {
  World& w = world();
  if (UIData* app = UIData::_Instance) {
    // A value other than 4 or 2 leaves the scene's count in place.
    if (app->JiangShiNum == kBonusZombies)
      zombieCount = kBonusZombies;
    else if (app->JiangShiNum == kNormalZombies)
      zombieCount = kNormalZombies;
    app->JiangShiNum = kNormalZombies;  // the bonus lasts one match
  } else {
    w.log().error("player: no UIData; the horde starts with the scene's " +
                  std::to_string(zombieCount) + " zombies");
  }

  PreferenceStore* store = w.service<PreferenceStore>();
  const int savedLevel = store ? prefs::readLevelChecked(*store, w.log()) : 1;
  // The level counts the kinds to draw from, so it cannot exceed the list: with 5 kinds, saved
  // level 3 allows kinds 0 to 2 and saved level 9 allows 0 to 4. An empty list gives 0, which
  // createZombie refuses.
  level = std::min(savedLevel, static_cast<int>(zombieObj.size()));

  for (int i = 0; i < zombieCount; ++i) createZombie();
  scaleCheck();

  speedLevel.assign(std::begin(kSpeedTable), std::end(kSpeedTable));
  // The table is indexed directly below, which needs a value from 0 to 10; without a store it is
  // 0, a speed of 3.0.
  const int speedIndex = store ? prefs::readSpeedLevel(*store, w.log()) : 0;
  if (Joystick* j = joystick.get())
    j->moveSpeed = speedLevel[static_cast<size_t>(speedIndex)];
  else
    w.log().error("player on '" + object().path() + "': no joystick; its speed is not set");
}

void player::createZombie() {
  World& w = world();
  if (level <= 0) {
    w.log().error("player on '" + object().path() + "': no zombie kind to create");
    return;
  }
  const int kind = w.random().range(0, level);
  SceneObject* proto = zombieObj[static_cast<size_t>(kind)].get();
  if (!proto) {
    w.log().error("player on '" + object().path() + "': zombieObj[" + std::to_string(kind) +
                  "] is missing");
    return;
  }
  SceneObject& copy = w.instantiate(*proto, spawnPoint(), kUnrotated);
  zombie* z = copy.getComponent<zombie>();
  if (!z) {
    w.log().error("player on '" + object().path() + "': zombieObj[" + std::to_string(kind) +
                  "] has no zombie");
    w.destroy(copy);
    return;
  }
  z->target = object().ref();
  w.nearestRegrouped(copy);
  if (MeshRenderer* body = z->body.get()) body->setMainTexture(zombieColor);
  z->isPlayer = true;
  z->zombieObj.assign(zombieObj.begin(), zombieObj.end());
  z->level = level;
  // Counted last, so the early returns above leave the number of zombies unchanged.
  zombieCountTemp += 1;
}

void player::scaleCheck() {
  // Integer division makes the scale grow in steps of ten: 0 to 9 zombies give 1, 10 to 19 give 2
  // and 25 give 3.
  const float s = static_cast<float>(zombieCountTemp / 10 + 1);
  if (SceneObject* points = targetPoints.get()) points->transform().setLocalScale(glm::vec3(s));
}

void player::zombieAdd() {
  // For a zombie that joins without createZombie, which does its own counting; using both would
  // count it twice.
  zombieCountTemp += 1;
  scaleCheck();
}

void player::zombieDown() {
  zombieCountTemp -= 1;
  scaleCheck();
  // Further calls at or below 0 report again, and gameManage ignores all but the first outcome.
  if (zombieCountTemp > 0) return;
  if (SceneObject* arrow = jiantou.get()) arrow->setActive(false);
  SceneObject* gmObject = world().findFirstWithTag("gameManage");
  gameManage* gm = gmObject ? gmObject->getComponent<gameManage>() : nullptr;
  if (gm)
    gm->gameLose();
  else
    world().log().error("player: no gameManage to report the lost match to");
}

void player::addZombie() {
  createZombie();
  scaleCheck();
}

}  // namespace horde
