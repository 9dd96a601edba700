// Rival hordes: starting zombies, scale, prey checks and charges, the prey search, the defeat.
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "engine/render/mesh_renderer.h"
#include "game/match/game_manage.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "tests/game/world/world_test_support.h"

namespace horde::test {
namespace {

class Rivals : public WorldTest {
 protected:
  // The index in kinds equals zombieNum, which lets the tests read the drawn kind from a spawned
  // zombie. The body link gives the horde's skin a renderer to go on.
  Rivals() {
    for (int k = 0; k < 3; ++k) {
      SceneObject& t = world.createTemplate("test/kind" + std::to_string(k));
      t.setTag("zombie");
      auto& body = t.addComponent<MeshRenderer>();
      auto& z = t.addComponent<zombie>();
      z.zombieNum = k;
      z.body = CompRef<MeshRenderer>(&body);
      kinds.push_back(t.ref());
    }
  }

  // A rival at `pos` that does not move (speed 0) unless a test says so.
  enemy& rival(int level, int count, glm::vec3 pos = {0, 0, 0}) {
    // The fields are filled in before any frame runs, because the first frame clamps the level and
    // creates the starting zombies from them. checkDist is a squared distance, so 100 means a
    // reach of 10.
    SceneObject& o = world.createObject("rival");
    o.transform().setPosition(pos);
    auto& e = o.addComponent<enemy>();
    e.level = level;
    e.zombieCount = count;
    e.zombieObj = kinds;
    e.zombieColor = "skins/green";
    e.nameText = "<color=#FF0000FF>Rex</color>";
    e.turnCD = 4;
    e.checkCD = 2;
    e.checkDist = 100;
    e.checkPlayerDist = 5;
    return e;
  }

  // Membership is read from the zombie's target, the link to its leader, so zombies of other
  // hordes in the same world are left out.
  std::vector<zombie*> zombiesOf(const enemy& e) const {
    std::vector<zombie*> out;
    for (SceneObject* o : world.findWithTag("zombie"))
      if (zombie* z = o->getComponent<zombie>(); z && z->target == e.object().ref())
        out.push_back(z);
    return out;
  }

  std::vector<ObjectRef> kinds;
};

// The configured count is overwritten at level one, whether it asks for fewer zombies (0 or 1) or
// more (5 or 12).
TEST_F(Rivals, LevelOneStartsWithExactlyTwoKindZeroZombies) {
  for (int count : {0, 1, 5, 12}) {
    SCOPED_TRACE(count);
    enemy& e = rival(1, count);
    frames(1);
    const auto zs = zombiesOf(e);
    ASSERT_EQ(zs.size(), 2u);
    EXPECT_EQ(e.zombieCount, 2);
    EXPECT_EQ(e.zombieCountTemp, 2);
    for (zombie* z : zs) {
      EXPECT_EQ(z->zombieNum, 0);
      EXPECT_EQ(z->level, 1);
      EXPECT_FALSE(z->isPlayer);
      EXPECT_EQ(std::vector<ObjectRef>(z->zombieObj.begin(), z->zombieObj.end()), kinds);
      EXPECT_EQ(z->object().transform().position(), e.transform().position());
      ASSERT_TRUE(z->body);
      EXPECT_EQ(z->body->drawnMaterial()->mainTexture(), "skins/green");
    }
    // The zombies are destroyed along with their leader so that the next count starts in an empty
    // scene.
    for (zombie* z : zs) world.destroy(z->object());
    world.destroy(e.object());
    frames(1);
  }
}

// With three kinds a level of 7 becomes 3, and a level of n draws from the first n kinds. Forty
// zombies make the set of seen kinds dependable: an even draw among three would miss one in about
// 3 of 10 million runs.
TEST_F(Rivals, LevelIsClampedToTheKindsAndHandedToTheZombies) {
  struct Case {
    int level;
    int clamped;
    std::set<int> kinds;
  };
  for (const Case& c : {Case{7, 3, {0, 1, 2}}, Case{3, 3, {0, 1, 2}}, Case{2, 2, {0, 1}}}) {
    SCOPED_TRACE(c.level);
    enemy& e = rival(c.level, 40);
    frames(1);
    EXPECT_EQ(e.level, c.clamped);
    const auto zs = zombiesOf(e);
    EXPECT_EQ(zs.size(), 40u);
    std::set<int> seen;
    for (zombie* z : zs) {
      EXPECT_EQ(z->level, c.clamped);
      seen.insert(z->zombieNum);
    }
    EXPECT_EQ(seen, c.kinds);
    for (zombie* z : zs) world.destroy(z->object());
    world.destroy(e.object());
    frames(1);
  }
}

// The level is clamped to the number of kinds, here 0, so nothing can be drawn. Four zombies were
// asked for, yet the failure is reported once and not per zombie.
TEST_F(Rivals, NoKindToDrawIsAnError) {
  enemy& e = rival(2, 4);
  e.zombieObj.clear();
  const size_t mark = world.log().size();
  frames(1);
  EXPECT_EQ(e.level, 0);
  EXPECT_TRUE(zombiesOf(e).empty());
  EXPECT_EQ(e.zombieCountTemp, 0);
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("no zombies created"), std::string::npos);
}

// The scale is 1 plus the whole tens of the count: 9 gives 1, 10 gives 2 and 35 gives 4. A
// negative count is treated as none; otherwise -12 would shrink the leader to 0.
TEST_F(Rivals, ScaleGrowsByOneEveryTenLiveZombies) {
  enemy& e = rival(2, 0);
  frames(1);
  struct Case {
    int count;
    float scale;
  };
  for (const Case& c :
       {Case{9, 1}, Case{10, 2}, Case{19, 2}, Case{20, 3}, Case{0, 1}, Case{35, 4}, Case{-12, 1}}) {
    e.zombieCountTemp = c.count;
    e.scaleCheck();
    EXPECT_EQ(e.transform().localScale(), glm::vec3(c.scale)) << c.count;
  }
  e.zombieCountTemp = 9;
  // zombieAdd and zombieDown update the scale themselves, with no separate scaleCheck: the count
  // goes from 9 to 10 and back, the scale from 1 to 2 and back.
  e.zombieAdd();
  EXPECT_EQ(e.zombieCountTemp, 10);
  EXPECT_EQ(e.transform().localScale(), glm::vec3(2));
  e.zombieDown();
  EXPECT_EQ(e.transform().localScale(), glm::vec3(1));
}

TEST_F(Rivals, PreySearchIsBoundedByTheSquaredCheckDist) {
  enemy& e = rival(2, 0);
  // The limit is compared with the squared distance and excludes the boundary: 5 squared is 25 and
  // not below it, while 4.999 squared is about 24.99 and is found.
  e.checkDist = 25;
  struct Case {
    float x;
    bool found;
  };
  for (const Case& c : {Case{5.0f, false}, Case{4.999f, true}}) {
    SCOPED_TRACE(c.x);
    // The remembered prey is cleared because the search falls back to it when nothing is in reach,
    // which would hide a miss.
    e.closest = {};
    SceneObject& civ = tagged("civ", "people", {c.x, 0, 0});
    EXPECT_EQ(e.FindClosester("people"), c.found ? &civ : nullptr);
    world.destroy(civ);
    frames(1);
  }
  // The leader never finds itself.
  e.object().setTag("people");
  e.closest = {};
  EXPECT_EQ(e.FindClosester("people"), nullptr);
}

TEST_F(Rivals, PreySearchReturnsTheRememberedPreyWhenNothingQualifies) {
  enemy& e = rival(2, 0);
  SceneObject& civ = tagged("civ", "people", {3, 0, 0});
  EXPECT_EQ(e.FindClosester("people"), &civ);
  // At 500 the civilian is far outside the reach of 10, so this result can come from the
  // remembered prey alone. Once that object is destroyed, the search has nothing left to return.
  civ.transform().setPosition({500, 0, 0});
  EXPECT_EQ(e.FindClosester("people"), &civ);
  EXPECT_EQ(e.FindClosester("Player"), &civ);  // whatever tag the earlier search used
  world.destroy(civ);
  frames(1);
  EXPECT_EQ(e.FindClosester("people"), nullptr);
}

// What the first prey check does, for a scene around a rival at the origin.
struct PreyCase {
  // It becomes part of the test's name, so it may hold letters and digits but no spaces.
  const char* label;
  float markerX;       // the player's marker on the x axis; 0: no marker
  float civilianZ;     // a civilian on the z axis; 0: none
  float otherX;        // another object tagged "Player"; 0: none
  const char* chased;  // name of the chased object, or "" for no chase
  // How long the charge lasts: 7 for prey tagged "Player", 6 for a civilian, 0 where no chase is
  // expected.
  double seconds;
};

class RivalPreyCheck : public Rivals, public ::testing::WithParamInterface<PreyCase> {};

TEST_P(RivalPreyCheck, ChargesTheRightPreyForItsTime) {
  const PreyCase& c = GetParam();
  if (c.markerX != 0) tagged("playerTarget", "Player", {c.markerX, 0, 0});
  if (c.civilianZ != 0) tagged("civ", "people", {0, 0, c.civilianZ});
  // The other player object goes to the negative side of the x axis, away from the marker.
  if (c.otherX != 0) tagged("other", "Player", {-c.otherX, 0, 0});
  enemy& e = rival(2, 1);
  // Chases start in the first physics step after the 1 s wait.
  double start = -1;
  // The limit of 2.5 s leaves room for the one-second wait and the first check, so a scene without
  // a chase ends the loop too.
  while (world.time() < 2.5 && start < 0) {
    frames(1);
    if (e.fireDO) start = world.time();
  }
  if (std::string(c.chased).empty()) {
    EXPECT_LT(start, 0);
    // The wait is over by now, so the missing chase is the result of a check and not of a check
    // still to come.
    EXPECT_TRUE(e.beginDO);
    return;
  }
  ASSERT_GT(start, 1.0);
  EXPECT_LT(start, 1.1);
  ASSERT_TRUE(e.target);
  EXPECT_EQ(e.target->name(), c.chased);
  while (e.fireDO && world.time() < start + 20) frames(1);
  EXPECT_NEAR(world.time() - start, c.seconds, 0.05);
  // The prey stays the target until the next walk-point pick.
  ASSERT_TRUE(e.target);
  EXPECT_EQ(e.target->name(), c.chased);
}

// The two distances are compared differently: checkPlayerDist is a plain 5, checkDist a squared
// 100. A marker at 20 is therefore out of reach (400), one at 5 is found by the search (25), and
// 30 and 40 both fail. Without a marker even a civilian at 1 is not chased.
INSTANTIATE_TEST_SUITE_P(
    Cases, RivalPreyCheck,
    ::testing::Values(
        // The marker closer than checkPlayerDist wins even with a civilian nearer.
        PreyCase{"MarkerClose", 3, 1, 0, "playerTarget", 7},
        PreyCase{"MarkerFarCivilianNear", 20, 2, 0, "civ", 6},
        PreyCase{"NoCivilianOtherPlayerNear", 20, 0, 3, "other", 7},
        // At exactly checkPlayerDist the marker is no close charge, but the search finds it.
        PreyCase{"MarkerAtCheckPlayerDist", 5, 0, 0, "playerTarget", 7},
        PreyCase{"NoMarkerNoChase", 0, 1, 0, "", 0}, PreyCase{"NothingInReach", 30, 40, 0, "", 0}),
    [](const ::testing::TestParamInfo<PreyCase>& i) { return std::string(i.param.label); });

TEST_F(Rivals, RoamsTowardItsWalkPoint) {
  SceneObject& walk = tagged("walk", "enemyWalkPoint", {10, 0, 0});
  enemy& e = rival(2, 1);
  e.speed = 2;
  e.turnCD = 0.5f;
  run(1.1);
  EXPECT_EQ(e.target.get(), &walk);
  const float before = glm::distance(e.transform().position(), walk.transform().position());
  // Three seconds at speed 2 cover at most 6 of the 10 units, so the leader is still on its way
  // and its facing can be checked. A dot product of 0.9 allows about 26 degrees of error.
  run(3);
  const glm::vec3 to = walk.transform().position() - e.transform().position();
  EXPECT_LT(glm::length(to), before);
  EXPECT_GT(glm::dot(e.transform().forward(), glm::normalize(to)), 0.9f);
}

TEST_F(Rivals, EachStepMovesAlongItsFacingThenTurnsThreeStepsWorthTowardTheTarget) {
  SceneObject& goal = tagged("goal", "enemyWalkPoint", {10, 0, 0});
  enemy& e = rival(2, 1);
  e.speed = 5;
  frames(1);
  // Steer now, with no walk-point pick or prey check to change the target.
  e.beginDO = true;
  e.target = goal.ref();
  // Both due times are moved out of reach, so neither a pick nor a prey check replaces the target
  // set by hand.
  e.timeTemp_turn = e.timeTemp_check = 1e9;
  const uint64_t steps = world.stepCount();
  // A frame of 0.02 s is meant to run exactly one physics step, and the assertion below makes sure
  // of it, since the expected values hold for a single step.
  world.frame(0.02);
  ASSERT_EQ(world.stepCount(), steps + 1);
  EXPECT_NEAR(e.transform().position().z, 5 * 0.02f, 1e-5f);  // along +z, the facing before
  EXPECT_NEAR(e.transform().position().x, 0, 1e-5f);
  // Then a slerp by 3 × 0.02 of the angle toward the goal as seen from the moved position.
  const float angle = glm::degrees(std::atan2(10.0f, -0.1f));
  // The move comes first and puts the leader at z = 0.1, from where the goal lies at about 90.57
  // degrees; 0.06 of that is 5.43. Measured from the starting point it would be 5.40, which the
  // tolerance of 0.005 tells apart.
  EXPECT_NEAR(e.transform().eulerAngles().y, 0.06f * angle, 0.005f);
}

TEST_F(Rivals, TargetOnTheLeaderKeepsTheRotation) {
  // The walk point lies exactly on the leader, so the direction to it has zero length and gives no
  // facing. The step has to leave the rotation alone, as normalizing such a vector would yield no
  // usable numbers.
  tagged("walk", "enemyWalkPoint", {0, 0, 0});
  enemy& e = rival(2, 1);
  e.turnCD = 0.5f;
  e.transform().setEulerAngles({0, 40, 0});
  const glm::quat before = e.transform().rotation();
  run(2);
  ASSERT_TRUE(e.target);
  EXPECT_NEAR(glm::dot(e.transform().rotation(), before), 1.0f, 1e-5f);
}

TEST_F(Rivals, NoWalkPointIsAnErrorOncePerPickInterval) {
  enemy& e = rival(2, 1);
  e.turnCD = 1;
  const size_t mark = world.log().size();
  run(5);
  EXPECT_FALSE(e.target);
  size_t errors = 0;
  for (const std::string& s : errorsSince(mark))
    if (s.find("enemyWalkPoint") != std::string::npos) ++errors;
  // Five seconds hold about 250 physics steps, so the upper bound shows that the error follows the
  // pick interval and not the step.
  EXPECT_GE(errors, 2u);
  EXPECT_LE(errors, 9u);
}

TEST_F(Rivals, ShowsItsNameLabel) {
  enemy& e = rival(1, 2, {4, 0, 6});
  frames(1);
  SceneObject* label = e.nameObj.get();
  ASSERT_NE(label, nullptr);
  const name* n = label->getComponent<name>();
  ASSERT_NE(n, nullptr);
  // The label keeps the colour tags of the name as they are, both in its own field and in the text
  // mesh of its child.
  EXPECT_EQ(n->nameText, e.nameText);
  EXPECT_EQ(n->parentObj, e.object().ref());
  EXPECT_EQ(label->findChild("nameText")->getComponent<TextMesh>()->text, e.nameText);
}

TEST_F(Rivals, DefeatIsReportedOnceByTheCallThatEmptiesTheHorde) {
  SceneObject& gmObj = world.createObject("gm");
  gmObj.setTag("gameManage");
  auto& gm = gmObj.addComponent<gameManage>();
  gm.setEnabled(false);  // no match setup: only its reports are under test
  gm.enemyCountTemp = 2;
  const ObjectRef entry = world.createObject("entry").ref();
  // A level-one rival starts with exactly two zombies, so the second zombieDown is the one that
  // empties the horde.
  enemy& e = rival(1, 2);
  e.nameInUI = entry;
  frames(1);
  ObjectRef label = e.nameObj;
  ASSERT_TRUE(label);

  e.zombieDown();
  EXPECT_EQ(gm.enemyCountTemp, 2);
  EXPECT_FALSE(label->destroying());
  e.zombieDown();
  // One of two rivals is gone, so the match count drops from 2 to 1 in the same call, while the
  // label and the UI entry disappear by the next frame.
  EXPECT_EQ(gm.enemyCountTemp, 1);
  frames(1);
  EXPECT_FALSE(label);
  EXPECT_FALSE(entry);
  const ObjectRef leader = e.object().ref();
  e.zombieDown();  // a late loss reports nothing more
  EXPECT_EQ(gm.enemyCountTemp, 1);
  // The leader outlives its label: it is still there just short of three seconds after the defeat
  // and gone just after them.
  run(2.8);
  EXPECT_TRUE(leader);
  run(0.3);
  EXPECT_FALSE(leader);
}

TEST_F(Rivals, DefeatWithoutAMatchControllerIsAnError) {
  enemy& e = rival(1, 2);
  frames(1);
  const size_t mark = world.log().size();
  e.zombieDown();
  e.zombieDown();
  // The first loss leaves one zombie and looks for no controller; the second reports the missing
  // one. The leader must still be removed on time, so the error may not cut the defeat short.
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("gameManage"), std::string::npos);
  const ObjectRef leader = e.object().ref();
  run(3.1);
  EXPECT_FALSE(leader);
}

}  // namespace
}  // namespace horde::test
