/*
 * Steers a rival leader and keeps the count of its zombies. onStart creates the horde, sets the
 * scale and attaches the name label; one second later waitBegin lets onStep run, which roams,
 * looks for prey and moves, in that order. roam and preyCheck both write the target that move
 * follows, and fireDO holds both back until a chase has run its time. zombieAdd and zombieDown
 * adjust count and scale, and the loss that empties the horde triggers the defeat.
 */
#include "game/world/enemy.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/nearest.h"
#include "engine/render/mesh_renderer.h"
#include "game/match/game_manage.h"
#include "game/presentation/name.h"
#include "game/units/spawns.h"
#include "game/units/zombie.h"
#include "game/world/walk_points.h"

namespace horde {

namespace {

// The rotation whose forward axis points along `dir` with world up kept up (the same
// construction as Transform::lookAt); false for a zero-length direction.
bool lookRotation(const glm::vec3& dir, glm::quat& out) {
  const float len = glm::length(dir);
  if (!(len > 1e-6f)) return false;
  const glm::vec3 d = dir / len;
  const float yaw = std::atan2(d.x, d.z);
  // A positive turn about X tips the forward axis down, hence the minus sign. The clamp keeps a
  // value rounded just past 1 from making asin return NaN. For (1, 0, 0) the result is yaw 90
  // degrees and pitch 0.
  const float pitch = std::asin(glm::clamp(-d.y, -1.0f, 1.0f));
  out = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
  return true;
}

}  // namespace

// Spreads the mean by half either way: 4 gives 2 to 6.
double enemy::jittered(float mean) {
  return static_cast<double>(mean) + world().random().range(-mean / 2, mean / 2);
}

void enemy::onStart() {
  const int kinds = static_cast<int>(zombieObj.size());
  // Must come before createZombies, which uses numbers below level as indexes into zombieObj.
  if (level > kinds) level = kinds;
  if (level == 1) zombieCount = 2;
  createZombies();
  startTask(waitBegin());
  timeTemp_turn = world().time() + jittered(turnCD);
  // createZombies raises the count without rescaling, so the scale is set once here.
  scaleCheck();

  const glm::vec3 pos = transform().position();
  if (SceneObject* proto = world().loadTemplate(spawns::kRivalName)) {
    SceneObject& label = world().instantiate(*proto, pos, glm::quat(1, 0, 0, 0));
    if (name* n = label.getComponent<name>()) {
      n->nameText = nameText;
      n->parentObj = object().ref();
    } else {
      world().log().error("enemy on '" + object().path() +
                          "': the template 'name' has no name component");
    }
    nameObj = label.ref();
  }
}

void enemy::createZombies() {
  zombieCountTemp = 0;
  if (zombieCount <= 0) return;
  if (level < 1) {
    // No kind to draw from: a scene or setup fault, not a rival without zombies by design.
    world().log().error("enemy on '" + object().path() + "': level " + std::to_string(level) +
                        " leaves no zombie kind to draw (" + std::to_string(zombieObj.size()) +
                        " kinds); no zombies created");
    return;
  }
  const glm::vec3 pos = transform().position();
  for (int i = 0; i < zombieCount; ++i) {
    // The upper bound is left out: level 3 draws kind 0, 1 or 2. Level 1 has a single choice and
    // uses no random number.
    const int kind = level == 1 ? 0 : world().random().range(0, level);
    SceneObject* proto = zombieObj[static_cast<size_t>(kind)].get();
    if (!proto) {
      world().log().error("enemy on '" + object().path() + "': zombieObj[" + std::to_string(kind) +
                          "] does not exist; zombie not created");
      continue;
    }
    SceneObject& copy = world().instantiate(*proto, pos, glm::quat(1, 0, 0, 0));
    zombie* z = copy.getComponent<zombie>();
    if (!z) {
      world().log().error("enemy on '" + object().path() + "': zombieObj[" + std::to_string(kind) +
                          "] has no zombie component");
      world().destroy(copy);
      continue;
    }
    z->target = object().ref();
    world().nearestRegrouped(copy);
    if (!zombieColor.empty()) {
      if (MeshRenderer* body = z->body.get()) body->setMainTexture(zombieColor);
    }
    // A bite picks from these templates, so each zombie gets its own list and the level already
    // clamped to it.
    z->zombieObj.assign(zombieObj.begin(), zombieObj.end());
    z->level = level;
    // Counted as created, so a zombie that could not be made never blocks the defeat.
    ++zombieCountTemp;
  }
}

Task enemy::waitBegin() {
  co_await waitSeconds(1);
  beginDO = true;
  collectWalkPoints(world(), enemyWalkPoint);
}

void enemy::onStep() {
  if (!beginDO) return;
  const double now = world().time();
  roam(now);
  preyCheck(now);
  move();
}

void enemy::roam(double now) {
  // The turn time stands still during a chase. If it has passed when the chase ends, the next step
  // picks a walk point and drops the prey.
  if (!(now > timeTemp_turn) || fireDO) return;
  if (enemyWalkPoint.empty()) {
    world().log().error("enemy on '" + object().path() +
                        "': no walk points (tag enemyWalkPoint); no walk point picked");
  } else {
    target = enemyWalkPoint[static_cast<size_t>(
        world().random().range(0, static_cast<int>(enemyWalkPoint.size())))];
  }
  timeTemp_turn = now + jittered(turnCD);
}

void enemy::preyCheck(double now) {
  if (!(now > timeTemp_check) || fireDO) return;
  SceneObject* marker = nullptr;
  world().visitWithTag("Player", [&](SceneObject& o) {
    if (!marker && o.name() == "playerTarget") marker = &o;
  });
  if (marker) {
    // The marker comes first, within a plain distance, then the nearest civilian, then the nearest
    // object tagged Player. With nothing in reach the target stays as it is and only the next
    // check is scheduled.
    const float dist = glm::distance(marker->transform().position(), transform().position());
    if (dist < checkPlayerDist) {
      chase(*marker, 7);
    } else if (SceneObject* prey = FindClosester("people")) {
      chase(*prey, 6);
    } else if (SceneObject* other = FindClosester("Player")) {
      chase(*other, 7);
    }
  }
  timeTemp_check = now + jittered(checkCD);
}

void enemy::chase(SceneObject& prey, int seconds) {
  target = prey.ref();
  // Holds back roam and preyCheck, so no second chase starts and only one waitFireOver timer runs
  // at a time.
  fireDO = true;
  startTask(waitFireOver(seconds));
}

void enemy::move() {
  SceneObject* goal = target.get();
  if (!goal) return;
  Transform& t = transform();
  const float dt = static_cast<float>(world().deltaTime());
  // Moves along the current heading before turning, so the leader swings round in a curve instead
  // of sliding straight at the goal.
  t.setPosition(t.position() + t.forward() * (speed * dt));
  glm::quat look;
  if (!lookRotation(goal->transform().position() - t.position(), look)) return;
  // Covers a share of the remaining turn: a step of 0.02 s covers 6 percent of it. The cap at 1
  // stops a long step from turning past the goal.
  t.setRotation(glm::slerp(t.rotation(), look, std::min(3.0f * dt, 1.0f)));
}

SceneObject* enemy::FindClosester(std::string str) {
  const glm::vec3 from = transform().position();
  const SceneObject* self = &object();
  // Compared with a squared length below, so a checkDist of 100 reaches 10 units.
  const float bound = checkDist;
  return findNearestRemembered(world(), str, from, closest, [&](SceneObject& o) {
    const glm::vec3 d = o.transform().position() - from;
    return &o != self && glm::dot(d, d) < bound;
  });
}

Task enemy::waitFireOver(int timeCount) {
  co_await waitSeconds(timeCount);
  fireDO = false;
  // Replaces the time preyCheck set when the chase began, which may already have passed, so a
  // pause follows the chase.
  timeTemp_check = world().time() + jittered(checkCD);
}

void enemy::zombieAdd() {
  ++zombieCountTemp;
  scaleCheck();
}

void enemy::zombieDown() {
  --zombieCountTemp;
  scaleCheck();
  if (zombieCountTemp > 0 || defeated_) return;
  // The first call that empties the horde reports it; later ones change nothing.
  defeated_ = true;
  SceneObject* gmObj = world().findFirstWithTag("gameManage");
  if (gameManage* gm = gmObj ? gmObj->getComponent<gameManage>() : nullptr)
    gm->enemyDie(nameText);
  else
    world().log().error("enemy on '" + object().path() +
                        "': no gameManage on an object tagged gameManage; defeat not reported");
  // The leader outlives its labels by 3 seconds. Further zombieDown calls in that time still
  // change count and scale, but stop at the defeated_ test.
  startTask(waitDestroy());
  if (SceneObject* entry = nameInUI.get()) world().destroy(*entry);
  if (SceneObject* label = nameObj.get()) world().destroy(*label);
}

Task enemy::waitDestroy() {
  co_await waitSeconds(3);
  world().destroy(object());
}

void enemy::scaleCheck() {
  // A count below 0 (more losses reported than zombies) keeps the smallest scale.
  const float s = static_cast<float>(std::max(zombieCountTemp, 0) / 10 + 1);
  // The integer division makes the scale rise in whole steps: 0 to 9 zombies give 1, 10 to 19 give
  // 2, 25 give 3.
  transform().setLocalScale(glm::vec3(s));
}

void enemy::describe(ClassBuilder<enemy>& b) {
  b.field("zombieCount", &enemy::zombieCount)
      .field("level", &enemy::level)
      .field("speed", &enemy::speed)
      .field("turnCD", &enemy::turnCD)
      .hidden("timeTemp_turn", &enemy::timeTemp_turn)
      .field("checkCD", &enemy::checkCD)
      .field("checkDist", &enemy::checkDist)
      .field("checkPlayerDist", &enemy::checkPlayerDist)
      .field("zombieObj", &enemy::zombieObj)
      .field("zombieColor", &enemy::zombieColor)
      .field("nameText", &enemy::nameText)
      .field("nameInUI", &enemy::nameInUI)
      .hidden("timeTemp_check", &enemy::timeTemp_check)
      .hidden("enemyWalkPoint", &enemy::enemyWalkPoint)
      .hidden("target", &enemy::target)
      .hidden("fireDO", &enemy::fireDO)
      .hidden("zombieCountTemp", &enemy::zombieCountTemp)
      .hidden("beginDO", &enemy::beginDO)
      .hidden("nameObj", &enemy::nameObj)
      .hidden("closest", &enemy::closest)
      .op("zombieAdd", &enemy::zombieAdd)
      .op("zombieDown", &enemy::zombieDown)
      .op("FindClosester", &enemy::FindClosester)
      .op("scaleCheck", &enemy::scaleCheck);
}

}  // namespace horde
