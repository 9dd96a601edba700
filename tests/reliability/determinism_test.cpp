// Determinism: a scripted match with a fixed seed ends in exactly the state it always ended in.
// The state is hashed (every unit's position to 1 mm and health, the counts, the random
// generator) and compared with a committed value, so that a change of behaviour anywhere in the
// match (movement, fights, triggers, navigation, the order of random draws) cannot go unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "engine/ui/button.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/units/bullet.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "game/world/path_walker.h"
#include "game/world/people.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

// The hash of the state after the scripted match below. When a commit changes the match's
// behaviour on purpose, run this test, paste the "new value" it prints here, and say in the
// commit message why the value changed; an unexplained change is a fault to find.
constexpr uint64_t kCommittedHash = 0x2f50395fc79ac117;

constexpr int kLevel = 7;
constexpr int kFrames = 3600;        // 60 s of game time at 60 frames a second: 3,000 steps
constexpr int kFramesPerMove = 200;  // the stick holds each deflection this long

// The scripted stick: eight deflections, exactly representable, the last one released.
constexpr Input::Stick kMoves[] = {{0, 1},  {0.6f, 0.8f},   {1, 0},  {0.6f, -0.8f},
                                   {0, -1}, {-0.8f, -0.6f}, {-1, 0}, {0, 0}};

// FNV-1a, 64 bits.
struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 0x100000001b3ull;
    }
  }
  // A length quantised to 1 mm (a health to 0.001): robust to printing, not to behaviour.
  void addQuantised(float v) {
    add(std::isfinite(v) ? static_cast<uint64_t>(std::llround(static_cast<double>(v) * 1000))
                         : 0x7ff8dead7ff8deadull);
  }
};

// What the match came to: the whole hash, and the parts it is made of for a readable mismatch.
struct Digest {
  uint64_t hash = 0;
  uint64_t positions = 0, health = 0;
  int units = 0, zombies = 0, civilians = 0, walkers = 0, bullets = 0;
  int horde = 0, rivalsAlive = 0, coins = 0, outcome = 0;
  std::array<uint32_t, 4> random{};
  uint64_t steps = 0;

  std::string summary() const {
    std::ostringstream s;
    char buf[160];
    std::snprintf(buf, sizeof buf, "  positions 0x%016llx, health 0x%016llx\n",
                  static_cast<unsigned long long>(positions),
                  static_cast<unsigned long long>(health));
    s << buf << "  units " << units << ": zombies " << zombies << ", civilians " << civilians
      << ", walkers " << walkers << ", bullets " << bullets << "\n  player's horde " << horde
      << ", rivals alive " << rivalsAlive << ", coins " << coins << ", outcome " << outcome
      << ", physics steps " << steps << "\n  random state " << random[0] << " " << random[1] << " "
      << random[2] << " " << random[3] << "\n";
    return s.str();
  }
};

std::string hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

Digest digestOf(GameApp& app, const gameManage& gm) {
  World& w = app.world();
  Digest d;
  Fnv pos, hp;
  // Creation order: the same on every run, unlike anything ordered by address.
  for (SceneObject* o : w.objects()) {
    int kind = 0;
    float health = 0;
    if (zombie* z = o->getComponent<zombie>()) {
      kind = 1, health = z->hpTemp, ++d.zombies;
    } else if (o->getComponent<people>()) {
      kind = 2, ++d.civilians;
    } else if (enemy* e = o->getComponent<enemy>()) {
      kind = 3, health = static_cast<float>(e->zombieCountTemp);
    } else if (player* p = o->getComponent<player>()) {
      kind = 4, health = static_cast<float>(p->zombieCountTemp);
    } else if (o->getComponent<PathWalker>()) {
      kind = 5, ++d.walkers;
    } else if (o->getComponent<bullet>()) {
      kind = 6, ++d.bullets;
    } else {
      continue;
    }
    ++d.units;
    const glm::vec3 p = o->transform().position();
    pos.add(static_cast<uint64_t>(kind) << 1 | (o->activeInHierarchy() ? 1 : 0));
    pos.addQuantised(p.x);
    pos.addQuantised(p.y);
    pos.addQuantised(p.z);
    hp.add(static_cast<uint64_t>(kind));
    hp.addQuantised(health);
  }
  d.positions = pos.h;
  d.health = hp.h;
  d.horde = gm.playerScript ? gm.playerScript->zombieCountTemp : -1;
  d.rivalsAlive = gm.enemyCountTemp;
  d.coins = gm.coinCount;
  d.outcome = static_cast<int>(gm.outcome());
  d.random = w.random().state();
  d.steps = w.stepCount();

  Fnv all;
  all.add(d.positions);
  all.add(d.health);
  for (int v : {d.units, d.zombies, d.civilians, d.walkers, d.bullets, d.horde, d.rivalsAlive,
                d.coins, d.outcome})
    all.add(static_cast<uint64_t>(static_cast<int64_t>(v)));
  for (uint32_t r : d.random) all.add(r);
  all.add(d.steps);
  d.hash = all.h;
  return d;
}

void clickIfReady(World& w, const char* path) {
  SceneObject* o = w.find(path);
  Button* b = o ? o->getComponent<Button>() : nullptr;
  if (b && b->clickable()) b->click();
}

// A fresh game (fixed seed, date and locale, preferences in memory) plays the match of kLevel
// with the scripted stick and both skills at fixed frames.
Digest playScriptedMatch() {
  std::unique_ptr<GameApp> app = makeApp();
  app->boot();
  app->store().setInt("level", kLevel);
  World& w = app->world();
  w.loadSceneNow("game");
  app->frame();  // the match sets itself up
  SceneObject* gmObject = w.findFirstWithTag("gameManage");
  gameManage* gm = gmObject ? gmObject->getComponent<gameManage>() : nullptr;
  if (!gm) {
    ADD_FAILURE() << "the scene \"game\" has no match controller";
    return {};
  }
  for (int f = 0; f < kFrames; ++f) {
    w.input().setJoystick(kMoves[(f / kFramesPerMove) % std::size(kMoves)]);
    if (f % 600 == 300) clickIfReady(w, "Canvas/BtnAddZombie");
    if (f % 900 == 450) clickIfReady(w, "Canvas/BtnRecover");
    app->frame();
  }
  const Digest d = digestOf(*app, *gm);
  app.reset();
  UIData::resetStatics();
  Modules::resetStatics();
  return d;
}

TEST(Determinism, ScriptedMatchEndsInTheCommittedState) {
  const Digest d = playScriptedMatch();
  ASSERT_GT(d.units, 0) << "no match was played";
  EXPECT_EQ(hex(d.hash), hex(kCommittedHash))
      << "the match ended in another state; new value: " << hex(d.hash) << "\n"
      << d.summary();
}

// A second match in the same process ends the same: nothing carries over from the first one
// (statics, caches) and nothing depends on where objects happen to sit in memory.
TEST(Determinism, SecondMatchInTheSameProcessEndsTheSame) {
  const Digest first = playScriptedMatch();
  const Digest second = playScriptedMatch();
  EXPECT_EQ(hex(second.hash), hex(first.hash)) << "first:\n"
                                               << first.summary() << "second:\n"
                                               << second.summary();
}

}  // namespace
}  // namespace horde::test
