/*
 * Runs a zombie's life: it walks to its horde's formation points, turns bitten civilians into
 * recruits, strikes enemies through atk, falls, and may be raised by another horde. Both dieDO and
 * recoverDO are false while it lives; dieDO covers the fall, recoverDO the wait to be raised.
 * `target`, the horde object, tells friend from foe: death clears it and the raiser sets it again.
 * Each change of `target` on a zombie in play is followed by nearestRegrouped, and new health or
 * damage figures flow from hpAndAtkCheck through atkCheck into atk.
 */
#include "game/units/zombie.h"

#include <cmath>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "engine/store/preference_store.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/match/saved_progress.h"
#include "game/presentation/hp_show.h"
#include "game/units/atk.h"
#include "game/units/spawns.h"
#include "game/world/enemy.h"

namespace horde {

namespace {

// The player's horde is recognised by its object name alone, so the scene object must carry
// exactly this name.
constexpr std::string_view kPlayerHorde = "playerTarget";
constexpr double kFallSeconds = 3;
constexpr float kIndicatorHeight = 2.3f;
constexpr int kVanishPercent = 30;  // deaths below this draw vanish; the rest lie fallen

bool isPlayerHorde(const SceneObject* horde) {
  return horde && horde->name() == kPlayerHorde;
}

size_t countActive(const SceneObject& o) {
  // An inactive object hides its whole subtree. A root with two active children and one inactive
  // child that has four of its own counts 3. appendActive must follow the same rule, or the
  // reserved size is wrong.
  if (!o.activeInHierarchy()) return 0;
  size_t n = 1;
  for (const SceneObject* child : o.children()) n += countActive(*child);
  return n;
}

void appendActive(SceneObject& o, PooledVector<ObjectRef>& out) {
  if (!o.activeInHierarchy()) return;
  out.push_back(o.ref());
  for (SceneObject* child : o.children()) appendActive(*child, out);
}

// Pre-order walk of the active objects of a hierarchy, the root first. Counted first, so that
// a new zombie's list takes one block instead of growing point by point.
void collectActive(SceneObject& o, PooledVector<ObjectRef>& out) {
  out.reserve(out.size() + countActive(o));
  appendActive(o, out);
}

// The horde's skin texture; null when its object carries no horde component.
const std::string* hordeSkin(SceneObject& horde) {
  if (isPlayerHorde(&horde)) {
    // The pointer leads into the horde's own component, so use it at once and do not keep it.
    if (player* p = horde.getComponent<player>()) return &p->zombieColor;
  } else if (enemy* e = horde.getComponent<enemy>()) {
    return &e->zombieColor;
  }
  return nullptr;
}

// One more zombie for the horde object `horde`; returns whether it is the player's horde.
bool countJoin(SceneObject& horde) {
  if (isPlayerHorde(&horde)) {
    if (player* p = horde.getComponent<player>()) {
      p->zombieCountTemp += 1;
      p->scaleCheck();
    }
    // True even when the player component is missing: the result says whose horde it is, not
    // whether the zombie was counted.
    return true;
  }
  if (enemy* e = horde.getComponent<enemy>()) e->zombieAdd();
  return false;
}

}  // namespace

atk* zombie::attack() const {
  return object().getComponent<atk>();
}

void zombie::onStart() {
  World& w = world();
  int lifeLevel = 0, atkLevel = 0;
  if (PreferenceStore* store = w.service<PreferenceStore>()) {
    lifeLevel = prefs::readLifeLevel(*store, zombieNum, w.log());
    atkLevel = prefs::readAtkLevel(*store, zombieNum, w.log());
  } else {
    w.log().error("zombie on '" + object().path() + "': no preference store; upgrades read as 0");
  }
  // A tenth more per upgrade level: HP 100 at level 3 gives 130. Rival zombies work this out too,
  // since the player may raise them later.
  HP_player = HP + HP * (static_cast<float>(lifeLevel) / 10.0f);
  atkCount_player = atkCount + atkCount * (static_cast<float>(atkLevel) / 10.0f);
  // Needs the two player figures above, and must come before the health bar and atkCheck read its
  // results.
  hpAndAtkCheck();
  setFormationPoints();
  pickTargetPoint();
  // The upper bound is exclusive, so the first new pick comes after 2, 3, 4 or 5 seconds, which
  // spreads the picks of zombies that start together.
  timeTemp = w.time() + w.random().range(2, 6);
  pos = object().transform().position();
  hpShow = CompRef<HPshow>(object().getComponent<HPshow>());
  if (HPshow* bar = hpShow.get()) {
    bar->isPlayer = isPlayer;
    bar->HP = hpTemp;
  }
  atkCheck();
}

// Sets health to full and works out the damage, so a caller that needs the current health must
// save it first. The player's zombies take the upgraded figures. Others grow by a sixtieth per
// level, rounded down: HP 100 at level 7 is 111.67, stored as 111.
void zombie::hpAndAtkCheck() {
  if (isPlayer) {
    hpTemp = HP_player;
    atkCountTemp = atkCount_player;
    return;
  }
  const float lv = static_cast<float>(level);
  hpTemp = std::floor(HP + HP * lv / 60.0f);
  atkCountTemp = std::floor(atkCount + atkCount * lv / 60.0f);
}

// Copies kind, horde and damage into atk, which does not look them up itself. Call it after
// hpAndAtkCheck, or atk gets the old damage.
void zombie::atkCheck() {
  if (atk* a = attack()) {
    a->zombieNum = zombieNum;
    a->target = target;
    a->atkCount = atkCountTemp;
  }
}

// Takes a snapshot of the horde object and its active descendants. It is renewed only on start and
// on being raised, so points switched on later are not noticed. Without a horde the list stays
// empty.
void zombie::setFormationPoints() {
  targetPointS.clear();
  if (SceneObject* horde = target.get()) collectActive(*horde, targetPointS);
}

void zombie::pickTargetPoint() {
  if (targetPointS.empty()) {
    world().log().error("zombie on '" + object().path() +
                        "': its horde has no formation points; keeps its destination");
    return;
  }
  targetPoint = targetPointS[world().random().range(0, static_cast<int>(targetPointS.size()))];
}

void zombie::onStep() {
  if (dieDO || recoverDO) return;
  // The controller is reached last, in memory no other zombie shares: fetch it from the start.
  ControllerPetZoo* controller = cpz.get();
  if (controller) __builtin_prefetch(controller);
  World& w = world();
  const glm::vec3 now = object().transform().position();
  const glm::vec3 moved = now - pos;
  // Compares squared lengths: 1e-10 stands for a move of 0.00001 units.
  const bool running = glm::dot(moved, moved) >= 1e-10f;
  // pos stays put while the zombie counts as still, so a very slow drift adds up until it passes
  // the threshold.
  if (running) pos = now;
  if (Animator* a = ani.get()) a->setBool("run", running);
  if (w.time() > timeTemp) {
    // 3 or 4 seconds until the next pick; the upper bound is exclusive.
    timeTemp = w.time() + w.random().range(3, 5);
    pickTargetPoint();
  }
  // Sent each step and not only on a new pick, because the point is an object that can move while
  // the zombie walks to it.
  if (SceneObject* point = targetPoint.get())
    if (controller) controller->SetDestination(point->transform().position());
}

void zombie::onTriggerEnter(Component& otherCollider) {
  if (dieDO || recoverDO) return;
  SceneObject& other = otherCollider.object();
  if (other.compareTag("people")) {
    bite(other);
    return;
  }
  if (!other.compareTag("zombie")) return;
  zombie* z = other.getComponent<zombie>();
  // Zombies of the same horde pass through each other's triggers without effect.
  if (!z || z == this || z->target == target) return;
  if (z->recoverDO) {
    if (!target.get()) return;  // no horde to take it into
    // The horde is set first: recoverByOtherZombie takes formation points, skin, head count and
    // player status from it.
    z->target = target;
    world().nearestRegrouped(other);
    z->recoverByOtherZombie();
    return;
  }
  if (z->dieDO) return;
  if (Animator* a = ani.get()) a->setTrigger("atk");
  if (atk* a = attack()) a->atkShow(other.ref());
}

// Replaces a civilian with a new zombie of this horde. The civilian is destroyed only once the
// copy exists, so a missing template leaves it standing, although the bite effect has already been
// shown.
void zombie::bite(SceneObject& civilian) {
  // A civilian already taken (by another zombie in this step) is gone for everyone.
  if (civilian.destroying()) return;
  World& w = world();
  if (Animator* a = ani.get()) a->setTrigger("atk");
  const glm::vec3 at = civilian.transform().position();
  spawns::spawnAt(w, spawns::kPeopleHit, at);

  if (zombieObj.empty()) {
    w.log().error("zombie on '" + object().path() +
                  "': zombieObj is empty; the bite makes no zombie");
    return;
  }
  // Level 3 draws from indices 0 to 2. A level below 1 still allows the first kind, and one above
  // the list's size is logged and cut to that size.
  int kinds = level < 1 ? 1 : level;
  if (kinds > static_cast<int>(zombieObj.size())) {
    w.log().error("zombie on '" + object().path() + "': level " + std::to_string(level) +
                  " exceeds the " + std::to_string(zombieObj.size()) + " kinds of zombieObj");
    kinds = static_cast<int>(zombieObj.size());
  }
  const int k = w.random().range(0, kinds);
  SceneObject* proto = zombieObj[static_cast<size_t>(k)].get();
  if (!proto) {
    w.log().error("zombie on '" + object().path() + "': zombieObj[" + std::to_string(k) +
                  "] is missing; the bite makes no zombie");
    return;
  }
  SceneObject& risen = w.instantiate(*proto, at, civilian.transform().rotation());
  w.destroy(civilian);

  zombie* recruit = risen.getComponent<zombie>();
  if (!recruit) {
    w.log().error("zombie on '" + object().path() + "': kind template '" + proto->name() +
                  "' has no zombie");
    return;
  }
  // The recruit's onStart reads its horde to find formation points and fill atk, so the horde is
  // set right after the copy is made.
  recruit->target = target;
  w.nearestRegrouped(risen);
  // Handing the list on lets the recruit turn civilians in its own bites.
  recruit->zombieObj = zombieObj;
  SceneObject* horde = target.get();
  if (!horde) return;
  if (const std::string* skin = hordeSkin(*horde)) recruit->setSkin(*skin);
  if (countJoin(*horde)) {
    // Set before the recruit's onStart, where hpAndAtkCheck uses the flag to choose between
    // upgraded and level-based figures.
    recruit->isPlayer = true;
    if (HPshow* bar = risen.getComponent<HPshow>()) bar->isPlayer = true;
  }
}

void zombie::setSkin(const std::string& texture) {
  if (MeshRenderer* r = body.get()) r->setMainTexture(texture);
}

void zombie::setCollider(bool on) {
  // A fall or a rise makes no list of its colliders.
  object().forEachComponent<Collider>([on](Collider& c) { c.setEnabled(on); });
}

// Brings a fallen zombie back to life in a new horde. The caller must already have set `target`
// and regrouped the zombie in the nearest search. Its colliders are on by now, since waitRecover
// enabled them.
void zombie::recoverByOtherZombie() {
  setFormationPoints();
  pickTargetPoint();
  if (Animator* a = ani.get()) a->setTrigger("stand");
  recoverDO = false;
  if (atk* a = attack()) a->unAtk = false;
  if (SceneObject* mark = zhishiObj.get()) world().destroy(*mark);
  zhishiObj = {};
  if (SceneObject* horde = target.get()) {
    if (const std::string* skin = hordeSkin(*horde)) setSkin(*skin);
    // Joins the new horde's count and settles isPlayer, which hpAndAtkCheck below depends on.
    isPlayer = countJoin(*horde);
  } else {
    isPlayer = false;
  }
  hpAndAtkCheck();
  if (HPshow* bar = hpShow.get()) {
    bar->isPlayer = isPlayer;
    bar->HP = hpTemp;
  }
  atkCheck();
}

void zombie::zombieHit(float atkCount2, ObjectRef targetObj) {
  // A fallen zombie takes nothing; neither does a dying one (a second hit in its last step),
  // nor one risen in this very step whose health is not worked out yet.
  if (recoverDO || dieDO || !started()) return;
  World& w = world();
  hpTemp -= atkCount2;
  if (HPshow* bar = hpShow.get()) bar->hit(atkCount2);
  // Exactly 0 is death: 10 health survives a hit of 9 and falls to a hit of 10.
  if (hpTemp > 0) return;

  // Raised before anything else, so another hit in this step returns early and the death is
  // counted and rewarded once.
  dieDO = true;
  if (atk* a = attack()) a->unAtk = true;
  // With its colliders off, the falling body sets off no bites or strikes until waitRecover turns
  // them on again.
  setCollider(false);
  const glm::vec3 here = object().transform().position();
  // The coin depends on the attacker's horde, not the victim's.
  if (isPlayerHorde(targetObj.get())) {
    spawns::spawnAt(w, spawns::kGetCoin, here);
    SceneObject* gmObj = w.findFirstWithTag("gameManage");
    if (gameManage* g = gmObj ? gmObj->getComponent<gameManage>() : nullptr)
      g->coinAdd();
    else
      w.log().error("zombie on '" + object().path() +
                    "': no gameManage on an object tagged gameManage; the kill's coin is lost");
  }
  // Kept before `target` is cleared below, because the horde's count still has to go down.
  SceneObject* own = target.get();
  if (own && targetObj.get() == own) w.log().error("11");
  if (own) {
    if (isPlayerHorde(own)) {
      if (player* p = own->getComponent<player>()) p->zombieDown();
    } else if (enemy* e = own->getComponent<enemy>()) {
      e->zombieDown();
    }
  }
  // Without a horde, areaStrike passes the body by, and a zombie of any horde may raise it later.
  target = {};
  w.nearestRegrouped(object());
  // onStep gives no destinations to a fallen zombie, so the agent is sent to where it already
  // stands; otherwise it would walk on to its last point.
  if (ControllerPetZoo* c = cpz.get()) c->SetDestination(here);
  if (w.random().range(0, 100) >= kVanishPercent) {
    if (Animator* a = ani.get()) a->setTrigger("die");
    startTask(waitRecover());
  } else {
    if (Animator* a = ani.get()) a->setTrigger("dieReal");
    startTask(waitDestroy());
  }
}

// dieDO stays true during the wait, so the body can be neither hit nor raised before it goes.
Task zombie::waitDestroy() {
  co_await waitSeconds(kFallSeconds);
  world().destroy(object());
}

Task zombie::waitRecover() {
  co_await waitSeconds(kFallSeconds);
  // Touch is how another zombie finds and raises this one, so the colliders must be on again.
  setCollider(true);
  // Goes up before dieDO comes down, so at no point in between do both flags read as living.
  recoverDO = true;
  if (SceneObject* mark = spawns::spawnAt(world(), spawns::kRecoverMark,
                                          object().transform().position(), &object())) {
    mark->transform().translate(glm::vec3(0, kIndicatorHeight, 0));
    zhishiObj = mark->ref();
  }
  dieDO = false;
  if (Animator* a = ani.get()) {
    // onStep returns early while the zombie is down, so the running flag has to be reset here.
    a->setBool("run", false);
    a->setTrigger("recover");
  }
}

// Full heal for a living zombie; a falling or fallen one is left alone, as its health is restored
// when it is raised.
void zombie::recover() {
  if (dieDO || recoverDO) return;
  hpAndAtkCheck();
  if (HPshow* bar = hpShow.get()) {
    bar->HP = hpTemp;
    bar->recover();
  }
}

void zombie::recoverSkill() {
  if (dieDO || recoverDO) return;
  // hpAndAtkCheck overwrites hpTemp with full health, which is how the maximum is obtained, so the
  // current value is saved first.
  const float old = hpTemp;
  hpAndAtkCheck();
  const float full = hpTemp;
  const float healed = old + full * 0.5f;
  // Adds half of full health, capped at full: with 100 as full, 30 becomes 80, while 70 would make
  // 120 and stops at 100.
  hpTemp = healed > full ? full : healed;
  if (HPshow* bar = hpShow.get()) {
    bar->HP = hpTemp;
    bar->recover();
  }
}

void zombie::describe(ClassBuilder<zombie>& b) {
  // HP and atkCount are the base figures; the _player and Temp values are derived from them at run
  // time.
  b.field("zombieNum", &zombie::zombieNum)
      .field("cpz", &zombie::cpz)
      .field("ani", &zombie::ani)
      .hidden("target", &zombie::target)
      .field("HP", &zombie::HP)
      .hidden("HP_player", &zombie::HP_player)
      .hidden("hpTemp", &zombie::hpTemp)
      .field("atkCount", &zombie::atkCount)
      .hidden("atkCount_player", &zombie::atkCount_player)
      .hidden("atkCountTemp", &zombie::atkCountTemp)
      .hidden("recoverDO", &zombie::recoverDO)
      .field("body", &zombie::body)
      .hidden("isPlayer", &zombie::isPlayer)
      .hidden("pos", &zombie::pos)
      .hidden("targetPointS", &zombie::targetPointS)
      .hidden("targetPoint", &zombie::targetPoint)
      .hidden("timeTemp", &zombie::timeTemp)
      .hidden("dieDO", &zombie::dieDO)
      .hidden("zhishiObj", &zombie::zhishiObj)
      .hidden("hpShow", &zombie::hpShow)
      .hidden("zombieObj", &zombie::zombieObj)
      .hidden("level", &zombie::level)
      .op("hpAndAtkCheck", &zombie::hpAndAtkCheck)
      .op("atkCheck", &zombie::atkCheck)
      .op("zombieHit", &zombie::zombieHit)
      .op("recover", &zombie::recover)
      .op("recoverSkill", &zombie::recoverSkill)
      .op("recoverByOtherZombie", &zombie::recoverByOtherZombie);
}

}  // namespace horde
