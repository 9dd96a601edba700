// Stored values out of range or of the wrong type, for every key the game keeps: the key's reader
// says which key was wrong, and the whole game boots, shows the menu and plays a match on values
// in range, with every other stored value as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <variant>

#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "game/match/game_manage.h"
#include "game/match/pref_keys.h"
#include "game/match/saved_progress.h"
#include "game/units/zombie.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Stored = std::variant<int, std::string>;

// A healthy save of a player some way into the game; today is already in its day history.
std::map<std::string, Stored> goodSave() {
  return {{"level", 3},
          {"coin", 120},
          {"speedLevel", 2},
          {"zombie0", 1},
          {"zombieLifeLevel0", 1},
          {"zombieAtkLevel0", 4},
          {"StyleUnlocked", std::string("0;2")},
          {"AllDay", std::string("/Sunday, March 1, 2026")}};
}

struct BadValue {
  const char* what;
  std::string key;
  Stored value;
  const char* error;  // part of the reader's error line; null: a value in range, or one the
                      // game repairs without a line
};

void put(PreferenceStore& store, const std::string& key, const Stored& value) {
  if (const int* i = std::get_if<int>(&value))
    store.setInt(key, *i);
  else
    store.setString(key, std::get<std::string>(value));
}

// The error lines of the game's reader of `key` on a store holding `value` there.
std::vector<std::string> readerErrors(const std::string& key, const Stored& value) {
  World world({.echoLog = false});
  MemoryStore store;
  Calendar calendar("en_US", CivilDate{2026, 3, 1});
  world.provide<PreferenceStore>(&store);
  world.provide<Calendar>(&calendar);
  put(store, key, value);
  Log& log = world.log();
  if (key == prefs::kLevel) prefs::readLevelChecked(store, log);
  if (key == prefs::kCoin) prefs::readCoin(store, log);
  if (key == prefs::kSpeedLevel) prefs::readSpeedLevel(store, log);
  if (key == prefs::zombieLifeLevelKey(0)) prefs::readLifeLevel(store, 0, log);
  if (key == prefs::zombieAtkLevelKey(0)) prefs::readAtkLevel(store, 0, log);
  if (key == prefs::kStyleUnlocked) Modules::LoadStyleUnlocked(store, log);
  if (key == prefs::kAllDay) UIData::isNewDay(world);
  Modules::resetStatics();
  return errorsSince(log, 0);
}

class BadStoredValues : public GameAppTest {
 protected:
  // Boots with `save` in the store, then visits the menu and plays a little of a match.
  void play(const std::map<std::string, Stored>& save) {
    app = makeApp();
    for (const auto& [key, value] : save) put(app->store(), key, value);
    app->boot();
    app->frame();
    app->world().loadSceneNow("main");
    for (int i = 0; i < 5; ++i) app->frame();
    app->world().loadSceneNow("game");
    for (int i = 0; i < 30; ++i) app->frame();
  }
  Stored stored(const std::string& key) const {
    for (const auto& e : app->store().entries())
      if (e.key == key) return e.isText ? Stored(e.text) : Stored(static_cast<int>(e.intValue));
    return std::string("<absent>");
  }
};

TEST_F(BadStoredValues, TheGamePlaysOnValuesInRangeAndKeepsTheRest) {
  const BadValue cases[] = {
      {"level below 1", "level", -5, "\"level\" is -5"},
      {"level at the integer minimum", "level", INT_MIN, "\"level\" is -2147483648"},
      {"level at the integer maximum", "level", INT_MAX, nullptr},
      {"level as a text", "level", std::string("3"), "\"level\""},
      {"coins below 0", "coin", -30, "\"coin\" is -30"},
      {"coins at the integer maximum", "coin", INT_MAX, nullptr},
      {"coins as a text", "coin", std::string("lots"), "\"coin\""},
      {"speed upgrade past the last", "speedLevel", 11, "\"speedLevel\" is 11"},
      {"speed upgrade below 0", "speedLevel", -1, "\"speedLevel\" is -1"},
      {"speed upgrade as a text", "speedLevel", std::string("2"), "\"speedLevel\""},
      {"health upgrade far past the last", "zombieLifeLevel0", 99, "\"zombieLifeLevel0\" is 99"},
      {"health upgrade as a text", "zombieLifeLevel0", std::string("1"), "\"zombieLifeLevel0\""},
      {"attack upgrade below 0", "zombieAtkLevel0", -3, "\"zombieAtkLevel0\" is -3"},
      {"attack upgrade at the integer minimum", "zombieAtkLevel0", INT_MIN, "zombieAtkLevel0"},
      {"attack upgrade as a text", "zombieAtkLevel0", std::string("4"), "\"zombieAtkLevel0\""},
      {"first-visit marker as a text", "zombie0", std::string("yes"), nullptr},
      {"first-visit marker negative", "zombie0", -1, nullptr},
      {"unlocked skins with bad pieces", "StyleUnlocked", std::string("0;;x;99999999999"),
       "StyleUnlocked"},
      {"unlocked skins as a number", "StyleUnlocked", 5, nullptr},
      {"day history as a number", "AllDay", 7, "\"AllDay\""},
      {"day history of 1 MB of noise", "AllDay", std::string(1u << 20, '/'), nullptr},
  };
  for (const BadValue& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error) {
      EXPECT_THAT(readerErrors(c.key, c.value), Contains(HasSubstr(c.error)));
    }
    std::map<std::string, Stored> save = goodSave();
    save[c.key] = c.value;
    play(save);
    ASSERT_EQ(app->world().sceneName(), "game");
    // The match runs on values in range.
    SceneObject* manager = app->world().findFirstWithTag("gameManage");
    ASSERT_NE(manager, nullptr);
    const gameManage& match = *manager->getComponent<gameManage>();
    EXPECT_GE(match.level, 1);
    EXPECT_GE(match.coinCount, 0);
    int zombies = 0;
    for (SceneObject* o : app->world().findWithTag("zombie")) {
      const zombie* z = o->getComponent<zombie>();
      if (!z || !z->isPlayer) continue;
      ++zombies;
      EXPECT_GE(z->HP_player, z->HP);
      EXPECT_LE(z->HP_player, z->HP * (1 + prefs::kMaxUpgradeLevel / 10.0f) + 1e-3f);
      EXPECT_GE(z->atkCount_player, z->atkCount);
      EXPECT_LE(z->atkCount_player, z->atkCount * (1 + prefs::kMaxUpgradeLevel / 10.0f) + 1e-3f);
    }
    EXPECT_GT(zombies, 0);
    // Nothing else was lost.
    for (const auto& [key, value] : goodSave()) {
      if (key != c.key) {
        EXPECT_EQ(stored(key), value) << key;
      }
    }
  }
}

}  // namespace
}  // namespace horde::test
