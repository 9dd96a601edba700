// Match setup: level and hints, labels, rival placement, names, colours, counts, name list.
#include <algorithm>
#include <set>

#include "tests/game/match/match_fixture.h"

namespace horde::test {
namespace {

// Follows the table name in a rival's name text. nameIndex compares whole strings, so this must
// match the text built by the setup byte for byte.
constexpr std::string_view kNameSuffix = "<color=#81C194FF><size=10>' 僵尸</size></color>";

class Setup : public MatchFixture {
 protected:
  // Builds and runs the first frame (the setup) at the stored `level`.
  void startAt(int storedLevel, MatchOptions o = {}) {
    // Level 0 means nothing is stored, which is how a fresh install looks. The key is written
    // before the build and the first frame, because the setup reads it there.
    if (storedLevel != 0) store.setInt("level", storedLevel);
    build(o);
    frame();
  }
  // The index in the name table of a rival's name text (-1 if it is none of them).
  int nameIndex(const enemy& e) const {
    // Tries each table name with the suffix appended and returns the first exact match. The -1 for
    // no match also fails the lower slice bound in RivalsPerLevel, since that bound is at least 0.
    for (size_t i = 0; i < gm->enemyName.size(); ++i)
      if (e.nameText == gm->enemyName[i] + std::string(kNameSuffix)) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(Setup, FreshInstallPlaysLevelOneWithOneRivalAndBothHints) {
  startAt(0);
  EXPECT_EQ(store.getInt("level"), 1);
  EXPECT_EQ(gm->level, 1);
  EXPECT_EQ(rivals().size(), 1u);
  EXPECT_EQ(gm->enemyCountTemp, 1);
  EXPECT_TRUE(controlTis->activeSelf());
  EXPECT_TRUE(playTis->activeSelf());
  EXPECT_EQ(levelText->text, "关卡  1");
  EXPECT_EQ(coinText->text, "0");
}

// Only level 1 switches the hints on. Here they keep the inactive state of the fixture's scene.
TEST_F(Setup, LaterLevelsLeaveTheHintsAsTheSceneHasThem) {
  startAt(2);
  EXPECT_FALSE(controlTis->activeSelf());
  EXPECT_FALSE(playTis->activeSelf());
  EXPECT_EQ(levelText->text, "关卡  2");
}

TEST_F(Setup, MissingHintsAreSkipped) {
  startAt(1, MatchOptions{.hints = false});
  EXPECT_EQ(rivals().size(), 1u);
  EXPECT_EQ(levelText->text, "关卡  1");
}

TEST_F(Setup, NegativeStoredLevelPlaysLevelOneWithAnErrorLine) {
  startAt(-4);
  EXPECT_EQ(gm->level, 1);
  EXPECT_EQ(store.getInt("level"), 1);
  // The level is corrected once and written back, so exactly one line names the bad value.
  EXPECT_EQ(countErrors("saved \"level\" is -4"), 1);
}

TEST_F(Setup, StoredBalanceShowsFromTheFirstFrame) {
  store.setInt("coin", 321);
  startAt(3);
  EXPECT_EQ(gm->coinCount, 321);
  EXPECT_EQ(coinText->text, "321");
}

TEST_F(Setup, TablesAreFilledByTheSetup) {
  startAt(1);
  // Indexes 0 to 30, with index 0 paying nothing. The checked rewards fit 50 + 20 * (level - 1):
  // level 29 gives 50 + 20 * 28 = 610, and level 30 gives 630.
  ASSERT_EQ(gm->rewardLevel.size(), 31u);
  EXPECT_EQ(gm->rewardLevel[0], 0);
  EXPECT_EQ(gm->rewardLevel[1], 50);
  EXPECT_EQ(gm->rewardLevel[29], 610);
  EXPECT_EQ(gm->rewardLevel[30], 630);
  // Indexed by level, so level 2 has 2 rivals and level 7 has 7. Index 0 is there only to keep the
  // levels aligned with the indexes.
  EXPECT_EQ(gm->enemyCountLevel, (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(gm->enemyName.size(), 25u);
  EXPECT_EQ(gm->enemyName.front(), "马尔科姆");
  EXPECT_EQ(gm->enemyName.back(), "杰基");
}

struct RivalCase {
  int level;
  int rivals;
  int width;  // name slice width
};

// Takes startAt and nameIndex from Setup and runs once for each level in the list below.
class RivalsPerLevel : public Setup, public ::testing::WithParamInterface<RivalCase> {};

TEST_P(RivalsPerLevel, EachRivalTakesItsNameFromItsOwnSlice) {
  const RivalCase c = GetParam();
  // The name inside a slice is drawn at random, so one seed could land in range by luck. Twenty
  // seeds make a wrong slice border likely to show.
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    reset(seed);
    startAt(c.level);
    const std::vector<enemy*> rs = rivals();
    ASSERT_EQ(static_cast<int>(rs.size()), c.rivals);
    EXPECT_EQ(gm->enemyCountTemp, c.rivals);
    for (int i = 0; i < c.rivals; ++i) {
      const int n = nameIndex(*rs[static_cast<size_t>(i)]);
      // Rival i owns the half-open range from i * width to (i + 1) * width. At level 3 the width
      // is 8, so rival 2 must get an index from 16 to 23. Slices that don't overlap also keep two
      // rivals from sharing a name.
      EXPECT_GE(n, i * c.width) << "rival " << i << ", seed " << seed;
      EXPECT_LT(n, (i + 1) * c.width) << "rival " << i << ", seed " << seed;
    }
  }
}

// The width is the 25 names divided by the rivals, rounded down: 25 / 2 = 12, 25 / 3 = 8, 25 / 7 =
// 3. Level 40 lies past the rival table and plays like its last entry, with 7 rivals.
INSTANTIATE_TEST_SUITE_P(Levels, RivalsPerLevel,
                         ::testing::Values(RivalCase{1, 1, 25}, RivalCase{2, 2, 12},
                                           RivalCase{3, 3, 8}, RivalCase{5, 5, 5},
                                           RivalCase{7, 7, 3}, RivalCase{40, 7, 3}));

TEST_F(Setup, RivalsGetTheSharedKindListAndTheUnclampedLevel) {
  startAt(40);
  for (enemy* e : rivals()) {
    EXPECT_EQ(e->level, 40);
    EXPECT_EQ(e->zombieObj, gm->zombieObj);
  }
  // The last index of the eight-entry rival table. Clamping applies to the table index only, while
  // the rivals above still carry level 40.
  EXPECT_EQ(gm->levelTempEnemyCount, 7);
  EXPECT_EQ(gm->levelTempZombieCount, 3);
}

TEST_F(Setup, FiveColoursForSevenRivalsGoInOrderThenAtRandom) {
  startAt(7);
  const std::vector<enemy*> rs = rivals();
  ASSERT_EQ(rs.size(), 7u);
  // The first five rivals take the colours in list order, so each colour appears at least once.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rs[i]->zombieColor, gm->zombieColor[i]);
  // With the list used up the colour is a random pick, so the test can only ask that it comes from
  // the list.
  for (size_t i = 5; i < 7; ++i)
    EXPECT_NE(std::find(gm->zombieColor.begin(), gm->zombieColor.end(), rs[i]->zombieColor),
              gm->zombieColor.end());
}

TEST_F(Setup, NoColoursLeavesTheTemplateColourWithAnErrorLine) {
  startAt(2, MatchOptions{.colours = 0});
  for (enemy* e : rivals()) EXPECT_EQ(e->zombieColor, "");
  // One line for each rival left without a colour, and level 2 has two rivals.
  EXPECT_EQ(countErrors("zombieColor is empty"), 2);
}

TEST_F(Setup, RivalCountsLieFromTwoBelowToOneAboveTheLevelEntry) {
  // Seven rivals on n = 10 under many seeds: both ends occur, nothing outside them.
  std::set<int> seen;
  // 30 seeds with 7 rivals give 210 draws, enough to expect all four possible counts. Comparing
  // the whole set then checks both that the ends are reached and that nothing lies beyond them.
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    reset(seed);
    // Level 7 is past this two-entry table, so its last entry, 10, applies and the counts run from
    // 8 to 11.
    startAt(7, MatchOptions{.zombieCountLevel = {0, 10}});
    for (enemy* e : rivals()) seen.insert(e->zombieCount);
  }
  EXPECT_EQ(seen, (std::set<int>{8, 9, 10, 11}));
}

TEST_F(Setup, RivalCountUsesTheLastEntryPastTheTable) {
  MatchOptions o;
  // Level 40 is past index 3, so the base is 20 and the allowed counts are 20 - 2 = 18 to 20 + 1 =
  // 21.
  o.zombieCountLevel = {0, 5, 5, 20};
  startAt(40, o);
  for (enemy* e : rivals()) {
    EXPECT_GE(e->zombieCount, 18);
    EXPECT_LE(e->zombieCount, 21);
  }
}

TEST_F(Setup, RivalsStartAtDistinctWalkPointsThatAreAllActiveAfterwards) {
  startAt(7);
  std::set<SceneObject*> used;
  for (enemy* e : rivals()) {
    const glm::vec3 at = e->transform().position();
    // A rival is matched to its walk point by exact position, which works because it is placed
    // right on the point and only the setup frame has run.
    auto it = std::find_if(walkPoints.begin(), walkPoints.end(),
                           [&](SceneObject* p) { return p->transform().position() == at; });
    ASSERT_NE(it, walkPoints.end());
    used.insert(*it);
  }
  // Seven different points for seven rivals, so no two rivals start on the same spot.
  EXPECT_EQ(used.size(), 7u);
  for (SceneObject* p : walkPoints) EXPECT_TRUE(p->activeSelf()) << p->name();
}

TEST_F(Setup, FewerWalkPointsThanRivalsReusesUsedPointsWithOneErrorLine) {
  startAt(7, MatchOptions{.walkPoints = 3});
  const std::vector<enemy*> rs = rivals();
  ASSERT_EQ(rs.size(), 7u);
  EXPECT_EQ(gm->enemyCountTemp, 7);
  std::set<SceneObject*> used;
  for (size_t i = 0; i < rs.size(); ++i) {
    const glm::vec3 at = rs[i]->transform().position();
    auto it = std::find_if(walkPoints.begin(), walkPoints.end(),
                           [&](SceneObject* p) { return p->transform().position() == at; });
    ASSERT_NE(it, walkPoints.end()) << "rival " << i;
    // Points may be shared only once the free ones are gone. The first three rivals must each take
    // a new point, and insert reports false if one was already taken.
    if (i < 3) {
      EXPECT_TRUE(used.insert(*it).second) << "rival " << i << " shares a free point";
    }
  }
  // Four rivals reuse a point, yet the shortage is reported once for the whole setup.
  EXPECT_EQ(countErrors("7 rivals but only 3 walk points"), 1);
  for (SceneObject* p : walkPoints) EXPECT_TRUE(p->activeSelf());
}

TEST_F(Setup, NoWalkPointAtAllPlacesNoRivalAndWaitsForNone) {
  startAt(2, MatchOptions{.walkPoints = 0});
  EXPECT_TRUE(rivals().empty());
  // The count must follow the rivals really placed. If it stayed at 2, the match would wait for
  // rivals that don't exist.
  EXPECT_EQ(gm->enemyCountTemp, 0);
  // Reported for each rival that could not be placed, unlike the single line for too few points.
  EXPECT_EQ(countErrors("no walk point"), 2);
}

TEST_F(Setup, EachRivalGetsItsOwnNameListEntry) {
  startAt(3);
  const glm::vec3 templateAt = nameEntry->transform().position();
  std::set<SceneObject*> entries;
  for (enemy* e : rivals()) {
    SceneObject* entry = e->nameInUI.get();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry, nameEntry);
    entries.insert(entry);
    EXPECT_TRUE(entry->activeSelf());
    EXPECT_EQ(entry->parent(), nameList);
    // The entry is created under the list and must not pick up a different scale from its new
    // parent.
    EXPECT_EQ(entry->transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(entry->transform().position(), templateAt);
    ASSERT_NE(entry->getComponent<Text>(), nullptr);
    EXPECT_EQ(entry->getComponent<Text>()->text, e->nameText);
  }
  EXPECT_EQ(entries.size(), 3u);
  // The template only serves as the source for the copies, so it must not show as an extra row.
  EXPECT_FALSE(nameEntry->activeSelf());
}

TEST_F(Setup, EmptyZombieCountTablePlacesNoRivalWithAnErrorLine) {
  startAt(2, MatchOptions{.zombieCountLevel = {}});
  EXPECT_TRUE(rivals().empty());
  // Without a table no rival can get a count, so the setup reports it once and not for each rival.
  EXPECT_EQ(countErrors("zombieCountLevel is empty"), 1);
}

}  // namespace
}  // namespace horde::test
