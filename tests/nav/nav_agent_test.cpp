// Agents in a running world: planning round obstacles, unreachable destinations, re-targeting a
// destination that moves every step, links crossed by game code or by the agent itself, crowds,
// and agents whose objects go away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/nav/nav_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// gtest constructs a new fixture for each test, so the exact plan and crossing counts below cover
// only what that test did.
class NavAgentTest : public NavWorldTest {};

TEST_F(NavAgentTest, WalksRoundAnObstacleAndStopsWithinStoppingDistance) {
  ground("Ground", {0, 0, 0}, {30, 0, 30});
  block("Wall", {-3, 0, 0}, {24, 3, 1});  // open at the +x end
  NavAgent& a = agent("Walker", {0, 0, -6});
  a.stoppingDistance = 0.5f;
  a.setDestination({0, 0, 6});
  bool touchedWall = false, wentRound = false;
  const bool done = stepUntil(
      [&] {
        const glm::vec3 p = a.transform().position();
        // The wall spans x from -15 to 9 and z from -0.5 to 0.5. West of its end, a centre nearer
        // to z = 0 than half the thickness plus the radius means the body overlaps it. Both flags
        // latch, so one bad step is remembered.
        touchedWall |= p.x < 9.0f && std::fabs(p.z) < 0.5f + a.radius;
        wentRound |= p.x > 9.0f;
        // The tolerance must exceed the stopping distance of 0.5, because the agent halts about
        // that far from the point and would never meet a tighter one.
        return a.hasPath && arrived(a, 0.6f);
      },
      30);
  EXPECT_TRUE(done) << "at " << a.transform().position().x << "," << a.transform().position().z;
  EXPECT_TRUE(wentRound);
  EXPECT_FALSE(touchedWall);
  const float d = flatDistance(a.transform().position(), {0, 0, 6});
  EXPECT_LE(d, 0.55f);
  EXPECT_GE(d, 0.3f);  // it stops at the stopping distance, not on the point
  EXPECT_NEAR(a.remainingDistance, d, 0.1f);
  EXPECT_EQ(nav->stats().fullPlans, 1u);
  EXPECT_EQ(allErrors(), "");
}

TEST_F(NavAgentTest, ObjectFollowsTheGroundWithBaseOffsetAndFacesItsWay) {
  ground("Ground", {0, 0, 0}, {40, 0, 40}, 2.0f);  // the ground's top at height 2
  NavAgent& a = agent("Walker", {-10, 3, 0});
  a.baseOffset = 1.0f;
  a.angularSpeed = 90;
  a.setDestination({10, 2, 0});  // due +x; the object faces +z at first
  steps(1);
  EXPECT_NEAR(a.transform().position().y, 3.0f, 0.1f);
  // It turns at most 90 degrees a second towards +x.
  auto yawOf = [&] {
    const glm::vec3 f = a.transform().forward();
    // With x as the first argument the yaw is 0 facing +z and 90 facing +x, so the turn wanted
    // here only raises it and the signed difference below is enough.
    return glm::degrees(std::atan2(f.x, f.z));
  };
  float lastYaw = yawOf();
  // At 1.8 degrees a step, 60 steps allow 108 degrees, enough to finish the quarter turn.
  for (int i = 0; i < 60; ++i) {
    steps(1);
    const float yaw = yawOf();
    // 90 degrees a second over a 0.02 s step gives 1.8 degrees; the extra 0.01 absorbs rounding.
    EXPECT_LE(yaw - lastYaw, 90 * 0.02f + 0.01f) << "step " << i;
    lastYaw = yaw;
  }
  EXPECT_NEAR(lastYaw, 90.0f, 1.0f);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 20));
  EXPECT_NEAR(a.transform().position().y, 3.0f, 0.1f);
}

TEST_F(NavAgentTest, UnreachableDestinationLeadsToTheNearestReachablePoint) {
  struct Case {
    const char* what;
    glm::vec3 destination;
    glm::vec3 expected;  // where the agent ends
  };
  // Each expected point lies 0.6 m short of an edge, since the agent's centre keeps back from it:
  // the ground ends at x = 10, giving 9.4, and the block's near face is at z = 8 - 3 = 5, giving
  // 4.4.
  const Case cases[] = {
      // A second slab that nothing joins to the first (x from 14 to 24).
      {"on an island", {20, 0, 0}, {9.4f, 0, 0}},
      // Inside a building standing on the ground.
      {"inside a block", {0, 0, 8}, {0, 0, 4.4f}},
      // In the air far from any ground.
      {"far outside", {0, 0, -40}, {0, 0, -9.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own scene, so the plan count starts from zero and no walker or mesh of
    // an earlier case is left in it.
    NavScene t;
    t.ground("Ground", {0, 0, 0}, {20, 0, 20});
    t.ground("Island", {19, 0, 0}, {10, 0, 10});
    t.block("Block", {0, 0, 8}, {6, 4, 6});
    NavAgent& a = t.agent("Walker", {0, 0, 0});
    a.setDestination(c.destination);
    // A fixed 12 s rather than a wait for arrival, because the destination itself is never reached
    // and the agent must be seen standing still at the end.
    t.steps(600);
    EXPECT_LT(flatDistance(a.transform().position(), c.expected), 0.35f)
        << "at " << a.transform().position().x << "," << a.transform().position().z;
    EXPECT_LT(glm::length(a.velocity), 0.01f);
    EXPECT_TRUE(a.hasPath);
    // A destination that cannot be reached must not be planned again on each of the 600 steps.
    EXPECT_LE(t.nav->stats().fullPlans, 2u);
  }
}

TEST_F(NavAgentTest, DestinationMovedEveryStepRetargetsInsteadOfPlanning) {
  ground("Ground", {0, 0, 0}, {60, 0, 60});
  block("A", {-8, 0, 8}, {6, 3, 6});
  block("B", {8, 0, -8}, {6, 3, 6});
  NavAgent& a = agent("Walker", {-20, 0, -20});
  a.stoppingDistance = 0.3f;
  glm::vec3 target(15, 0, 15);
  a.setDestination(target);
  // The first plan is made in this step, so the drift below begins from an existing path.
  steps(1);
  ASSERT_EQ(nav->stats().fullPlans, 1u);
  // A target drifting 0.03 m a step (1.5 m/s) for 8 s: 12 m in all.
  for (int i = 0; i < 400; ++i) {
    target += glm::vec3(-0.03f, 0, 0);
    a.setDestination(target);
    steps(1);
  }
  EXPECT_LE(nav->stats().fullPlans, 2u);  // at most one refresh after the summed drift
  // The loop gives 400 moved destinations; up to ten may be handled otherwise, for instance by the
  // refresh allowed above.
  EXPECT_GE(nav->stats().retargets, 390u);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.35f); }, 10));
  EXPECT_LT(flatDistance(a.transform().position(), target), 0.35f);
}

TEST_F(NavAgentTest, OutOfReachDestinationJitteringEveryStepIsNotPlannedEachTime) {
  ground("Ground", {0, 0, 0}, {20, 0, 20});
  ground("Island", {19, 0, 0}, {10, 0, 10});
  block("Block", {0, 0, 8}, {6, 4, 6});
  struct Case {
    const char* what;
    glm::vec3 around;
    glm::vec3 nearest;  // where the reachable ground comes closest
  };
  // The destination circles at radius 0.5 by 0.1 rad, about 0.05 m, a step. It stays out of reach
  // throughout: x runs from 19.5 to 20.5 on the island, and z from 5.7 to 6.7 inside the block,
  // which begins at z = 5.
  for (const Case c : {Case{"on the island", {20, 0, 0}, {9.4f, 0, 0}},
                       Case{"inside the block", {0, 0, 6.2f}, {0, 0, 4.4f}}}) {
    SCOPED_TRACE(c.what);
    NavAgent& a = agent("Walker", {0, 0, -5});
    // The counter runs on over both cases, so each one is judged by its own increase.
    const uint64_t before = nav->stats().fullPlans;
    for (int i = 0; i < 300; ++i) {
      a.setDestination(c.around +
                       glm::vec3(0.5f * std::sin(i * 0.1f), 0, 0.5f * std::cos(i * 0.1f)));
      steps(1);
    }
    EXPECT_LE(nav->stats().fullPlans - before, 2u);
    EXPECT_LT(flatDistance(a.transform().position(), c.nearest), 1.0f)
        << a.transform().position().x << "," << a.transform().position().z;
    // The walker is removed, with a step for navigation to notice, so that it does not stand in
    // the way of the next case's walker.
    world.destroy(a.object());
    steps(1);
  }
}

TEST_F(NavAgentTest, DestinationMovedBehindAWallIsPlannedAgain) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  // The wall spans x from -19 to 11. The 1 m strip left at the -x end is too narrow once the agent
  // keeps its distance from both the wall and the ground's edge.
  block("Wall", {-4, 0, 0}, {30, 3, 1});  // open at the +x end only
  NavAgent& a = agent("Walker", {-10, 0, -5});
  a.setDestination({-10, 0, -2});
  steps(50);
  // A small move of the destination, but through the wall: re-targeting cannot get there.
  a.setDestination({-10, 0, 2});
  // The goal moved only 4 m, but the way there leads out past x = 11 and back, over 40 m in all,
  // hence the long limit.
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.1f); }, 30))
      << "at " << a.transform().position().x << "," << a.transform().position().z;
  EXPECT_EQ(nav->stats().fullPlans, 2u);
}

TEST_F(NavAgentTest, NewDestinationTurnsTheAgentInTheNextSteps) {
  // Rounding a block eastwards, the agent is sent back west: it must brake and turn at once,
  // not keep walking to the corner of its old way for a while.
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  block("Block", {0, 0, 0}, {6, 3, 6});
  NavAgent& a = agent("Walker", {-10, 0, 0.5f});
  a.setDestination({10, 0, 0});
  // These 17 steps (0.34 s) bring the agent up to speed while it is still west of the block; the
  // next check makes sure there is eastward motion to undo.
  steps(17);
  ASSERT_GT(a.velocity.x, 1.0f);
  const glm::vec3 back(-15, 0, -10);
  a.setDestination(back);
  const glm::vec3 before = a.velocity;
  steps(3);
  const glm::vec3 towards = glm::normalize(back - a.transform().position());
  // The change of velocity is measured, not the velocity itself: three steps after the order the
  // agent may still be drifting east, but its acceleration must already point to the new goal.
  EXPECT_GT(glm::dot(a.velocity - before, towards), 0.3f)
      << "velocity " << a.velocity.x << "," << a.velocity.z;
}

TEST(NavAgentLongPath, PathLongerThanTheCorridorIsWalkedInParts) {
  // The scene is made without its own navigation so that one with a corridor of only 8 polygons
  // can be installed; t.nav must then be set by hand, before the helpers and counts below use it.
  NavScene t(false);
  NavSettings small;
  small.maxPathPolys = 8;
  t.nav = &installNavigation(t.world, small);
  // The ground runs from z = -10 to 10. Walls centred at z = -3 cover -10 to 4 and those at z = 3
  // cover -4 to 10, so the openings alternate between the two sides.
  t.ground("Ground", {0, 0, 0}, {60, 0, 20});
  // Walls from alternate sides make a winding way of many polygons.
  for (int i = 0; i < 6; ++i)
    t.block("Wall", {-25.0f + i * 10, 0, i % 2 ? 3.0f : -3.0f}, {1, 3, 14});
  NavAgent& a = t.agent("Walker", {-28, 0, 0});
  a.setDestination({28, 0, 0});
  EXPECT_TRUE(t.stepUntil([&] { return NavScene::arrived(a, 0.05f); }, 60))
      << "at " << a.transform().position().x << "," << a.transform().position().z;
  // More than one plan shows that the way did not fit the corridor at once; the upper bound rules
  // out planning on every step.
  EXPECT_GT(t.nav->stats().fullPlans, 1u);
  EXPECT_LT(t.nav->stats().fullPlans, 40u);
}

TEST_F(NavAgentTest, DestinationGivenOnceStaysUntilReplaced) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  NavAgent& a = agent("Walker", {0, 0, 0});
  a.setDestination({10, 0, 0});
  // The request is only noted by the call; the path is made in the following step, which clears
  // the flag.
  EXPECT_TRUE(a.pathPending);
  steps(1);
  EXPECT_FALSE(a.pathPending);
  EXPECT_TRUE(a.hasPath);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  steps(100);
  EXPECT_TRUE(arrived(a, 0.05f));
  a.setDestination({-10, 0, 5});
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  // Writing the destination field directly (as the driver may) is a request too.
  a.destination = {0, 0, -10};
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  // One plan for each of the three requests, the direct write to the field included; the 100 idle
  // steps add none.
  EXPECT_EQ(nav->stats().fullPlans, 3u);  // far moves are planned anew
}

TEST_F(NavAgentTest, StoppedAgentHoldsAndResumes) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  NavAgent& a = agent("Walker", {0, 0, 0});
  a.setDestination({10, 0, 0});
  steps(25);
  a.isStopped = true;
  // One step lets the stop take effect before the position is recorded; from then on it must stay
  // exactly equal, without any creeping.
  steps(1);
  const glm::vec3 held = a.transform().position();
  steps(50);
  EXPECT_EQ(a.transform().position(), held);
  EXPECT_EQ(a.velocity, glm::vec3(0.0f));
  EXPECT_TRUE(a.hasPath);
  a.isStopped = false;
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  // Unlike a stop, which keeps the path for later, this drops it, and the agent then stays where
  // it is.
  a.resetPath();
  EXPECT_FALSE(a.hasPath);
  steps(10);
  EXPECT_LT(flatDistance(a.transform().position(), {10, 0, 0}), 0.05f);
}

TEST_F(NavAgentTest, WarpMovesAtOnceAndPlansFromThere) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  NavAgent& a = agent("Walker", {-15, 0, 0});
  a.setDestination({15, 0, 0});
  steps(10);
  // The position is checked without a step in between, so the move must happen inside the call.
  // The destination of (15, 0, 0) outlives it.
  EXPECT_TRUE(a.warp({10, 0, 10}));
  EXPECT_LT(flatDistance(a.transform().position(), {10, 0, 10}), 0.01f);
  EXPECT_FALSE(a.warp({100, 0, 0}));  // no mesh there
  // A failed warp leaves the agent off the mesh; the later warp to a valid point puts it back, and
  // it walks on without a new destination.
  EXPECT_FALSE(a.isOnNavMesh);
  EXPECT_TRUE(a.warp({10, 0, 10}));
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  EXPECT_LT(world.time(), 4.0);  // from (10, 10): about 10 m, not 30
}

TEST_F(NavAgentTest, ObjectMovedByOtherCodeTakesTheAgentAlong) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  NavAgent& a = agent("Walker", {0, 0, 0});
  a.setDestination({10, 0, 0});
  steps(10);
  // A jump: the agent stands where the object was put and walks on from there.
  a.transform().setPosition({-12, 0, 8});
  steps(1);
  // The tolerance leaves room for the agent's first stride from the new place within the same
  // step.
  EXPECT_LT(flatDistance(a.transform().position(), {-12, 0, 8}), 0.1f);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 15));
}

TEST_F(NavAgentTest, LinkWithoutAutoTraverseWaitsForGameCode) {
  ground("Near", {-6, 0, 0}, {10, 0, 10});  // x from -11 to -1
  ground("Far", {6, 0, 0}, {10, 0, 10});    // x from 1 to 11
  // The slabs end at x = -1 and x = 1, leaving a 2 m gap; each link end lies 0.2 m inside its
  // slab.
  link("Gap", {-1.2f, 0, 0}, {1.2f, 0, 0});
  NavAgent& a = agent("Walker", {-8, 0, 0});
  a.autoTraverseOffMeshLink = false;
  a.setDestination({8, 0, 2});
  ASSERT_TRUE(stepUntil([&] { return a.isOnOffMeshLink; }, 10)) << allErrors();
  // A copy is taken because completing the link makes the agent's data invalid, while the end
  // point is still needed for the check after that.
  const OffMeshLinkData link = a.currentOffMeshLinkData();
  EXPECT_TRUE(link.valid);
  // The link's ends may be shifted onto walkable ground, which stops short of the slab's edge, so
  // later checks use the reported start rather than the requested one.
  EXPECT_LT(flatDistance(link.startPos, {-1.2f, 0, 0}), 0.8f);
  EXPECT_LT(flatDistance(link.endPos, {1.2f, 0, 0}), 0.8f);
  EXPECT_LT(flatDistance(a.transform().position(), link.startPos), 0.01f);
  // It waits there, even while the destination keeps being given.
  for (int i = 0; i < 100; ++i) {
    a.setDestination({8, 0, 2});
    steps(1);
  }
  EXPECT_TRUE(a.isOnOffMeshLink);
  EXPECT_LT(flatDistance(a.transform().position(), link.startPos), 0.01f);
  // The game carries it halfway, then declares the link done.
  a.transform().setPosition({0, 1, 0});
  steps(5);
  // While on the link the agent leaves the object to game code: it is neither pulled down to the
  // ground nor back to the start.
  EXPECT_EQ(a.transform().position(), glm::vec3(0, 1, 0));
  a.completeOffMeshLink();
  // Completion acts within the call: without a step, the flag is cleared and the object stands
  // exactly at the link's far end.
  EXPECT_FALSE(a.isOnOffMeshLink);
  EXPECT_FALSE(a.currentOffMeshLinkData().valid);
  EXPECT_EQ(a.transform().position(), link.endPos);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 10));
  EXPECT_EQ(nav->stats().linkCrossings, 1u);
}

TEST_F(NavAgentTest, LinkIsCrossedByTheAgentItselfAndBothWaysWhenBidirectional) {
  ground("Near", {-6, 0, 0}, {10, 0, 10});
  ground("Far", {6, 0, 0}, {10, 0, 10});
  link("Gap", {-1.2f, 0, 0}, {1.2f, 0, 0});
  NavAgent& a = agent("Walker", {-8, 0, 0});
  a.setDestination({8, 0, 0});
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 15)) << allErrors();
  a.setDestination({-8, 0, 0});
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 15));
  // One crossing each way, so the return trip used the same link backwards.
  EXPECT_EQ(nav->stats().linkCrossings, 2u);
}

TEST_F(NavAgentTest, LinkReachedIsToldOnceForEveryLinkSteppedOnto) {
  ground("Near", {-6, 0, 0}, {10, 0, 10});
  ground("Far", {6, 0, 0}, {10, 0, 10});
  link("Gap", {-1.2f, 0, 0}, {1.2f, 0, 0});
  for (const bool self : {true, false}) {
    SCOPED_TRACE(self ? "crossing by itself" : "crossed by game code");
    const float z = self ? 3.0f : -3.0f;  // each its own lane
    NavAgent& a = agent(self ? "Self" : "Carried", {-8, 0, z});
    a.autoTraverseOffMeshLink = self;
    int told = 0;
    // The callback holds a reference to this round's counter, while the agent stays in the world
    // after the round. It is therefore removed below before the counter goes out of scope.
    a.setLinkReached([&] {
      ++told;
      EXPECT_TRUE(a.isOnOffMeshLink);  // already standing on it
    });
    for (const float x : {8.0f, -8.0f}) {
      a.setDestination({x, 0, z});
      const int before = told;
      ASSERT_TRUE(stepUntil(
          [&] {
            // The condition also does the game's part: a carried agent would otherwise wait on the
            // link until the time ran out.
            if (a.isOnOffMeshLink && !self) a.completeOffMeshLink();
            return arrived(a, 0.05f);
          },
          15))
          << allErrors();
      EXPECT_EQ(told, before + 1);
    }
    // Removed, it is told no more.
    a.setLinkReached({});
    a.setDestination({8, 0, z});
    ASSERT_TRUE(stepUntil(
        [&] {
          if (a.isOnOffMeshLink && !self) a.completeOffMeshLink();
          return arrived(a, 0.05f);
        },
        15));
    EXPECT_EQ(told, 2);
    // Each agent crosses three times, to 8, to -8 and to 8 again. The counter is shared, so it
    // reads 3 after the first round and 6 after the second.
    EXPECT_EQ(nav->stats().linkCrossings, self ? 3u : 6u);
  }
}

TEST_F(NavAgentTest, OneWayLinkIsNotTakenBackwards) {
  ground("Near", {-6, 0, 0}, {10, 0, 10});
  ground("Far", {6, 0, 0}, {10, 0, 10});
  link("Drop", {-1.2f, 0, 0}, {1.2f, 0, 0}, false);
  NavAgent& a = agent("Walker", {8, 0, 0});
  a.setDestination({-8, 0, 0});
  // There is no arrival to wait for; after 6 s the agent must still be on the far slab, which
  // begins at x = 1.
  steps(300);
  EXPECT_GT(a.transform().position().x, 1.0f);
  EXPECT_EQ(nav->stats().linkCrossings, 0u);
}

TEST_F(NavAgentTest, HeadOnAgentsPassEachOther) {
  ground("Ground", {0, 0, 0}, {40, 0, 6});
  NavAgent& a = agent("A", {-10, 0, 0});
  NavAgent& b = agent("B", {10, 0, 0});
  a.setDestination({10, 0, 0});
  b.setDestination({-10, 0, 0});
  // Larger than any distance on this 40 m strip, so the first measurement replaces it.
  float closest = 100;
  const bool done = stepUntil(
      [&] {
        closest =
            std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
        return arrived(a, 0.3f) && arrived(b, 0.3f);
      },
      20);
  EXPECT_TRUE(done);
  EXPECT_GT(closest, 0.5f);  // they stepped aside rather than through each other
}

TEST_F(NavAgentTest, CrowdSharingADestinationDoesNotPileUp) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  std::vector<NavAgent*> crowd;
  for (int i = 0; i < 12; ++i) {
    crowd.push_back(&agent("A" + std::to_string(i), {-10.0f + i * 1.5f, 0, -12}));
    crowd.back()->setDestination({0, 0, 8});
  }
  steps(500);
  float closest = 100;
  for (size_t i = 0; i < crowd.size(); ++i) {
    // Twelve bodies cannot all stand on one point, so each only has to end within 3 m of it.
    EXPECT_LT(flatDistance(crowd[i]->transform().position(), {0, 0, 8}), 3.0f);
    // Starting at i + 1 compares each pair once, 66 in all, and never an agent with itself.
    for (size_t j = i + 1; j < crowd.size(); ++j)
      closest = std::min(closest, flatDistance(crowd[i]->transform().position(),
                                               crowd[j]->transform().position()));
  }
  EXPECT_GT(closest, 0.65f);  // radius 0.4 each: at most a little overlap
}

TEST_F(NavAgentTest, HundredsOfAgentsAreAllAccepted) {
  ground("Ground", {0, 0, 0}, {80, 0, 80});
  std::vector<NavAgent*> agents;
  // A grid of 32 columns by 20 rows: z starts between -35 and -6.5, so the goals 30 m further on
  // end at 23.5, still on the ground.
  for (int i = 0; i < 640; ++i) {
    const float x = -35.0f + static_cast<float>(i % 32) * 2.2f;
    const float z = -35.0f + static_cast<float>(i / 32) * 1.5f;
    agents.push_back(&agent("Z" + std::to_string(i), {x, 0, z}));
    agents.back()->setDestination({x, 0, z + 30});
  }
  // A single step must place and plan all 640 agents; none may be put off to a later one.
  steps(1);
  EXPECT_EQ(nav->agentCount(), 640u);
  int placed = 0, planned = 0;
  for (NavAgent* a : agents) {
    placed += a->isOnNavMesh;
    planned += a->hasPath;
  }
  EXPECT_EQ(placed, 640);
  EXPECT_EQ(planned, 640);
  steps(100);
  int moved = 0;
  // Each agent's starting z is worked out again from its index, and progress of more than 3 m in 2
  // s counts as moved.
  for (size_t i = 0; i < agents.size(); ++i)
    moved += agents[i]->transform().position().z > -35.0f + static_cast<float>(i / 32) * 1.5f + 3;
  // Up to 40 agents may lag, held up by the rows in front of them.
  EXPECT_GT(moved, 600);
  EXPECT_EQ(allErrors(), "");
}

TEST_F(NavAgentTest, AgentsOfDestroyedObjectsLeaveCleanly) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  ground("Near", {-26, 0, 0}, {10, 0, 10});
  link("Gap", {-21.2f, 0, 0}, {-18.8f, 0, 0});
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 40; ++i) {
    agents.push_back(
        &agent("Z" + std::to_string(i), {-15.0f + (i % 10) * 3, 0, -10.0f + i / 10 * 2}));
    agents.back()->setDestination({10, 0, 10});
  }
  NavAgent& jumper = agent("Jumper", {-27, 0, 0});
  jumper.autoTraverseOffMeshLink = false;
  jumper.setDestination({0, 0, 0});
  ASSERT_TRUE(stepUntil([&] { return jumper.isOnOffMeshLink; }, 10)) << allErrors();
  // Half the crowd and the agent waiting on the link go; the rest walk on.
  for (int i = 0; i < 40; i += 2) world.destroy(agents[static_cast<size_t>(i)]->object());
  world.destroy(jumper.object());
  steps(1);
  // The even half and the jumper are gone, so the 20 odd-numbered agents remain.
  EXPECT_EQ(nav->agentCount(), 20u);
  // New agents take the freed places.
  std::vector<NavAgent*> fresh;
  // Only ten different places are used, so three agents start on each; the crowd has to pull them
  // apart on the way.
  for (int i = 0; i < 30; ++i) {
    fresh.push_back(&agent("N" + std::to_string(i), {10.0f - (i % 10) * 2, 0, -12}));
    fresh.back()->setDestination({-10, 0, 10});
  }
  EXPECT_EQ(nav->agentCount(), 50u);
  steps(600);
  // The vector still holds pointers to the destroyed agents at the even indices, so only the odd
  // ones may be followed.
  for (int i = 1; i < 40; i += 2)
    EXPECT_LT(flatDistance(agents[static_cast<size_t>(i)]->transform().position(), {10, 0, 10}),
              4.0f);
  for (NavAgent* a : fresh) EXPECT_LT(flatDistance(a->transform().position(), {-10, 0, 10}), 4.0f);
  EXPECT_EQ(allErrors(), "");
}

TEST_F(NavAgentTest, CopiesOfATemplateAgentJoinTheirOwnWay) {
  ground("Ground", {0, 0, 0}, {40, 0, 40});
  SceneObject& tmpl = world.createTemplate("units/walker");
  auto& ta = tmpl.addComponent<NavAgent>();
  ta.speed = 5;
  EXPECT_EQ(nav->agentCount(), 0u);  // templates do not walk
  SceneObject& a = world.instantiate(tmpl, {-5, 0, 0}, glm::quat(1, 0, 0, 0));
  SceneObject& b = world.instantiate(tmpl, {5, 0, 0}, glm::quat(1, 0, 0, 0));
  // The copies are counted straight after instantiation, before any step has run.
  EXPECT_EQ(nav->agentCount(), 2u);
  a.getComponent<NavAgent>()->setDestination({-5, 0, 10});
  b.getComponent<NavAgent>()->setDestination({5, 0, -10});
  EXPECT_TRUE(stepUntil(
      [&] {
        return arrived(*a.getComponent<NavAgent>(), 0.05f) &&
               arrived(*b.getComponent<NavAgent>(), 0.05f);
      },
      10));
  // The value was set only on the template, so it must have come over with the copy.
  EXPECT_EQ(b.getComponent<NavAgent>()->speed, 5.0f);
}

TEST_F(NavAgentTest, MeshIsRebuiltWhenItsSourcesChange) {
  NavSurface& g = ground("Ground", {0, 0, 0}, {20, 0, 20});
  NavAgent& a = agent("Walker", {-5, 0, 0});
  a.setDestination({5, 0, 0});
  steps(5);
  // Five steps with unchanged sources share one build.
  EXPECT_EQ(nav->stats().meshBuilds, 1u);
  // A wall appears: the mesh is built again and the agent plans round it.
  block("Wall", {0, 0, -2}, {1, 3, 16});
  // The wall covers z from -10 to 6 on ground ending at z = 10, so the only way past is at the +z
  // side.
  steps(1);
  EXPECT_EQ(nav->stats().meshBuilds, 2u);
  EXPECT_TRUE(stepUntil([&] { return arrived(a, 0.05f); }, 15));
  world.destroy(g.object());
  steps(2);
  // With the ground gone the remaining wall offers nothing to walk on, so there is no mesh at all,
  // and the agent must know it has lost its place.
  EXPECT_EQ(nav->mesh(), nullptr);
  EXPECT_FALSE(a.isOnNavMesh);
}

}  // namespace
}  // namespace horde::test
