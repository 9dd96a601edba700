// Checked reads of the saved progress: values out of range come back in range with an error.
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "game/match/saved_progress.h"

namespace horde::test {
namespace {

// Each test runs on a new fixture, so the store and the log start empty and a plain log.size()
// counts just the lines that test caused.
class SavedProgress : public ::testing::Test {
 protected:
  SavedProgress() { log.setEcho(false); }
  MemoryStore store;
  Log log;
};

TEST_F(SavedProgress, LevelBelowOnePlaysOne) {
  struct Case {
    int stored;  // 0: absent
    int plays;
    bool error;
  } cases[] = {{0, 1, false}, {1, 1, false}, {37, 37, false}, {-1, 1, true}, {INT_MIN, 1, true}};
  for (const Case& c : cases) {
    // Clears what the previous case wrote back. Otherwise the absent case, stored 0, would depend
    // on the order of the table.
    store.deleteAll();
    if (c.stored != 0) store.setInt("level", c.stored);
    // The log keeps growing through the loop, so each case compares the growth and not the total.
    const size_t before = log.size();
    EXPECT_EQ(prefs::readLevelChecked(store, log), c.plays) << c.stored;
    // The read also repairs the store: a stored -1 plays 1 and leaves 1 behind, and an absent key
    // becomes 1 without an error line.
    EXPECT_EQ(store.getInt("level"), c.plays) << c.stored;
    EXPECT_EQ(log.size() - before, c.error ? 1u : 0u) << c.stored;
  }
}

TEST_F(SavedProgress, NextLevelSaturates) {
  EXPECT_EQ(prefs::nextLevel(1, log), 2);
  // The last step that fits an int. One further call would overflow, so it stays at INT_MAX and
  // logs.
  EXPECT_EQ(prefs::nextLevel(INT_MAX - 1, log), INT_MAX);
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(prefs::nextLevel(INT_MAX, log), INT_MAX);
  EXPECT_TRUE(log.hasError("last one"));
}

TEST_F(SavedProgress, CoinAdditionsSaturateBothWays) {
  EXPECT_EQ(prefs::addCoins(2, 3, log), 5);
  EXPECT_EQ(prefs::addCoins(INT_MAX, 1, log), INT_MAX);
  EXPECT_EQ(prefs::addCoins(INT_MIN, -1, log), INT_MIN);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(SavedProgress, UpgradeLevelsAreClampedPerKey) {
  store.setInt("speedLevel", 14);
  store.setInt("zombieLifeLevel1", -2);
  store.setInt("zombieLifeLevel11", 7);
  store.setInt("zombieAtkLevel1", 10);
  store.setInt("zombieAtkLevel11", 99);
  EXPECT_EQ(prefs::readSpeedLevel(store, log), 10);
  EXPECT_EQ(prefs::readLifeLevel(store, 1, log), 0);
  EXPECT_EQ(prefs::readLifeLevel(store, 11, log), 7);
  EXPECT_EQ(prefs::readAtkLevel(store, 1, log), 10);
  EXPECT_EQ(prefs::readAtkLevel(store, 11, log), 10);
  EXPECT_EQ(prefs::readAtkLevel(store, 4, log), 0);  // absent
  // The three lines come from 14, -2 and 99. The values 7 and 10 are in range, and the absent key
  // reads 0 silently.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(log.hasError("\"zombieAtkLevel11\" is 99"));
}

}  // namespace
}  // namespace horde::test
