// The civilian spawner: jittered intervals, uniform picks, no count and no stop.
#include <gtest/gtest.h>

#include <set>

#include "game/world/create.h"
#include "tests/game/world/world_test_support.h"

namespace horde::test {
namespace {

class Spawner : public WorldTest {
 protected:
  // A spawner over two spawn points and two probe templates (named "a" and "b").
  create& spawner(float createCD) {
    tagged("p0", "createPeoplePoint", {1, 0, 1});
    tagged("p1", "createPeoplePoint", {-5, 0, 2});
    for (const char* n : {"a", "b"}) {
      SceneObject& t = world.createTemplate(std::string("test/") + n);
      t.setTag("people");
      t.addComponent<SpawnProbe>();
    }
    auto& c = world.createObject("spawner").addComponent<create>();
    c.createCD = createCD;
    c.people = {world.findTemplate("test/a")->ref(), world.findTemplate("test/b")->ref()};
    return c;
  }
};

TEST_F(Spawner, IntervalsStayWithinAThirdOfCreateCDAndNeverStop) {
  spawner(1.0f);
  run(120);
  const auto& t = SpawnProbe::times();
  ASSERT_GE(t.size(), 2u);
  // The first civilian comes in the first physics step.
  EXPECT_NEAR(t.front(), 0.02, 1e-9);
  double shortest = 1e9, longest = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    shortest = std::min(shortest, t[i] - t[i - 1]);
    longest = std::max(longest, t[i] - t[i - 1]);
  }
  // A due time fires in the first step strictly after it: up to one step (0.02 s) late.
  EXPECT_GT(shortest, 2.0 / 3 - 1e-9);
  EXPECT_LE(longest, 4.0 / 3 + 0.02 + 1e-9);
  // The jitter really spreads: both ends of the range are approached.
  EXPECT_LT(shortest, 0.75);
  EXPECT_GT(longest, 1.25);
  // About one per createCD, however many already stand on the map.
  EXPECT_GE(t.size(), 100u);
  EXPECT_LE(t.size(), 140u);
  EXPECT_GT(t.back(), 118.0);
}

TEST_F(Spawner, PicksSpawnPointsAndTemplatesUniformlyWithNoRotation) {
  create& c = spawner(0.5f);
  run(30);
  std::set<std::string> templates;
  std::set<float> xs;
  for (SceneObject* o : world.findWithTag("people")) {
    templates.insert(o->name());
    xs.insert(o->transform().position().x);
    EXPECT_EQ(o->transform().rotation(), glm::quat(1, 0, 0, 0));
  }
  EXPECT_EQ(templates, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(xs, (std::set<float>{1.0f, -5.0f}));
  EXPECT_TRUE(c.createPoint);
}

TEST_F(Spawner, EmptyListsWriteAnErrorOncePerInterval) {
  struct Case {
    bool points;
    bool templates;
    const char* needle;
  };
  for (const Case& k : {Case{false, true, "createPeoplePoint"}, Case{true, false, "people"}}) {
    SCOPED_TRACE(k.needle);
    World w{{.echoLog = false}};
    registerWorldClasses(w.classes());
    if (k.points) w.createObject("p").setTag("createPeoplePoint");
    auto& c = w.createObject("spawner").addComponent<create>();
    c.createCD = 1;
    SceneObject& t = w.createTemplate("t");
    t.setTag("people");
    if (k.templates) c.people = {t.ref()};
    for (int i = 0; i < 300; ++i) w.frame(1.0 / 60);  // 5 s
    size_t errors = 0;
    for (const LogLine& l : w.log().lines())
      if (l.level == LogLevel::Error && l.text.find(k.needle) != std::string::npos) ++errors;
    EXPECT_GE(errors, 4u);
    EXPECT_LE(errors, 8u);
    EXPECT_TRUE(w.findWithTag("people").empty());
  }
}

TEST_F(Spawner, NonPositiveCreateCDIsReported) {
  create& c = spawner(0);
  const size_t mark = world.log().size();
  frames(1);
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("createCD"), std::string::npos);
  run(0.2);
  // One per physics step, as configured.
  EXPECT_GE(SpawnProbe::times().size(), 9u);
  EXPECT_LE(SpawnProbe::times().size(), 11u);
  EXPECT_TRUE(c.createPoint);
}

}  // namespace
}  // namespace horde::test
