// The player's horde: starting size, kinds per level, the zombies it creates and where they stand,
// formation scale, joystick speed and the lost match.
#include <set>

#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/render/mesh_renderer.h"
#include "tests/game/match/match_fixture.h"

namespace horde::test {
namespace {

// Stores the level, builds the match and runs the frame in which the horde starts. Tests that
// change the app services or the marker first call build and frame themselves and make the change
// in between.
class Horde : public MatchFixture {
 protected:
  void startAt(int storedLevel, MatchOptions o = {}) {
    store.setInt("level", storedLevel);
    build(o);
    frame();
  }
};

// The starting size in the app services, 2 by default, replaces the scene's own count of 3.
TEST_F(Horde, StartsWithTwoWithoutTheBonus) {
  startAt(1);
  EXPECT_EQ(horde->zombieCountTemp, 2);
  EXPECT_EQ(playerZombies().size(), 2u);
}

TEST_F(Horde, BonusGivesFourForOneMatchOnly) {
  store.setInt("level", 1);
  build();
  // Set after build, when the services exist, and before the frame in which the horde reads it.
  // Reading it puts it back to 2, which makes the bonus last one match.
  app->JiangShiNum = 4;
  frame();
  EXPECT_EQ(horde->zombieCountTemp, 4);
  EXPECT_EQ(app->JiangShiNum, 2);
  // The next match's horde.
  SceneObject& next = world->createObject("nextMarker");
  // A second player started by hand stands in for the next match. It gets the kinds from the
  // controller, as it is not part of the built scene.
  player& again = next.addComponent<player>();
  again.zombieObj = gm->zombieObj;
  again.begin();
  EXPECT_EQ(again.zombieCountTemp, 2);
}

// Only 2 and 4 are taken as starting sizes. With 7 the scene's 3 stays, yet the stored size still
// goes back to 2.
TEST_F(Horde, OtherStartingSizesKeepTheScenesCount) {
  store.setInt("level", 1);
  build();
  app->JiangShiNum = 7;
  frame();
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_EQ(app->JiangShiNum, 2);
}

TEST_F(Horde, WithoutAppServicesTheScenesCountStandsWithAnErrorLine) {
  store.setInt("level", 1);
  build();
  // Removes the services after the scene is built but before the horde starts, so the start itself
  // meets the missing instance.
  UIData::resetStatics();
  frame();
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_EQ(countErrors("player: no UIData"), 1);
}

// A stored level, the number of kind templates and the exact set of zombieNum values expected.
// Kind numbers start at 0, so level 3 allows 0, 1 and 2.
struct KindCase {
  int level;
  int kinds;
  std::set<int> allowed;
};

class KindsPerLevel : public Horde, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindsPerLevel, CreatesOnlyTheKindsBelowTheLevel) {
  const KindCase c = GetParam();
  startAt(c.level, MatchOptions{.kinds = c.kinds});
  // The horde's level is capped by the number of kinds: level 40 with 5 kinds becomes 5, which
  // allows kinds 0 to 4.
  EXPECT_EQ(horde->level, std::min(c.level, c.kinds));
  // The kind is drawn at random. The sets are compared for equality, so there must be enough draws
  // for every allowed kind to turn up, not just for forbidden ones to stay away.
  for (int i = 0; i < 80; ++i) horde->createZombie();
  std::set<int> seen;
  for (zombie* z : playerZombies()) seen.insert(z->zombieNum);
  EXPECT_EQ(seen, c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Levels, KindsPerLevel,
                         ::testing::Values(KindCase{1, 5, {0}}, KindCase{3, 5, {0, 1, 2}},
                                           KindCase{40, 5, {0, 1, 2, 3, 4}}));

TEST_F(Horde, CreatedZombiesJoinThePlayersHordeWithItsSkin) {
  startAt(2);
  for (zombie* z : playerZombies()) {
    EXPECT_EQ(z->target.get(), marker);
    EXPECT_TRUE(z->isPlayer);
    EXPECT_EQ(std::vector<ObjectRef>(z->zombieObj.begin(), z->zombieObj.end()), gm->zombieObj);
    EXPECT_EQ(z->level, 2);
    EXPECT_EQ(z->transform().position(), marker->transform().position());
    ASSERT_TRUE(z->body);
    EXPECT_EQ(z->body->drawnMaterial()->mainTexture(), "skins/player");
  }
  // The kind templates keep their own look.
  for (SceneObject* k : kinds) {
    // The skin has to go into a material of the zombie's own. Written to a shared one, it would
    // also recolour the templates and whatever is created from them later.
    const MeshRenderer* r = k->getComponent<MeshRenderer>();
    EXPECT_FALSE(r->hasOwnMaterial());
    EXPECT_TRUE(!r->drawnMaterial() || r->drawnMaterial()->mainTexture() != "skins/player");
  }
}

TEST_F(Horde, NoKindsCreatesNothingWithAnErrorLine) {
  startAt(1, MatchOptions{.kinds = 0});
  EXPECT_EQ(horde->zombieCountTemp, 0);
  // One line for each of the two starting zombies. Nothing was created, so nothing is counted
  // either.
  EXPECT_EQ(countErrors("no zombie kind to create"), 2);
}

// The scale is the count divided by ten, rounded down, plus one: 19 gives 2 and 20 gives 3. It has
// to shrink again on the way down. The step to 0 comes last because losing the last zombie ends
// the match.
TEST_F(Horde, FormationScaleFollowsTheCountInTens) {
  startAt(1);
  struct Step {
    int count;
    float scale;
  } steps[] = {{2, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {9, 1}, {0, 1}};
  // zombieAdd and zombieDown change only the count and the scale here, one at a time, so a step
  // passes through every count in between.
  for (const Step& s : steps) {
    while (horde->zombieCountTemp < s.count) horde->zombieAdd();
    while (horde->zombieCountTemp > s.count) horde->zombieDown();
    EXPECT_EQ(points->transform().localScale(), glm::vec3(s.scale)) << "count " << s.count;
  }
}

TEST_F(Horde, AddZombieCreatesOneAndRescales) {
  startAt(1);
  while (horde->zombieCountTemp < 9) horde->zombieAdd();
  // The count was raised to 9 without creating anything, so only two zombies really stand there.
  // addZombie does both: the count becomes 10 and the third zombie appears.
  horde->addZombie();
  EXPECT_EQ(horde->zombieCountTemp, 10);
  EXPECT_EQ(playerZombies().size(), 3u);
  EXPECT_EQ(points->transform().localScale(), glm::vec3(2));
}

// The speed is 3.0 plus 0.3 for each level, so level 5 gives 4.5. The table has entries 0 to 10; a
// stored -2 or 11 is moved to the nearest end and logged once.
TEST_F(Horde, JoystickSpeedComesFromTheSpeedTable) {
  struct Case {
    int stored;
    float speed;
    bool error;
  } cases[] = {{0, 3.0f, false},  {1, 3.3f, false}, {5, 4.5f, false},
               {10, 6.0f, false}, {-2, 3.0f, true}, {11, 6.0f, true}};
  for (const Case& c : cases) {
    reset(11);
    store.setInt("speedLevel", c.stored);
    startAt(1);
    EXPECT_EQ(joystick->moveSpeed, c.speed) << "stored " << c.stored;
    EXPECT_EQ(countErrors("saved \"speedLevel\""), c.error ? 1 : 0) << "stored " << c.stored;
  }
  EXPECT_EQ(horde->speedLevel.size(), 11u);
}

// The horde starts with two, so the first loss changes nothing and the second one ends the match.
TEST_F(Horde, LastZombieDownHidesTheArrowAndLosesTheMatch) {
  startAt(1);
  horde->zombieDown();
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::None);
  horde->zombieDown();
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::Lost);
}

// Where new zombies stand on walkable ground: a 100 m square with one building on it.
struct PlaceCase {
  const char* label;
  glm::vec3 marker;
  glm::vec3 buildingSize;  // centred on the origin
  float fromMarker;        // how far (m, on the ground) the zombies stand from the marker
  bool offMesh;            // no walkable ground within reach: at the marker, with an error line
};

// GoogleTest finds this overload through the type's namespace and prints the label for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.label;
}

class ZombiesOnTheMesh : public Horde, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ZombiesOnTheMesh, StandOnTheMeshPointNearestTheMarker) {
  const PlaceCase& c = GetParam();
  registerNavClasses(world->classes());
  // The navigation and the ground are set up before the horde starts, since the zombies are placed
  // while it starts.
  NavSystem& nav = installNavigation(*world);
  SceneObject& ground = world->createObject("Ground");
  // The slab is 1 m thick, so a centre at -0.5 puts its top at height 0. It reaches 50 m from the
  // origin on each side.
  ground.transform().setPosition({0, -0.5f, 0});
  ground.transform().setLocalScale({100, 1, 100});
  ground.addComponent<NavSurface>();
  SceneObject& house = world->createObject("House");
  house.transform().setPosition({0, c.buildingSize.y / 2, 0});
  house.transform().setLocalScale(c.buildingSize);
  house.addComponent<NavObstacle>();

  store.setInt("level", 1);
  build();
  // Moved between build and the first frame, so the two starting zombies already use this
  // position; addZombie then covers the placement of a later one.
  marker->transform().setPosition(c.marker);
  frame();  // the horde starts: two zombies
  horde->addZombie();
  ASSERT_EQ(playerZombies().size(), 3u);
  for (zombie* z : playerZombies()) {
    const glm::vec3 at = z->transform().position();
    const glm::vec3 d = at - c.marker;
    // Height is left out because the mesh may lie slightly above or below the marker.
    EXPECT_NEAR(glm::length(glm::vec2(d.x, d.z)), c.fromMarker, 0.5f) << c.label;
    if (c.offMesh) continue;
    const auto onMesh = nav.nearestPoint(at, 0.1f);
    ASSERT_TRUE(onMesh) << c.label << ": off the mesh";
    EXPECT_NEAR(glm::distance(*onMesh, at), 0.0f, 0.05f) << c.label;
    // Being beyond half the building's size on one axis is enough to stand outside it.
    EXPECT_TRUE(std::abs(at.x) >= c.buildingSize.x / 2 || std::abs(at.z) >= c.buildingSize.z / 2)
        << c.label << ": inside the building";
  }
  // One line for each zombie placed off the mesh: two at the start and one from addZombie.
  EXPECT_EQ(countErrors("no navigation mesh within"), c.offMesh ? 3 : 0) << c.label;
}

// In the second case the nearest wall is at z = -6, 4 m from the marker at z = -2, and the
// clearance adds about 0.4 m, hence 4.4. In the third the marker is 90 - 50 = 40 m past the edge
// of the ground.
INSTANTIATE_TEST_SUITE_P(Marker, ZombiesOnTheMesh,
                         ::testing::Values(
                             // On the street beside the building: right at the marker.
                             PlaceCase{"OnTheStreet", {0, 0, -12}, {12, 4, 12}, 0, false},
                             // Inside a 12 m building, 2 m off its middle: out at the nearest wall,
                             // plus the clearance the mesh keeps from walls.
                             PlaceCase{"InsideABuilding", {0, 0, -2}, {12, 4, 12}, 4.4f, false},
                             // Far out beyond the edge of the ground: nothing within reach.
                             PlaceCase{"FarFromAnyGround", {90, 0, 0}, {12, 4, 12}, 0, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace horde::test
