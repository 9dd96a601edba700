// The nearest-object searches of a whole match (civilians fleeing, rivals hunting, ranged
// zombies aiming) give the same objects through the grid as through the full scan: every search
// of a scripted match is run both ways, and whole matches run either way end alike.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"

namespace horde::test {
namespace {

constexpr int kLevel = 7;  // seven rivals, every zombie kind
constexpr int kZombies = 300;
constexpr int kCivilians = 200;
constexpr int kFrames = 300;  // one physics step each

struct Outcome {
  NearestStats stats;
  // Every object's name, serial and exact place, in creation order.
  std::vector<std::string> state;
  size_t zombies = 0, civilians = 0;
};

// The level's match with the player's horde and civilians spread over the streets, the stick
// swept round so that the horde crosses the district, played for kFrames.
Outcome playMatch(NearestSearch search) {
  UIData::resetStatics();
  Modules::resetStatics();
  auto app =
      std::make_unique<GameApp>(GameOptions{.seed = 5, .memoryStore = true, .echoLog = false});
  app->boot();
  app->store().setInt("level", kLevel);
  World& w = app->world();
  w.setNearestSearch(search);
  w.loadSceneNow("game");
  w.frame(0.02);
  SceneObject* gmObject = w.findFirstWithTag("gameManage");
  gameManage* gm = gmObject ? gmObject->getComponent<gameManage>() : nullptr;
  player* horde = gm ? gm->playerScript.get() : nullptr;
  if (!horde) {
    ADD_FAILURE() << "the match scene has no player's horde";
    return {};
  }
  Random& rnd = w.random();
  auto streetPoint = [&] {
    const float streets[] = {-60, -30, 0, 30, 60};
    const float across = streets[rnd.range(0, 5)] + rnd.range(-3.0f, 3.0f);
    const float along = rnd.range(-56.0f, 56.0f);
    return rnd.range(0, 2) ? glm::vec3(across, 0, along) : glm::vec3(along, 0, across);
  };
  Transform& marker = horde->object().transform();
  const glm::vec3 home = marker.position();
  while (horde->zombieCountTemp < kZombies) {
    marker.setPosition(streetPoint());
    horde->createZombie();
  }
  marker.setPosition(home);
  SceneObject* citizen[] = {w.loadTemplate("people/citizen0"), w.loadTemplate("people/citizen1")};
  for (int i = 0; i < kCivilians; ++i)
    if (SceneObject* t = citizen[i % 2]) w.instantiate(*t, streetPoint(), glm::quat(1, 0, 0, 0));
  const Input::Stick sweep[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  for (int f = 0; f < kFrames; ++f) {
    w.input().setJoystick(sweep[(f / 75) % 4]);
    w.frame(0.02);
  }
  Outcome out;
  out.stats = w.nearestStats();
  out.zombies = w.findWithTag("zombie").size();
  out.civilians = w.findWithTag("people").size();
  for (SceneObject* o : w.objects()) {
    const glm::vec3 p = o->transform().position();
    uint32_t bits[3];
    std::memcpy(bits, &p, sizeof bits);
    out.state.push_back(o->name() + "#" + std::to_string(o->id()) + " " + std::to_string(bits[0]) +
                        " " + std::to_string(bits[1]) + " " + std::to_string(bits[2]) +
                        (o->activeInHierarchy() ? "" : " inactive"));
  }
  app.reset();
  UIData::resetStatics();
  Modules::resetStatics();
  return out;
}

TEST(NearestInMatch, EverySearchFindsWhatTheFullScanFinds) {
  const Outcome checked = playMatch(NearestSearch::Checked);
  // Every civilian searches on its first step at least: fewer means the grid went unused.
  EXPECT_GT(checked.stats.checked, uint64_t{kCivilians});
  EXPECT_EQ(checked.stats.mismatches, 0u);
}

TEST(NearestInMatch, AMatchEndsTheSameWithTheGridAsWithTheFullScan) {
  const Outcome indexed = playMatch(NearestSearch::Index);
  const Outcome scanned = playMatch(NearestSearch::Scan);
  ASSERT_GT(scanned.zombies, 0u);
  EXPECT_EQ(indexed.zombies, scanned.zombies);
  EXPECT_EQ(indexed.civilians, scanned.civilians);
  EXPECT_EQ(indexed.state, scanned.state);
}

}  // namespace
}  // namespace horde::test
