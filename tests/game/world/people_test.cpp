// Civilians: fright at afraidDist, the flee point behind them, cowering near it, wandering.
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "tests/game/world/world_test_support.h"

namespace horde::test {
namespace {

using Civilians = WorldTest;

TEST_F(Civilians, FrightensOnlyStrictlyInsideAfraidDist) {
  struct Case {
    float zombieX;
    bool flees;
  };
  for (const Case& c : {Case{5.0f, false}, Case{4.99f, true}, Case{8.0f, false}}) {
    SCOPED_TRACE(c.zombieX);
    people& p = civilian({0, 0, 0});
    SceneObject& z = tagged("z", "zombie", {c.zombieX, 0, 0});
    frames(2);
    EXPECT_EQ(static_cast<bool>(p.target), c.flees);
    world.destroy(p.object());
    world.destroy(z);
    frames(1);
  }
}

TEST_F(Civilians, FleePointLiesStraightBehindWithinRunDistRange) {
  // The civilian faces the zombie and runs the other way, runDist ± 3 (6 ± 3) away.
  const glm::vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 1}, {0.3f, 0, -1}};
  for (const glm::vec3& dir : dirs) {
    for (int trial = 0; trial < 10; ++trial) {
      const glm::vec3 at{10, 0, -4};
      people& p = civilian(at);
      SceneObject& z = tagged("z", "zombie", at + glm::normalize(dir) * 2.0f);
      frames(2);
      SceneObject* point = p.target.get();
      ASSERT_NE(point, nullptr);
      const glm::vec3 away = point->transform().position() - at;
      const float d = glm::length(away);
      EXPECT_GE(d, 3.0f - 1e-4f);
      EXPECT_LE(d, 9.0f + 1e-4f);
      EXPECT_NEAR(glm::dot(away / d, glm::normalize(dir)), -1.0f, 1e-4f);
      // It faces the zombie, and its agent heads for the flee point.
      EXPECT_NEAR(glm::dot(p.transform().forward(), glm::normalize(dir)), 1.0f, 1e-4f);
      EXPECT_EQ(agentOf(p).destination, point->transform().position());
      EXPECT_FALSE(p.zombie);  // cleared once the flight starts
      world.destroy(p.object());
      world.destroy(z);
      world.destroy(*point);
      frames(1);
    }
  }
}

TEST_F(Civilians, ZombieOnTheCivilianKeepsItsRotation) {
  people& p = civilian({1, 0, 1});
  p.transform().setEulerAngles({0, 90, 0});
  const glm::quat before = p.transform().rotation();
  tagged("z", "zombie", {1, 0, 1});
  frames(2);
  ASSERT_TRUE(p.target);
  EXPECT_NEAR(glm::dot(p.transform().rotation(), before), 1.0f, 1e-5f);
}

TEST_F(Civilians, CowersWithinOneUnitOfTheFleePointOnly) {
  struct Case {
    float gap;
    bool redraws;
  };
  for (const Case& c : {Case{0.99f, true}, Case{1.0f, false}, Case{3.0f, false}}) {
    SCOPED_TRACE(c.gap);
    people& p = civilian({0, 0, 0});
    SceneObject& z = tagged("z", "zombie", {0, 0, 2});
    frames(2);
    ASSERT_TRUE(p.target);
    world.destroy(z);
    // The agent is not moving it, so put the flee point at the gap under test.
    p.target->transform().setPosition({c.gap, 0, 0});
    Animator& a = *p.ani;
    std::set<int> seen;
    run(0.1);  // past the first re-draw, due 0.5 s after the fright
    for (int i = 0; i < 20; ++i) {
      run(0.5);
      seen.insert(a.getInteger("afraid"));
    }
    if (c.redraws) {
      EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    } else {
      EXPECT_EQ(seen, (std::set<int>{0}));
    }
    world.destroy(p.object());
    world.destroy(*p.target.get());
    frames(1);
  }
}

TEST_F(Civilians, FleeingIgnoresZombies) {
  people& p = civilian({0, 0, 0});
  tagged("z", "zombie", {0, 0, 2});
  frames(2);
  SceneObject* point = p.target.get();
  ASSERT_NE(point, nullptr);
  const glm::vec3 dest = agentOf(p).destination;
  const size_t objects = world.objectCount();
  tagged("closer", "zombie", {0.1f, 0, 0});
  run(2);
  EXPECT_EQ(p.target.get(), point);
  EXPECT_FALSE(p.zombie);
  EXPECT_EQ(agentOf(p).destination, dest);
  EXPECT_EQ(world.objectCount(), objects + 1);  // only the new zombie: no second flee point
}

TEST_F(Civilians, NoZombieNoDestination) {
  tagged("w", "enemyWalkPoint", {20, 0, 0});
  people& p = civilian({0, 0, 0});
  const glm::vec3 unset{999, 999, 999};
  agentOf(p).destination = unset;
  run(5);
  EXPECT_EQ(agentOf(p).destination, unset);
  EXPECT_TRUE(p.targetWalk);  // a walk point is picked, but no destination is given
}

TEST_F(Civilians, WandersToItsWalkPointWhileZombiesAreFar) {
  SceneObject& walk = tagged("w", "enemyWalkPoint", {20, 0, 3});
  people& p = civilian({0, 0, 0});
  SceneObject& z = tagged("z", "zombie", {0, 0, -30});
  frames(2);
  EXPECT_EQ(p.zombie.get(), &z);
  EXPECT_EQ(p.targetWalk.get(), &walk);
  EXPECT_EQ(agentOf(p).destination, walk.transform().position());
  // Given again every wandering step.
  walk.transform().setPosition({21, 0, 3});
  frames(2);
  EXPECT_EQ(agentOf(p).destination, glm::vec3(21, 0, 3));
  // A walk point that is gone gives no destination.
  world.destroy(walk);
  frames(1);
  const glm::vec3 unset{999, 999, 999};
  agentOf(p).destination = unset;
  frames(2);
  EXPECT_EQ(agentOf(p).destination, unset);
}

TEST_F(Civilians, ReturnsToWanderingWhenTheFleePointIsGone) {
  tagged("w", "enemyWalkPoint", {20, 0, 0});
  people& p = civilian({0, 0, 0});
  SceneObject& z = tagged("z", "zombie", {0, 0, 2});
  frames(2);
  ASSERT_TRUE(p.target);
  z.transform().setPosition({0, 0, -40});
  world.destroy(*p.target.get());
  frames(2);
  EXPECT_FALSE(p.target);
  EXPECT_EQ(agentOf(p).destination, glm::vec3(20, 0, 0));
}

TEST_F(Civilians, SearchRemembersTheLastZombieFound) {
  people& p = civilian({0, 0, 0});
  SceneObject& far = tagged("far", "zombie", {0, 0, 50});
  SceneObject& near = tagged("near", "zombie", {0, 0, 40});
  EXPECT_EQ(p.FindClosestEnemy(), &near);
  near.setTag("Untagged");
  far.setTag("Untagged");
  EXPECT_EQ(p.FindClosestEnemy(), &near);  // no zombie now: the remembered one
  world.destroy(near);
  frames(1);
  EXPECT_EQ(p.FindClosestEnemy(), nullptr);
}

TEST_F(Civilians, NoWalkPointsIsAnErrorNotACrash) {
  const size_t mark = world.log().size();
  people& p = civilian({0, 0, 0});
  tagged("z", "zombie", {0, 0, -30});
  run(5);
  EXPECT_FALSE(p.targetWalk);
  size_t errors = 0;
  for (const std::string& e : errorsSince(mark))
    if (e.find("enemyWalkPoint") != std::string::npos) ++errors;
  // At start and then once per pick interval (2 ± 1 s), not every step.
  EXPECT_GE(errors, 2u);
  EXPECT_LE(errors, 5u);
}

}  // namespace
}  // namespace horde::test
