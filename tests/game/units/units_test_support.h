#pragma once
// A small match world for the zombie unit tests: physics for the trigger contacts, an animation
// controller with the zombie's parameters, a memory preference store, the effect templates, the
// five kind templates, the player's horde, one or two rival hordes and the match controller.
//
// The horde and match components are the real ones, switched off so that their own set-up
// (creating zombies, roaming, the level tables) stays out of the way; the counts, skins and
// coins the zombies report to them still work.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_module.h"
#include "engine/store/memory_store.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/presentation/hp_show.h"
#include "game/units/atk.h"
#include "game/units/bullet.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/register_units.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

inline constexpr const char* kZombieController = R"({
  "parameters": [{"name": "run", "type": "bool"}, {"name": "atk", "type": "trigger"},
                 {"name": "die", "type": "trigger"}, {"name": "dieReal", "type": "trigger"},
                 {"name": "recover", "type": "trigger"}, {"name": "stand", "type": "trigger"}],
  "states": [{"name": "idle", "clip": {"length": 1, "loop": true}},
             {"name": "atk", "clip": {"length": 1}}, {"name": "die", "clip": {"length": 1}},
             {"name": "dieReal", "clip": {"length": 1}},
             {"name": "recover", "clip": {"length": 1}}, {"name": "stand", "clip": {"length": 1}}],
  "transitions": [
    {"anyState": true, "to": "atk", "conditions": [{"parameter": "atk", "mode": "set"}]},
    {"anyState": true, "to": "die", "conditions": [{"parameter": "die", "mode": "set"}]},
    {"anyState": true, "to": "dieReal", "conditions": [{"parameter": "dieReal", "mode": "set"}]},
    {"anyState": true, "to": "recover", "conditions": [{"parameter": "recover", "mode": "set"}]},
    {"anyState": true, "to": "stand", "conditions": [{"parameter": "stand", "mode": "set"}]}]
})";

// Base values of the test kinds: round numbers so that damage sums are exact.
inline constexpr float kHP = 100;
inline constexpr float kAtk = 10;
inline constexpr double kStep = 0.02;

class UnitsTest : public ::testing::Test {
 protected:
  UnitsTest() {
    ClassRegistry& c = world.classes();
    registerAnimClasses(c);
    registerPhysicsClasses(c);
    registerNavClasses(c);
    registerRenderClasses(c);
    c.add<ControllerPetZoo>("ControllerPetZoo");
    registerUnitClasses(c);
    c.add<HPshow>("HPshow");
    c.add<player>("player");
    c.add<enemy>("enemy");
    c.add<gameManage>("gameManage");

    physics = installPhysics(world);
    anim = installAnimation(world, AssetRoot(assets.path()));
    anim->addText("zombie", kZombieController);
    world.provide<PreferenceStore>(&store);

    for (const char* path : {"FX/Corpse_hit", "FX/people_hit", "FX/FX_getCoin", "zhishi",
                             "FX/berserk", "FX/heal", "FX/area"})
      world.createTemplate(path).setTag("fx");
    makeBulletTemplate();
    for (int k = 0; k < 5; ++k) kinds.push_back(makeKind(k).ref());

    SceneObject& gmObj = world.createObject("gameManage");
    gmObj.setTag("gameManage");
    gm = &gmObj.addComponent<gameManage>();
    gm->setEnabled(false);

    SceneObject& p = world.createObject("playerTarget");
    p.setTag("Player");
    SceneObject& points = world.createObject("points", &p);
    world.createObject("left", &points).transform().setLocalPosition({-2, 0, 0});
    world.createObject("right", &points).transform().setLocalPosition({2, 0, 0});
    playerHorde = &p.addComponent<player>();
    playerHorde->zombieColor = "skins/red";
    playerHorde->targetPoints = points.ref();
    playerHorde->zombieCountTemp = 10;

    rival = &makeRival("rivalA", "skins/green");
    rival2 = &makeRival("rivalB", "skins/blue");
  }

  enemy& makeRival(const char* name, const char* skin) {
    SceneObject& o = world.createObject(name);
    o.transform().setPosition({0, 0, 100});
    enemy& e = o.addComponent<enemy>();
    e.setEnabled(false);
    e.zombieColor = skin;
    e.zombieCountTemp = 10;
    return e;
  }

  SceneObject& makeKind(int k) {
    SceneObject& t = world.createTemplate("kinds/zombie" + std::to_string(k));
    t.setTag("zombie");
    auto& agent = t.addComponent<NavAgent>();
    auto& cpz = t.addComponent<ControllerPetZoo>();
    cpz.agent = &agent;
    auto& animator = t.addComponent<Animator>();
    animator.controller = "zombie";
    auto& body = t.addComponent<MeshRenderer>();
    auto& col = t.addComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 0.5f;
    t.addComponent<HPshow>();
    auto& a = t.addComponent<atk>();
    a.atkDistLong = 8;
    a.atkCdlong = 1;
    a.kuangbaoCD = 4;
    a.atkDistCircle = 3;
    if (k == 1) a.atkObj = world.findTemplate("FX/shot")->ref();
    if (k == 2) a.atkObj = world.findTemplate("FX/berserk")->ref();
    if (k == 3) a.atkObj = world.findTemplate("FX/heal")->ref();
    if (k == 4) a.atkObj = world.findTemplate("FX/area")->ref();
    auto& z = t.addComponent<zombie>();
    z.zombieNum = k;
    z.cpz = &cpz;
    z.ani = &animator;
    z.body = &body;
    z.HP = kHP;
    z.atkCount = kAtk;
    return t;
  }

  void makeBulletTemplate() {
    SceneObject& t = world.createTemplate("FX/shot");
    t.setTag("shot");
    auto& b = t.addComponent<bullet>();
    b.speed = 12;
    auto& col = t.addComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 0.1f;
  }

  // A zombie of kind `k` in the horde `horde`, set up by its creator as the hordes do it. Its
  // own set-up runs in the next frame (call frames or settle).
  zombie& spawn(int k, SceneObject& horde, glm::vec3 at, int level = 0) {
    SceneObject& o =
        world.instantiate(*kinds[static_cast<size_t>(k)].get(), at, glm::quat(1, 0, 0, 0));
    zombie& z = *o.getComponent<zombie>();
    z.target = horde.ref();
    z.zombieObj.assign(kinds.begin(), kinds.end());
    z.level = level;
    z.isPlayer = horde.name() == "playerTarget";
    return z;
  }
  zombie& ours(int k, glm::vec3 at) { return spawn(k, playerHorde->object(), at); }
  zombie& theirs(int k, glm::vec3 at, int level = 0) {
    return spawn(k, rival->object(), at, level);
  }

  // Frames of one physics step each, so that "one frame" is "one step" in these tests.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  void runFor(double seconds) { frames(static_cast<int>(seconds / kStep + 0.5)); }

  // Reseeds the game's generator so that its next integer draw from 0..99 satisfies `want`.
  template <class Want>
  void nextPercent(Want want) {
    for (uint64_t seed = 1; seed < 10000; ++seed) {
      Random probe(seed);
      if (want(probe.range(0, 100))) {
        world.random().reseed(seed);
        return;
      }
    }
    FAIL() << "no seed gives the wanted draw";
  }
  void nextDeathFalls() {
    nextPercent([](int r) { return r >= 30; });
  }
  void nextDeathVanishes() {
    nextPercent([](int r) { return r < 30; });
  }

  // Kills `z` with a hit from `killer`'s horde and lets it lie fallen (3 s later).
  void fell(zombie& z, SceneObject& killer) {
    nextDeathFalls();
    z.zombieHit(z.hpTemp, killer.ref());
    runFor(3.1);
    ASSERT_TRUE(z.recoverDO);
  }

  int countTagged(const char* tag) const { return static_cast<int>(world.findWithTag(tag).size()); }
  int countNamed(const std::string& name) const {
    int n = 0;
    for (SceneObject* o : world.objects())
      if (o->name() == name && !o->destroying()) ++n;
    return n;
  }
  std::string skinOf(const zombie& z) const {
    const Material* m = z.body->drawnMaterial();
    return m ? m->mainTexture() : std::string();
  }
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  std::unique_ptr<AnimControllerLibrary> anim;  // outlives the world
  MemoryStore store;
  World world{{.echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
  std::vector<ObjectRef> kinds;
  gameManage* gm = nullptr;
  player* playerHorde = nullptr;
  enemy* rival = nullptr;
  enemy* rival2 = nullptr;
};

}  // namespace horde::test
