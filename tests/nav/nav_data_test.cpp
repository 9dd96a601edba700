// Bad navigation data: each bad source is an error line naming the scene, the object and what is
// wrong, is left out of the mesh, and leaves the rest of the navigation working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/data/scene_files.h"
#include "tests/nav/nav_test_support.h"

namespace horde::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Places a faulty component beside good ones, runs physics steps, then reads the error lines from
// the world's log and checks the mesh and the agents. Faults arrive by two routes: set on
// components in code, where they show up as logged errors once the world steps, or written in a
// scene file, where a bad field value makes the load throw. Tests on the fixture use its own
// world, while the table-driven and scene-file tests build a separate NavScene, so no log line or
// mesh carries over between cases.
class NavDataTest : public NavWorldTest {};

TEST_F(NavDataTest, BadSourceIsNamedAndLeftOut) {
  struct Case {
    const char* what;
    std::function<void(NavScene&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"flat surface",
       [](NavScene& t) {
         // ground() replaces the y it is given with 0.2, so a zero thickness has to be set
         // afterwards through the returned reference.
         t.ground("Bad", {30, 0, 0}, {10, 0, 10}).size.y = 0;
       },
       "NavSurface on 'Bad': size must be greater than 0 on every axis, got [10, 0, 10]"},
      {"negative surface",
       [](NavScene& t) {
         // The y of 0 passed here never reaches the component: ground() sets 0.2, which is why the
         // message reads [-10, 0.2, 10].
         t.ground("Bad", {30, 0, 0}, {-10, 0, 10});
       },
       "NavSurface on 'Bad': size must be greater than 0 on every axis, got [-10, 0.2, 10]"},
      {"squashed surface",
       [](NavScene& t) {
         // The size stays a valid [10, 0.2, 10], so the zero can come from the scale alone.
         t.ground("Bad", {30, 0, 0}, {10, 0, 10}).transform().setLocalScale({1, 0, 1});
       },
       "NavSurface on 'Bad': the object's scale [1, 0, 1] flattens the box"},
      {"empty obstacle",
       [](NavScene& t) {
         t.block("Bad", {0, 0, 0}, {0, 3, 3});
       },
       "NavObstacle on 'Bad': size must be greater than 0 on every axis, got [0, 3, 3]"},
      {"link into the void",
       [](NavScene& t) {
         // The ground reaches 10 m from the origin, so the start at x = 8 is on it and just the
         // end at x = 20 is off.
         t.link("Bad", {8, 0, 0}, {20, 0, 0});
       },
       "NavLink on 'Bad': end [20, 0, 0] is not on the navigation mesh"},
      {"link from the void",
       [](NavScene& t) {
         t.link("Bad", {0, 0, 25}, {0, 0, 5});
       },
       "NavLink on 'Bad': start [0, 0, 25] is not on the navigation mesh"},
      {"link of negative width",
       [](NavScene& t) {
         t.link("Bad", {0, 0, 0}, {0, 0, 5}).width = -1;
       },
       "NavLink on 'Bad': width must be 0 or more"},
      {"link of no length",
       [](NavScene& t) {
         t.link("Bad", {2, 0, 2}, {2, 0, 2});
       },
       "NavLink on 'Bad': start and end are the same point"},
      {"backwards agent",
       [](NavScene& t) {
         t.agent("Bad", {5, 0, 5}).speed = -2;
       },
       "NavAgent on 'Bad': speed must be 0 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavScene t;
    t.ground("Ground", {0, 0, 0}, {20, 0, 20});
    c.make(t);
    NavAgent& walker = t.agent("Walker", {-5, 0, -5});
    walker.setDestination({5, 0, 5});
    t.steps(1);
    // One matcher in ElementsAre means exactly one error in the whole log: a second complaint
    // about the same source, or one about Walker, fails the case. The scene name is empty because
    // the objects are created in code.
    EXPECT_THAT(t.errorsSince(0),
                ElementsAre(AllOf(HasSubstr("navigation (scene '')"), HasSubstr(c.message))));
    // The rest of the scene navigates as before.
    ASSERT_NE(t.nav->mesh(), nullptr);
    // Shows that a bad surface added nothing: a 10 m box centred at x = 30 would stretch the
    // ground from -10 to 35, 45 m in all and more than one 32 m tile.
    EXPECT_EQ(t.nav->mesh()->tileCount(), 1);
    EXPECT_TRUE(t.stepUntil([&] { return NavScene::arrived(walker, 0.05f); }, 10));
  }
}

// A throwaway assets folder with the one scene "city".
class CityFiles {
 public:
  // `objects` is pasted as it is between the brackets of a JSON array, so pass comma-separated
  // objects without the outer brackets.
  explicit CityFiles(const std::string& objects) {
    // The process id keeps test processes running at the same time apart. Two instances within one
    // process share the folder, so one must be gone before the next is made.
    dir_ = std::filesystem::temp_directory_path() / ("horde-nav-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes/build.json") << R"(["city"])";
    std::ofstream(dir_ / "scenes/city.json") << R"({"objects": [)" + objects + "]}";
  }
  ~CityFiles() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

TEST(NavSceneFile, BadValueIsRefusedNamingFileObjectAndField) {
  struct Case {
    const char* object;
    const char* message;
  };
  const Case cases[] = {
      {R"({"name": "Plaza", "components": [{"type": "NavSurface", "size": [0, 0.2, 10]}]})",
       "city.json: object 'Plaza': NavSurface.size: must be greater than 0 on every axis, got "
       "[0, 0.2, 10]"},
      {R"({"name": "Tower", "components": [{"type": "NavObstacle", "size": [5, -1, 5]}]})",
       "city.json: object 'Tower': NavObstacle.size: must be greater than 0 on every axis"},
      {R"({"name": "Jump", "components": [{"type": "NavLink", "width": -0.5}]})",
       "city.json: object 'Jump': NavLink.width: must be 0 or more"},
      {R"({"name": "Zombie", "components": [{"type": "NavAgent", "radius": -1}]})",
       "city.json: object 'Zombie': NavAgent.radius: must be 0 or more"},
  };
  for (const Case& c : cases) {
    CityFiles files(c.object);
    NavScene t;
    SceneFiles scenes(AssetRoot(files.dir()), t.world.classes());
    t.world.setSceneSource(&scenes);
    try {
      t.world.loadSceneNow("city");
      // Reached when the load did not throw. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "loaded: " << c.object;
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    // A refused load must leave no half-made object behind.
    EXPECT_EQ(t.world.objectCount(), 0u);
  }
}

// What only the mesh can tell (a link end in the air, an agent far from the ground) is named
// at the scene's first step, with the scene; the rest of the scene works.
TEST(NavSceneFile, MeshProblemsAreNamedWithTheScene) {
  // The street's top is at -0.1 + 0.1 = 0 and it spans x from -20 to 20 and z from -5 to 5. That
  // puts Zombie on it, and the link's end at z = 30 and Ghost at z = 60 well off it.
  CityFiles files(R"(
    {"name": "Street", "position": [0, -0.1, 0],
     "components": [{"type": "NavSurface", "size": [40, 0.2, 10]}]},
    {"name": "Jump", "components": [{"type": "NavLink", "start": [0, 0, 0], "end": [0, 0, 30]}]},
    {"name": "Zombie", "position": [-15, 0, 0],
     "components": [{"type": "NavAgent", "speed": 4, "baseOffset": 0.5}]},
    {"name": "Ghost", "position": [0, 0, 60], "components": [{"type": "NavAgent"}]})");
  NavScene t;
  SceneFiles scenes(AssetRoot(files.dir()), t.world.classes());
  t.world.setSceneSource(&scenes);
  t.world.loadSceneNow("city");
  t.steps(10);
  // Ten steps and still two lines: neither problem is repeated each step. The order counts too,
  // the link before the agent.
  EXPECT_THAT(t.errorsSince(0),
              ElementsAre(HasSubstr("navigation (scene 'city'): NavLink on 'Jump': end [0, 0, 30] "
                                    "is not on the navigation mesh"),
                          HasSubstr("navigation (scene 'city'): 'Ghost' is not on the "
                                    "navigation mesh")));
  // The zombie stands on the street, half a metre up.
  auto* zombie = t.world.find("Zombie")->getComponent<NavAgent>();
  EXPECT_TRUE(zombie->isOnNavMesh);
  EXPECT_NEAR(t.world.find("Zombie")->transform().position().y, 0.5f, 0.01f);
  // Neither the failed link nor the stray agent sets off another build in the later steps.
  EXPECT_EQ(t.nav->stats().meshBuilds, 1u);
}

TEST_F(NavDataTest, MeshThatCannotBeBuiltIsAnErrorNamingTheScene) {
  ground("Ground", {0, 0, 0}, {10, 0, 10});
  // Reaches 6 m from the centre over ground that reaches 5 m, so no rim is left to walk on.
  block("Roof", {0, 0, 0}, {12, 3, 12});
  steps(1);
  EXPECT_THAT(errorsSince(0),
              Contains(HasSubstr("navigation (scene ''): cannot build the navigation mesh: "
                                 "nothing is walkable")));
  EXPECT_EQ(nav->mesh(), nullptr);
}

TEST_F(NavDataTest, AgentOffTheMeshIsReportedOnce) {
  ground("Ground", {0, 0, 0}, {10, 0, 10});
  NavAgent& lost = agent("Lost", {50, 0, 0});
  lost.setDestination({0, 0, 0});
  steps(1);
  // Taken after the first report, so the check after the next 100 steps sees new lines alone.
  const size_t mark = world.log().size();
  EXPECT_THAT(errorsSince(0), ElementsAre(HasSubstr("'Lost' is not on the navigation mesh")));
  steps(100);
  EXPECT_THAT(errorsSince(mark), IsEmpty());
  EXPECT_FALSE(lost.isOnNavMesh);
  EXPECT_FALSE(lost.hasPath);
  // Brought back near the mesh, it joins and walks.
  lost.transform().setPosition({4, 0, 4});
  // The destination set before the first step still stands; nobody sets it again after the move.
  EXPECT_TRUE(stepUntil([&] { return arrived(lost, 0.05f); }, 10));
}

}  // namespace
}  // namespace horde::test
