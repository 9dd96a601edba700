// The link mover: a walker reaching an off-mesh link is carried across at once, at walking
// speed, or in a leap, then walks on; frames of 1/60 s as in the game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/units/agent_link_mover.h"
#include "tests/nav/nav_test_support.h"

namespace horde::test {
namespace {

// Sets its agent's speed to 0 in the frame the agent reaches a link, before the mover looks.
struct Freezer : Component {
  static void describe(ClassBuilder<Freezer>&) {}
  void onUpdate() override {
    // The result is used unchecked, so a Freezer may only be added to an object that has a
    // NavAgent.
    auto* a = object().getComponent<NavAgent>();
    if (a->isOnOffMeshLink) a->speed = 0;
  }
};

// Builds two walkable slabs with one link between them, so a walker that starts at x = -8 can
// reach x = 8 only over the link. The helpers add the walker and run the frames.
class LinkMoverTest : public NavWorldTest {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  LinkMoverTest() {
    world.classes().add<AgentLinkMover>("AgentLinkMover");
    world.classes().add<Freezer>("Freezer");
    // Two slabs at the same height with a 2 m gap, joined by a link.
    ground("Near", {-6, 0, 0}, {10, 0, 10});
    // The slabs are 10 m wide around x = -6 and x = 6, so they end at -1 and 1. The link's ends at
    // -1.2 and 1.2 lie 0.2 m inside those edges, on the ground.
    ground("Far", {6, 0, 0}, {10, 0, 10});
    link("Gap", {-1.2f, 0, 0}, {1.2f, 0, 0});
  }

  // The object stands `baseOffset` above the ground its agent walks on, so the start height and
  // the agent's offset are set to the same value.
  NavAgent& walker(OffMeshLinkMoveMethod method, float baseOffset = 1.0f) {
    NavAgent& a = agent("Walker", {-8, baseOffset, 0});
    a.baseOffset = baseOffset;
    a.object().addComponent<AgentLinkMover>().method = method;
    return a;
  }
  void frame() { world.frame(kFrame); }
  // Frames until the agent stands on the link (true), at most `maxSeconds`.
  bool frameUntilOnLink(const NavAgent& a, double maxSeconds = 10) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      frame();
      // The flag is read after the whole frame, so a crossing that starts and ends within one
      // frame is missed here. Tests of such crossings count linkCrossings instead.
      if (a.isOnOffMeshLink) return true;
    }
    return false;
  }
};

TEST_F(LinkMoverTest, TakesTheCrossingOverFromTheAgent) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Parabola);
  EXPECT_TRUE(a.autoTraverseOffMeshLink);
  // The mover takes over in its first frame and not when it is added, so the flag is still on just
  // before this.
  frame();
  EXPECT_FALSE(a.autoTraverseOffMeshLink);
}

TEST_F(LinkMoverTest, ParabolaPeaksTwoUnitsUpHalfwayAndLandsAfterHalfASecond) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Parabola);
  a.setDestination({8, 0, 0});
  // The frame in which the agent reaches the link already draws the leap's first point.
  ASSERT_TRUE(frameUntilOnLink(a)) << allErrors();
  const OffMeshLinkData link = a.currentOffMeshLinkData();
  // The link's points lie on the ground while the walker's position is 1 above it, the default
  // `baseOffset` of walker().
  const glm::vec3 start = link.startPos + glm::vec3(0, 1, 0);
  const glm::vec3 end = link.endPos + glm::vec3(0, 1, 0);
  EXPECT_EQ(a.transform().position(), start);
  const double reached = world.time();
  float peak = -1;
  glm::vec3 atPeak(0.0f);
  // The limit of 2 s ends the loop when a leap never completes; the time check below then fails
  // instead of the test hanging.
  while (a.isOnOffMeshLink && world.time() < reached + 2) {
    frame();
    const glm::vec3 p = a.transform().position();
    // Always on the straight line's vertical plane, raised by the arc.
    const float along = glm::dot(p - start, end - start) / glm::dot(end - start, end - start);
    // `along` is the share of the way covered, found by projecting onto the line from start to
    // end. Both ends are equally high, so the arc's rise does not change it: a point halfway and 2
    // up still gives 0.5.
    const glm::vec3 line = start + (end - start) * along;
    EXPECT_NEAR(p.x, line.x, 1e-4f);
    EXPECT_NEAR(p.z, line.z, 1e-4f);
    if (p.y - line.y > peak) {
      peak = p.y - line.y;
      atPeak = p;
    }
  }
  EXPECT_NEAR(world.time() - reached, 0.5, 1e-6);  // 30 frames
  // The leap takes 30 equal steps, so the 15th falls exactly on the middle and the full height is
  // really reached in a frame.
  EXPECT_NEAR(peak, 2.0f, 1e-3f);
  // Equal distances to both ends put the peak halfway.
  EXPECT_NEAR(flatDistance(atPeak, start), flatDistance(atPeak, end), 1e-3f);
  // Landed: the completion put it at the end, from where it walks on.
  EXPECT_EQ(a.transform().position(), end);
  for (int i = 0; i < 600 && !NavScene::arrived(a, 0.05f); ++i) frame();
  EXPECT_TRUE(NavScene::arrived(a, 0.05f));
  EXPECT_NEAR(a.transform().position().y, 1.0f, 0.01f);
}

TEST_F(LinkMoverTest, TeleportPlacesTheWalkerAtTheEndInTheFrameItReachesTheLink) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Teleport);
  a.setDestination({8, 0, 0});
  bool crossed = false;
  for (int i = 0; i < 600 && !crossed; ++i) {
    frame();
    // The walker reaches and leaves the link in the same frame, so the flag never shows between
    // frames and the crossing count has to tell.
    if (nav->stats().linkCrossings == 1) {
      crossed = true;
      EXPECT_FALSE(a.isOnOffMeshLink);
      // The far slab begins at x = 1, so anything beyond that is on the other side of the gap.
      EXPECT_GT(a.transform().position().x, 1.0f);
      EXPECT_NEAR(a.transform().position().y, 1.0f, 0.01f);
    }
  }
  EXPECT_TRUE(crossed);
}

TEST_F(LinkMoverTest, NormalSpeedTakesDistanceOverSpeed) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::NormalSpeed);
  a.speed = 2.0f;
  a.setDestination({8, 0, 0});
  ASSERT_TRUE(frameUntilOnLink(a)) << allErrors();
  // The distance is measured from where the walker stands after the arriving frame, which is also
  // when the time starts.
  const glm::vec3 from = a.transform().position();
  const glm::vec3 end = a.currentOffMeshLinkData().endPos + glm::vec3(0, 1, 0);
  const double reached = world.time();
  // Straight at the end, at the agent's speed.
  frame();
  const glm::vec3 step = a.transform().position() - from;
  // At speed 2 one frame covers 2 / 60, about 0.033 m.
  EXPECT_NEAR(glm::length(step), 2.0f * kFrame, 1e-4f);
  EXPECT_NEAR(glm::dot(glm::normalize(step), glm::normalize(end - from)), 1.0f, 1e-4f);
  while (a.isOnOffMeshLink && world.time() < reached + 5) frame();
  // The comparison is exact: the last step must stop at the end and not run past it.
  EXPECT_EQ(a.transform().position(), end);
  const double expected = glm::length(end - from) / 2.0f;
  EXPECT_GE(world.time() - reached, expected - 1e-6);
  // About 2.4 m at speed 2 takes about 1.2 s. The end can only be noticed in a whole frame, so up
  // to one more frame is allowed.
  EXPECT_LE(world.time() - reached, expected + kFrame + 1e-6);
}

TEST_F(LinkMoverTest, NormalSpeedWithAStandingAgentCompletesAtOnce) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::NormalSpeed);
  // A speed of 0 would make distance over speed endless, so the mover must finish the crossing
  // without waiting.
  a.object().addComponent<Freezer>();
  a.setDestination({8, 0, 0});
  bool crossed = false;
  for (int i = 0; i < 600 && !crossed; ++i) {
    frame();
    crossed = nav->stats().linkCrossings == 1;
  }
  ASSERT_TRUE(crossed);
  // Shows that the Freezer did act; with the speed unchanged this would only have been an ordinary
  // crossing.
  EXPECT_EQ(a.speed, 0.0f);
  EXPECT_FALSE(a.isOnOffMeshLink);  // done in the same frame, not hanging on the link
  EXPECT_GT(a.transform().position().x, 1.0f);
}

TEST_F(LinkMoverTest, EveryMethodEndsWithTheWalkerWalkingOn) {
  // The last value, 7, names no method. Such a number can come in through the field, and the
  // walker must still get across.
  const OffMeshLinkMoveMethod methods[] = {
      OffMeshLinkMoveMethod::Teleport, OffMeshLinkMoveMethod::NormalSpeed,
      OffMeshLinkMoveMethod::Parabola, static_cast<OffMeshLinkMoveMethod>(7)};
  for (const OffMeshLinkMoveMethod m : methods) {
    SCOPED_TRACE(static_cast<int>(m));
    // A scene of its own for each method lets linkCrossings start from zero, so the counts 1 and 2
    // below hold for every one.
    NavScene t;
    t.world.classes().add<AgentLinkMover>("AgentLinkMover");
    t.ground("Near", {-6, 0, 0}, {10, 0, 10});
    t.ground("Far", {6, 0, 0}, {10, 0, 10});
    t.link("Gap", {-1.2f, 0, 0}, {1.2f, 0, 0});
    NavAgent& a = t.agent("Walker", {-8, 0, 0});
    a.object().addComponent<AgentLinkMover>().method = m;
    // The goal lies 3 m to the side of the link's line, so being carried over is not enough: the
    // agent has to walk on by itself.
    a.setDestination({8, 0, 3});
    for (int i = 0; i < 900 && !NavScene::arrived(a, 0.05f); ++i) t.world.frame(kFrame);
    EXPECT_TRUE(NavScene::arrived(a, 0.05f));
    EXPECT_EQ(t.nav->stats().linkCrossings, 1u);
    // And back again the same way.
    a.setDestination({-8, 0, -3});
    for (int i = 0; i < 900 && !NavScene::arrived(a, 0.05f); ++i) t.world.frame(kFrame);
    EXPECT_TRUE(NavScene::arrived(a, 0.05f));
    EXPECT_EQ(t.nav->stats().linkCrossings, 2u);
  }
}

TEST_F(LinkMoverTest, PauseHoldsTheLeapWhereItIs) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Parabola);
  a.setDestination({8, 0, 0});
  ASSERT_TRUE(frameUntilOnLink(a));
  // 10 of the leap's 30 frames, so the pause falls well inside it.
  for (int i = 0; i < 10; ++i) frame();
  world.setTimeScale(0);
  frame();  // draws the point worked out in the last running frame
  const glm::vec3 held = a.transform().position();
  // 2 s of real time, four times the length of the whole leap, so a leap that ran on real time
  // would have landed.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_EQ(a.transform().position(), held);
  EXPECT_TRUE(a.isOnOffMeshLink);
  world.setTimeScale(1);
  // About 20 frames of the leap are left, so 40 are enough if it goes on from where it was held.
  for (int i = 0; i < 40 && a.isOnOffMeshLink; ++i) frame();
  EXPECT_FALSE(a.isOnOffMeshLink);
}

TEST_F(LinkMoverTest, WalkerRemovedMidLeapEndsItsSequence) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Parabola);
  a.setDestination({8, 0, 0});
  ASSERT_TRUE(frameUntilOnLink(a));
  frame();
  world.destroy(a.object());
  frame();
  // The sequence must end with its object. `a` refers to a removed component from here on, so the
  // checks go through the world and `nav`.
  EXPECT_EQ(world.runningTasks(), 0u);
  EXPECT_EQ(nav->agentCount(), 0u);
  // One more second, longer than the leap would have taken, in which nothing may still reach for
  // the removed walker.
  for (int i = 0; i < 60; ++i) frame();
}

TEST_F(LinkMoverTest, RunsASequenceOnlyWhileCrossing) {
  NavAgent& a = walker(OffMeshLinkMoveMethod::Parabola);
  a.setDestination({8, 0, 0});
  frame();
  EXPECT_EQ(world.runningTasks(), 0u);  // walking to the link costs it nothing
  ASSERT_TRUE(frameUntilOnLink(a));
  EXPECT_EQ(world.runningTasks(), 1u);
  for (int i = 0; i < 600 && !NavScene::arrived(a, 0.05f); ++i) frame();
  EXPECT_TRUE(NavScene::arrived(a, 0.05f));
  EXPECT_EQ(world.runningTasks(), 0u);
  // The next link starts it again.
  a.setDestination({-8, 0, 0});
  // The way back uses the same link from its other end, so the sequence must start anew after
  // having ended.
  ASSERT_TRUE(frameUntilOnLink(a));
  for (int i = 0; i < 600 && !NavScene::arrived(a, 0.05f); ++i) frame();
  EXPECT_TRUE(NavScene::arrived(a, 0.05f));
  EXPECT_EQ(nav->stats().linkCrossings, 2u);
}

TEST_F(LinkMoverTest, MoverAddedToAWalkerWaitingOnALinkCarriesItAtOnce) {
  NavAgent& a = agent("Walker", {-8, 0, 0});
  // With the flag off and no mover, the agent stays on the link, which is the state the mover has
  // to find when it is added.
  a.autoTraverseOffMeshLink = false;
  a.setDestination({8, 0, 0});
  ASSERT_TRUE(frameUntilOnLink(a));
  // Read while the agent is still on the link, since the crossing is over after the next frame.
  const glm::vec3 end = a.currentOffMeshLinkData().endPos;
  a.object().addComponent<AgentLinkMover>().method = OffMeshLinkMoveMethod::Teleport;
  frame();
  EXPECT_FALSE(a.isOnOffMeshLink);
  EXPECT_LT(flatDistance(a.transform().position(), end), 0.2f);
}

TEST_F(LinkMoverTest, WithoutAnAgentItSaysSoAndStops) {
  SceneObject& o = world.createObject("Lonely");
  o.addComponent<AgentLinkMover>();
  frame();
  // Exactly one error line is expected, and it names the object so that the faulty one can be
  // found in a scene.
  EXPECT_THAT(errorsSince(0), ::testing::ElementsAre(::testing::HasSubstr(
                                  "AgentLinkMover on 'Lonely': no NavAgent on the object")));
  EXPECT_EQ(world.runningTasks(), 0u);
}

TEST(AgentLinkMoverField, MethodIsItsNumber) {
  World world{{.echoLog = false}};
  const ClassInfo& info = world.classes().add<AgentLinkMover>("AgentLinkMover");
  SceneObject& o = world.createObject("W");
  // The component is added through its ClassInfo and comes back as the base type. The cast is
  // valid because `info` was registered for AgentLinkMover.
  auto& mover = static_cast<AgentLinkMover&>(world.addComponent(o, info));
  EXPECT_EQ(mover.method, OffMeshLinkMoveMethod::Parabola);
  const FieldInfo* f = info.field("method");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get(mover).as<int64_t>(), 2);
  // set() returns an error text, and an empty one means that the value was taken.
  EXPECT_EQ(f->set(mover, Value(1)), "");
  EXPECT_EQ(mover.method, OffMeshLinkMoveMethod::NormalSpeed);
  EXPECT_EQ(f->set(mover, Value(9)), "");  // crosses like Teleport
  EXPECT_EQ(static_cast<int>(mover.method), 9);
  // A text or a fraction is refused with an error, while a whole number is taken even when it
  // names no method, as 9 was above.
  EXPECT_NE(f->set(mover, Value("Parabola")), "");
  EXPECT_NE(f->set(mover, Value(1.5)), "");
}

}  // namespace
}  // namespace horde::test
