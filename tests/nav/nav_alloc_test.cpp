// Once a crowd is under way, a navigation step allocates no memory: destinations re-set every
// step, neighbours, path following and link crossings all reuse what earlier steps made.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/nav/nav_test_support.h"
#include "tests/support/allocation_count.h"

namespace horde::test {
namespace {

// A scene whose navigation runs in the step as usual, counting only its own allocations.
struct CountedNav {
  NavScene t{false};
  NavSystem nav{t.world};
  uint64_t navAllocations = 0;
  CountedNav() {
    t.world.provide<NavSystem>(&nav);
    t.nav = &nav;
    t.world.addSystem(SystemPhase::Step, [this] {
      const uint64_t before = allocationCount();
      nav.step();
      navAllocations += allocationCount() - before;
    });
    t.ground("Ground", {0, 0, 0}, {60, 0, 60});
  }
};

TEST(NavAllocation, WarmStepAllocatesNothing) {
  CountedNav counted;
  NavScene& t = counted.t;
  uint64_t& navAllocations = counted.navAllocations;
  t.ground("Island", {40, 0, 0}, {16, 0, 16});
  t.block("Block", {0, 0, 0}, {8, 4, 8});
  t.link("Bridge", {29.2f, 0, 0}, {32.8f, 0, 0});
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 300; ++i) {
    agents.push_back(&t.agent("Z", {-25.0f + (i % 20) * 2.5f, 0, -25.0f + (i / 20) * 3.0f}));
    agents.back()->autoTraverseOffMeshLink = i % 2 == 0;
  }
  auto aim = [&](int step) {
    for (size_t i = 0; i < agents.size(); ++i) {
      const float a = 0.01f * static_cast<float>(step) + static_cast<float>(i);
      // Half of them head over the link to the island and back.
      const glm::vec3 goal = i % 3 == 0 ? glm::vec3(step % 800 < 400 ? 40 : -20, 0, 0)
                                        : glm::vec3(10 * std::cos(a), 0, 10 * std::sin(a));
      agents[i]->setDestination(goal);
      if (agents[i]->isOnOffMeshLink && !agents[i]->autoTraverseOffMeshLink)
        agents[i]->completeOffMeshLink();
    }
  };
  for (int s = 0; s < 600; ++s) {
    aim(s);
    t.steps(1);
  }
  EXPECT_GT(navAllocations, 0);  // the mesh, the agents' corridors, the first buffers
  navAllocations = 0;
  for (int s = 600; s < 900; ++s) {
    aim(s);
    t.steps(1);
  }
  EXPECT_EQ(navAllocations, 0);
  EXPECT_GT(t.nav->stats().linkCrossings, 0u);
}

// Room made ahead (the match makes it for the units it may reach): a crowd growing to that
// size steps with no allocation and no warm-up at any of its sizes.
TEST(NavAllocation, RoomReservedAheadServesAGrowingCrowd) {
  CountedNav counted;
  NavScene& t = counted.t;
  NavSystem& nav = counted.nav;
  uint64_t& navAllocations = counted.navAllocations;
  std::vector<NavAgent*> agents;
  auto add = [&] {
    const int i = static_cast<int>(agents.size());
    agents.push_back(&t.agent("Z", {-25.0f + (i % 20) * 2.5f, 0, -25.0f + (i / 20) * 3.0f}));
  };
  auto step = [&](int s) {
    for (size_t i = 0; i < agents.size(); ++i) {
      const float a = 0.01f * static_cast<float>(s) + static_cast<float>(i);
      agents[i]->setDestination(glm::vec3(10 * std::cos(a), 0, 10 * std::sin(a)));
    }
    t.steps(1);
  };
  add();
  add();
  for (int s = 0; s < 5; ++s) step(s);  // the mesh is built
  nav.reserveAgents(300);
  navAllocations = 0;
  for (int s = 5; agents.size() < 300; ++s) {
    add();
    add();
    step(s);
  }
  EXPECT_EQ(nav.agentCount(), 300u);
  EXPECT_GT(nav.stats().fullPlans, 0u);
  EXPECT_EQ(navAllocations, 0);
}

}  // namespace
}  // namespace horde::test
