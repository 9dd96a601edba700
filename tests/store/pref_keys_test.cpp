/*
 * Pins down the spelling of the preference keys, since a saved value can be found again only under
 * its exact name. Per-kind keys are a fixed prefix plus the kind in decimal, offered both as a
 * string and as text read through view(), and both forms are held to the same literals. The fixed
 * names are checked for spelling and, together with the per-kind ones, for collisions.
 */
#include "game/match/pref_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace horde::prefs {
namespace {

TEST(PrefKeysTest, PerKindKeysAppendTheDecimalKind) {
  const struct {
    int kind;
    const char* life;
    const char* atk;
  } cases[] = {
      {0, "zombieLifeLevel0", "zombieAtkLevel0"},
      {1, "zombieLifeLevel1", "zombieAtkLevel1"},
      {9, "zombieLifeLevel9", "zombieAtkLevel9"},
      {10, "zombieLifeLevel10", "zombieAtkLevel10"},
      {11, "zombieLifeLevel11", "zombieAtkLevel11"},
      {12, "zombieLifeLevel12", "zombieAtkLevel12"},
      {105, "zombieLifeLevel105", "zombieAtkLevel105"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zombieLifeLevelKey(c.kind), c.life);
    EXPECT_EQ(zombieAtkLevelKey(c.kind), c.atk);
    // The keys spelled in place read the same.
    EXPECT_EQ(zombieLifeLevelKeyText(c.kind).view(), c.life);
    EXPECT_EQ(zombieAtkLevelKeyText(c.kind).view(), c.atk);
  }
  // The widest kinds still fit.
  EXPECT_EQ(zombieLifeLevelKeyText(std::numeric_limits<int>::min()).view(),
            "zombieLifeLevel-2147483648");
  // Ten digits here; the minimum above takes eleven characters with its sign, the longest a 32-bit
  // int can be.
  EXPECT_EQ(zombieAtkLevelKeyText(std::numeric_limits<int>::max()).view(),
            "zombieAtkLevel2147483647");
}

TEST(PrefKeysTest, NoTwoKindsOrStatsShareAKey) {
  std::set<std::string> seen = {std::string(kLevel),         std::string(kCoin),
                                std::string(kSpeedLevel),    std::string(kZombie0),
                                std::string(kStyleUnlocked), std::string(kAllDay)};
  // A set drops duplicates, so a size of six proves the fixed names differ from each other.
  ASSERT_EQ(seen.size(), 6u);
  for (int kind = 0; kind < 1000; ++kind) {
    // insert() reports false in `second` when the key is already there, whichever kind, stat or
    // fixed name added it.
    EXPECT_TRUE(seen.insert(zombieLifeLevelKey(kind)).second) << zombieLifeLevelKey(kind);
    EXPECT_TRUE(seen.insert(zombieAtkLevelKey(kind)).second) << zombieAtkLevelKey(kind);
  }
}

// Saves already on players' machines use these exact names, case included.
TEST(PrefKeysTest, FixedNamesMatchExistingSaves) {
  EXPECT_EQ(kLevel, "level");
  EXPECT_EQ(kCoin, "coin");
  EXPECT_EQ(kSpeedLevel, "speedLevel");
  EXPECT_EQ(kZombie0, "zombie0");
  EXPECT_EQ(kStyleUnlocked, "StyleUnlocked");
  EXPECT_EQ(kAllDay, "AllDay");
}

}  // namespace
}  // namespace horde::prefs
