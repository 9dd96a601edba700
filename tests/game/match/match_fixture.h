#pragma once
// A small match built in code: the app services, the controller with its labels and panels,
// the player's marker with formation points and a joystick, walk points, zombie kind templates
// and the rival template "enemyTarget". One frame is 0.02 s: one physics step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/text.h"
#include "game/match/btn_lock.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/platform/ui_data.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"

namespace horde::test {

// The engine and game classes a match scene uses.
void registerMatchSceneClasses(ClassRegistry& classes);

struct MatchOptions {
  int walkPoints = 7;
  int kinds = 5;
  int colours = 5;
  // Entry 0 serves no level.
  std::vector<int> zombieCountLevel = {0, 10, 10, 10};
  // Off: the rival template's enemy is disabled, so rivals never start and keep exactly what
  // the setup wrote into them.
  bool rivalsRun = false;
  bool hints = true;
};

class MatchFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  MatchFixture();
  ~MatchFixture() override;

  // A new world (same store): for tests that repeat a match under several seeds.
  void reset(uint64_t seed);
  // Builds the scene; the setup runs in the first frame.
  void build(const MatchOptions& options = {});
  void frame() { world->frame(kFrame); }
  // n frames of 0.02 s.
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The rival leaders' enemy components, in creation order.
  std::vector<enemy*> rivals() const;
  // Zombies of the player's horde (active, tagged "zombie", isPlayer).
  std::vector<zombie*> playerZombies() const;
  // A skill overlay with its fill image.
  btnLock& makeOverlay(const std::string& name);
  int countLines(std::string_view text) const;
  int countErrors(std::string_view needle) const;

  MemoryStore store;
  ScriptedHost host;
  Calendar calendar{"en_US", CivilDate{2026, 3, 1}};
  std::unique_ptr<World> world;

  UIData* app = nullptr;
  gameManage* gm = nullptr;
  player* horde = nullptr;
  Text* levelText = nullptr;
  Text* coinText = nullptr;
  Text* showText = nullptr;
  Text* rewardText = nullptr;
  SceneObject* winUI = nullptr;
  SceneObject* loseUI = nullptr;
  SceneObject* controlTis = nullptr;
  SceneObject* playTis = nullptr;
  SceneObject* nameList = nullptr;   // parent of the name-list entries
  SceneObject* nameEntry = nullptr;  // the entry template (inactive, under nameList)
  SceneObject* marker = nullptr;
  SceneObject* points = nullptr;  // targetPoints
  SceneObject* arrow = nullptr;
  Joystick* joystick = nullptr;
  std::vector<SceneObject*> walkPoints;
  std::vector<SceneObject*> kinds;  // zombie kind templates
};

}  // namespace horde::test
