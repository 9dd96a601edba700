// Ray casts and overlap queries, and the physics world's own lifetime.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/physics/physics_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Queries : public PhysicsTest {
 protected:
  // Three plain unit boxes on the x axis at 2, 5 and 8 (made out of order), a trigger at 11.
  Queries() {
    // The ids follow this creation order, 8, 2, 5, and so disagree with the order along x. Results
    // sorted by distance can then be told apart from results listed by id.
    for (float x : {8.0f, 2.0f, 5.0f}) {
      SceneObject& o = object("box" + std::to_string(static_cast<int>(x)), {x, 0, 0});
      box(o, glm::vec3(1.0f));
    }
    box(object("trigger11", {11, 0, 0}), glm::vec3(1.0f), true);
    // Queries read what the last step put into physics, so without this step the new colliders
    // would not be found.
    step();
  }
  // Keeps the order of the hits, so comparing names also checks the sorting.
  std::vector<std::string> names(const std::vector<RayHit>& hits) {
    std::vector<std::string> out;
    for (const RayHit& h : hits) out.push_back(h.object->name());
    return out;
  }
};

TEST_F(Queries, RayThroughThreeBoxesHitsEachInDistanceOrder) {
  // The direction has length 3, yet the reach is 10 world units. Were it scaled to 30, the
  // trigger, whose near face is at 10.5, would be hit too.
  const auto hits = physics->raycastAll({0, 0, 0}, {3, 0, 0}, 10.0f);  // direction not unit
  ASSERT_THAT(names(hits), ElementsAre("box2", "box5", "box8"));
  const float expected[] = {1.5f, 4.5f, 7.5f};
  for (size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(hits[i].distance, expected[i], 1e-3);
    EXPECT_NEAR(hits[i].point.x, expected[i], 1e-3);
    EXPECT_NEAR(hits[i].point.y, 0, 1e-4);
    // The normal points out of the face that was hit, back against the ray.
    EXPECT_NEAR(hits[i].normal.x, -1, 1e-3);
    EXPECT_EQ(hits[i].collider, hits[i].object->getComponent<BoxCollider>());
  }
}

struct RayCase {
  const char* name;
  glm::vec3 origin, direction;
  // In world units, measured to the surface: 7.4 stops short of box8, whose near face is at 7.5.
  float maxDistance;
  bool includeTriggers;
  std::vector<std::string> hits;
};

class Rays : public Queries, public ::testing::WithParamInterface<RayCase> {};

// Whole lists are compared, so an extra hit, a missing one or a wrong order fails the case.
TEST_P(Rays, MeetExactlyTheCollidersInReach) {
  const RayCase& c = GetParam();
  EXPECT_EQ(names(physics->raycastAll(c.origin, c.direction, c.maxDistance, c.includeTriggers)),
            c.hits);
}

// Zero direction, zero distance and NaN must give an empty result, not an error. The ray beside
// the boxes runs at y = 0.6, 0.1 above their tops.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rays,
    ::testing::Values(
        RayCase{"TriggersIncludedByDefault",
                {0, 0, 0},
                {1, 0, 0},
                1e9f,
                true,
                {"box2", "box5", "box8", "trigger11"}},
        RayCase{"TriggersLeftOut", {0, 0, 0}, {1, 0, 0}, 1e9f, false, {"box2", "box5", "box8"}},
        RayCase{
            "ShortRayStopsBeforeTheThirdBox", {0, 0, 0}, {1, 0, 0}, 7.4f, true, {"box2", "box5"}},
        RayCase{"BackwardsRayMeetsThemInReverse",
                {20, 0, 0},
                {-1, 0, 0},
                100,
                true,
                {"trigger11", "box8", "box5", "box2"}},
        RayCase{"RayBesideTheBoxesMeetsNothing", {0, 0.6f, 0}, {1, 0, 0}, 100, true, {}},
        RayCase{"ZeroDirectionMeetsNothing", {0, 0, 0}, {0, 0, 0}, 100, true, {}},
        RayCase{"ZeroDistanceMeetsNothing", {0, 0, 0}, {1, 0, 0}, 0, true, {}},
        RayCase{"NaNDistanceMeetsNothing", {0, 0, 0}, {1, 0, 0}, std::nanf(""), true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// No step runs between the changes and the ray cast, so the query itself has to leave out a
// disabled collider and one whose object was just destroyed.
TEST_F(Queries, CollidersSwitchedOffSinceTheStepAreSkippedAtOnce) {
  world.find("box5")->getComponent<BoxCollider>()->setEnabled(false);
  world.destroy(*world.find("box8"));
  EXPECT_THAT(names(physics->raycastAll({0, 0, 0}, {1, 0, 0}, 100)),
              ElementsAre("box2", "trigger11"));
}

TEST_F(Queries, QueriesSeeTheLastStepUntilSynced) {
  SceneObject& probe = ball("probe", {2, 10.4f, 0}, 0.05f, true);  // resting from now on
  // Lets the probe settle without moving, so that the last part of the test has a resting collider
  // for the moved box to meet.
  step(2);
  SceneObject& late = object("late", {0, 3, 0});
  box(late, glm::vec3(1.0f));
  world.find("box2")->transform().setLocalPosition({2, 10, 0});
  const glm::vec3 down{0, -1, 0};
  EXPECT_THAT(names(physics->raycastAll({0, 20, 0}, down, 100)), IsEmpty());
  auto old = physics->raycastAll({2, 20, 0}, down, 100);
  ASSERT_THAT(names(old), ElementsAre("probe", "box2"));
  EXPECT_NEAR(old[1].point.y, 0.5f, 1e-3);  // where box2 was at the step
  physics->syncTransforms();
  EXPECT_THAT(names(physics->raycastAll({0, 20, 0}, down, 100)), ElementsAre("late"));
  auto moved = physics->raycastAll({2, 20, 0}, down, 100);
  // The box's top is now at 10 + 0.5 = 10.5 and the probe's at 10.45, so a ray from above meets
  // the box first.
  ASSERT_THAT(names(moved), ElementsAre("box2", "probe"));  // box2's top is above the probe now
  EXPECT_NEAR(moved[0].point.y, 10.5f, 1e-3);
  // The next step's contact search still counts box2 as moved: it meets the resting probe.
  step();
  EXPECT_THAT(takeHeard(), ElementsAre("probe < box2.BoxCollider#Untagged"));
  (void)probe;
}

// Results come in order of object id, not distance; both boxes are equally far from the sphere's
// center here.
TEST_F(Queries, OverlapSphereListsTouchingCollidersByObject) {
  const glm::vec3 at{3.5f, 0, 0};  // 1 from box2's face, 1 from box5's
  EXPECT_THAT(physics->overlapSphere(at, 0.9f), IsEmpty());
  const auto both = physics->overlapSphere(at, 1.05f);
  ASSERT_EQ(both.size(), 2u);
  // box8 was made first: ids go box8, box2, box5.
  EXPECT_EQ(both[0]->object().name(), "box2");
  EXPECT_EQ(both[1]->object().name(), "box5");
  // The small sphere lies wholly inside the trigger box, so being contained counts as overlap even
  // though no surfaces cross.
  EXPECT_EQ(physics->overlapSphere({11, 0, 0}, 0.1f).size(), 1u);
  EXPECT_THAT(physics->overlapSphere({11, 0, 0}, 0.1f, false), IsEmpty());
  EXPECT_THAT(physics->overlapSphere(at, 0), IsEmpty());
  EXPECT_THAT(physics->overlapSphere(at, -1), IsEmpty());
}

// ---- lifetime ------------------------------------------------------------------------------

TEST(PhysicsLifetime, PhysicsGoneFirstLeavesInertCollidersAndARunningWorld) {
  // The test owns the physics world, and the world finds it as a service. Either may therefore go
  // first, and the tests here cover both orders.
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  auto physics = installPhysics(world);
  EXPECT_EQ(world.service<PhysicsWorld>(), physics.get());
  auto& c = world.createObject("a").addComponent<SphereCollider>();
  world.frame(0.02);
  EXPECT_TRUE(c.inPhysics());
  physics.reset();
  EXPECT_EQ(world.service<PhysicsWorld>(), nullptr);
  EXPECT_FALSE(c.inPhysics());
  world.frame(0.02);  // the step system finds no physics and does nothing
  // Destroying the object now must not reach for the physics world that its collider used to
  // belong to.
  world.destroy(c.object());
  world.frame(0.02);
}

TEST(PhysicsLifetime, WorldGoneFirstUnregistersEveryCollider) {
  // Held by pointer so the test can end the world while the physics world is still alive to be
  // asked for its counts.
  auto world = std::make_unique<World>(WorldDef{.echoLog = false});
  registerPhysicsClasses(world->classes());
  auto physics = installPhysics(*world);
  for (int i = 0; i < 3; ++i) {
    auto& s = world->createObject("a").addComponent<SphereCollider>();
    s.isTrigger = true;
  }
  world->frame(0.02);
  EXPECT_EQ(physics->stats().inWorld, 3u);
  // Since onDestroyed does not run here, the colliders have to unregister by another path, or
  // physics would keep counting objects that no longer exist.
  world.reset();  // objects go without onDestroyed
  EXPECT_EQ(physics->stats().colliders, 0u);
  EXPECT_EQ(physics->stats().inWorld, 0u);
}

TEST(PhysicsLifetime, OneWorldHasOnePhysicsWorld) {
  World world{{.echoLog = false}};
  auto physics = installPhysics(world);
  // The refused second install must leave the first one registered, which the next line checks.
  EXPECT_THROW(installPhysics(world), std::logic_error);
  EXPECT_EQ(world.service<PhysicsWorld>(), physics.get());
}

}  // namespace
}  // namespace horde::test
