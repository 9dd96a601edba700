// The navigation controller: the one way game code sends a walker somewhere, given once (a
// civilian) or again every physics step (a zombie), wired from scene data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/data/scene_files.h"
#include "game/units/agent_link_mover.h"
#include "game/units/controller_pet_zoo.h"
#include "tests/nav/nav_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sends its walker every physics step towards a point that drifts along +x, as a zombie
// follows a moving formation point.
struct Follower : Component {
  glm::vec3 target{-10, 0, 5};
  static void describe(ClassBuilder<Follower>&) {}
  void onStep() override {
    // At 0.02 m a step the point moves 1 m in 50 steps, so after the 400 steps of the re-targeting
    // test it stands at x = -10 + 8 = -2.
    target.x += 0.02f;
    // The controller is looked up on the follower's own object, so a walker must already carry a
    // ControllerPetZoo when it steps with this component.
    object().getComponent<ControllerPetZoo>()->SetDestination(target);
  }
};

// Both classes are registered before a walker is made, which is what lets SetDestination be found
// by name. The slab reaches 20 m each way from the origin, so the destinations used here lie well
// inside it.
class ControllerTest : public NavWorldTest {
 protected:
  ControllerTest() {
    world.classes().add<ControllerPetZoo>("ControllerPetZoo");
    world.classes().add<Follower>("Follower");
    ground("Ground", {0, 0, 0}, {40, 0, 40});
  }
  ControllerPetZoo& walker(const char* name, glm::vec3 at) {
    NavAgent& a = agent(name, at);
    auto& c = a.object().addComponent<ControllerPetZoo>();
    // The reference is wired by hand here, as scene data would do it; a controller without it only
    // reports an error when given a destination.
    c.agent = &a;
    return c;
  }
};

TEST_F(ControllerTest, DestinationGivenOnceStaysInForce) {
  ControllerPetZoo& c = walker("Civilian", {-10, 0, -10});
  c.SetDestination({10, 0, 10});
  EXPECT_EQ(c.agent->destination, glm::vec3(10, 0, 10));
  EXPECT_TRUE(stepUntil([&] { return arrived(*c.agent, 0.05f); }, 15));
  // No destination is given during these 200 steps (4 s), so a walker that lost its goal or
  // wandered off would fail the next check.
  steps(200);
  EXPECT_TRUE(arrived(*c.agent, 0.05f));
  c.SetDestination({-10, 0, 10});
  EXPECT_TRUE(stepUntil([&] { return arrived(*c.agent, 0.05f); }, 15));
}

TEST_F(ControllerTest, DestinationGivenEveryStepRetargets) {
  ControllerPetZoo& c = walker("Zombie", {-10, 0, -10});
  c.object().addComponent<Follower>();
  steps(400);  // 8 s: the point drifts 8 m
  EXPECT_EQ(nav->stats().fullPlans, 1u);
  // Of some 400 calls the first makes the plan, which leaves about 399 re-targets; 395 allows for
  // a few steps at the start.
  EXPECT_GE(nav->stats().retargets, 395u);
  EXPECT_LT(flatDistance(c.transform().position(), c.agent->destination), 0.2f);
}

TEST_F(ControllerTest, IsReachedByNameWithAPosition) {
  ControllerPetZoo& c = walker("Civilian", {0, 0, 0});
  const OperationInfo* op = c.classInfo().operation("SetDestination");
  ASSERT_NE(op, nullptr);
  const Value args[] = {glm::vec3(5, 0, -5)};
  EXPECT_EQ(op->call(c, args), "");
  EXPECT_EQ(c.agent->destination, glm::vec3(5, 0, -5));
  EXPECT_TRUE(stepUntil([&] { return arrived(*c.agent, 0.05f); }, 10));
}

TEST_F(ControllerTest, MissingAgentIsReportedOnce) {
  SceneObject& o = world.createObject("Broken");
  auto& c = o.addComponent<ControllerPetZoo>();
  c.SetDestination({1, 0, 1});
  c.SetDestination({2, 0, 2});
  // ElementsAre with one matcher demands exactly one message, so a second report from the second
  // call would fail.
  EXPECT_THAT(errorsSince(0),
              ElementsAre(HasSubstr("ControllerPetZoo on 'Broken': agent is not set")));
}

// A walker template as scene data: the copies' controllers drive their own agents, and the link
// mover's method comes from the file.
TEST(ControllerTemplate, CopiesDriveTheirOwnAgents) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("horde-pet-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/build.json") << R"(["game"])";
  {
    NavScene t;
    t.world.classes().add<ControllerPetZoo>("ControllerPetZoo");
    t.world.classes().add<AgentLinkMover>("AgentLinkMover");
    SceneFiles files(AssetRoot(dir), t.world.classes());
    SceneObject* tmpl = files.loadTemplateText(t.world, "zombie", "zombie.json", R"({"object":
      {"name": "zombie", "components": [
        {"type": "NavAgent", "speed": 5, "baseOffset": 0.5},
        {"type": "ControllerPetZoo", "agent": {"ref": "zombie"}},
        {"type": "AgentLinkMover", "method": 1}]}})");
    ASSERT_NE(tmpl, nullptr);
    t.ground("Ground", {0, 0, 0}, {40, 0, 40});
    SceneObject& a = t.world.instantiate(*tmpl, {-5, 0, 0}, glm::quat(1, 0, 0, 0));
    SceneObject& b = t.world.instantiate(*tmpl, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* ca = a.getComponent<ControllerPetZoo>();
    auto* cb = b.getComponent<ControllerPetZoo>();
    // The file's reference names the template's own object; in a copy it must lead to that copy's
    // agent, not back to the template's.
    EXPECT_EQ(ca->agent.get(), a.getComponent<NavAgent>());
    EXPECT_EQ(cb->agent.get(), b.getComponent<NavAgent>());
    EXPECT_EQ(a.getComponent<AgentLinkMover>()->method, OffMeshLinkMoveMethod::NormalSpeed);
    // The two goals lie in opposite directions, so both walkers arrive only if each controller
    // moves its own agent.
    ca->SetDestination({-5, 0, 10});
    cb->SetDestination({5, 0, -10});
    EXPECT_TRUE(t.stepUntil(
        [&] {
          return NavScene::arrived(*ca->agent, 0.05f) && NavScene::arrived(*cb->agent, 0.05f);
        },
        10));
    // The ground's top is at height 0, so the base offset of 0.5 from the file puts the object at
    // y = 0.5.
    EXPECT_NEAR(a.transform().position().y, 0.5f, 0.01f);
    EXPECT_EQ(t.allErrors(), "");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace horde::test
