// Scenery walkers: the route through their path (loop or back and forth), turning on the spot
// before each leg, speeds and arrival distances by type, the pedestrians' animation states,
// walkers that never move, and Die.
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "game/world/human_controller.h"
#include "game/world/vehicle_controller.h"
#include "tests/game/city/city_test_support.h"

namespace horde::test {
namespace {

constexpr glm::quat kFacingZ{1, 0, 0, 0};

class Walkers : public CityTest {
 protected:
  VehicleController& vehicle(glm::vec3 start, std::vector<glm::vec3> path, float speed,
                             glm::quat rotation = kFacingZ) {
    SceneObject& t = world.createTemplate("test/vehicle" + std::to_string(serial_++));
    auto& v = t.addComponent<VehicleController>();
    v.speedMove = speed;
    v.pointPath = std::move(path);
    return *world.instantiate(t, start, rotation).getComponent<VehicleController>();
  }
  HumanController& human(glm::vec3 start, std::vector<glm::vec3> path, TypeHuman type,
                         bool male = true, std::string fixedAni = "") {
    SceneObject& t = world.createTemplate("test/human" + std::to_string(serial_++));
    t.addComponent<Animator>().controller = "human";
    auto& h = t.addComponent<HumanController>();
    h.pointPath = std::move(path);
    h.typeHuman = type;
    h.isMale = male;
    h.fixedAni = std::move(fixedAni);
    return *world.instantiate(t, start, kFacingZ).getComponent<HumanController>();
  }
  static const Animator& animatorOf(const Component& c) {
    return *c.object().getComponent<Animator>();
  }

  // The points headed for, in order, starting with the first one, until `count` are known.
  // A re-target of the same point counts (the one-point path re-targets the start).
  std::vector<glm::vec3> route(const PathWalker& w, size_t count, double maxSeconds = 60) {
    std::vector<glm::vec3> out{w.pointTarget};
    int index = w.indexPath;
    bool back = w.moveBack;
    const double end = world.time() + maxSeconds;
    while (out.size() < count && world.time() < end) {
      frames(1);
      if (w.indexPath != index || w.moveBack != back || w.pointTarget != out.back()) {
        out.push_back(w.pointTarget);
        index = w.indexPath;
        back = w.moveBack;
      }
    }
    return out;
  }

  int serial_ = 0;
};

TEST_F(Walkers, RouteLoopsOrComesBackAsAuthored) {
  const glm::vec3 o{0, 0, 0}, a{0, 0, 10}, b{10, 0, 10};
  struct Case {
    const char* what;
    std::vector<glm::vec3> path;
    std::vector<glm::vec3> expected;
  };
  const Case cases[] = {
      {"back and forth", {a, b}, {a, b, a, o, a, b, a}},
      {"loop ending on the start", {a, b, o}, {a, b, o, a, b, o, a}},
      {"loop ending exactly 0.1 from the start", {a, b, {0.1f, 0, 0}}, {a, b, {0.1f, 0, 0}, a, b}},
      {"last point just over 0.1 away comes back",
       {a, b, {0.11f, 0, 0}},
       {a, b, {0.11f, 0, 0}, b, a, o, a}},
      // At the start the walker heads for the start once more, then out again.
      {"one point", {a}, {a, o, o, a, o, o, a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VehicleController& v = vehicle(o, c.path, 10);
    EXPECT_EQ(route(v, c.expected.size()), c.expected);
    world.destroy(v.object());
    frames(1);
  }
}

TEST_F(Walkers, ArriveWithinSpeedDependentDistanceAndMoveAtTheirSpeed) {
  struct Case {
    const char* what;
    TypeHuman type;      // for pedestrians
    float vehicleSpeed;  // 0: a pedestrian
    float speed, distanStop;
  };
  for (const Case& c : {Case{"walking", TypeHuman::walking, 0, 1, 0.6f},
                        Case{"running", TypeHuman::running, 0, 2, 0.7f},
                        Case{"vehicle", TypeHuman::standing, 10, 10, 1.5f}}) {
    SCOPED_TRACE(c.what);
    // The point lies straight ahead: the first frame ends the turn, the next ones move.
    const std::vector<glm::vec3> path{{0, 0, 100}};
    PathWalker* w = c.vehicleSpeed > 0
                        ? static_cast<PathWalker*>(&vehicle({0, 0, 0}, path, c.vehicleSpeed))
                        : &human({0, 0, 0}, path, c.type);
    EXPECT_FLOAT_EQ(w->speedMove, c.speed);
    EXPECT_FLOAT_EQ(w->distanStop, c.distanStop);
    frames(1);
    EXPECT_FALSE(w->isRotating);
    const glm::vec3 before = w->transform().position();
    frames(60);
    EXPECT_NEAR(glm::distance(w->transform().position(), before), c.speed, 1e-3);
    EXPECT_NEAR(w->transform().position().x, 0, 1e-4);

    // Arrival: the next point is picked as soon as the distance is distanStop or less. From
    // one and a half frame steps beyond it, one frame still heads out and the next arrives.
    const float frameStep = c.speed * static_cast<float>(kFrame);
    w->pointTarget = w->transform().position() + glm::vec3(0, 0, c.distanStop + 1.5f * frameStep);
    frames(1);
    EXPECT_FALSE(w->moveBack) << "still heading out";
    frames(1);
    EXPECT_TRUE(w->moveBack) << "arrived, heading back";
    world.destroy(w->object());
    frames(1);
  }
}

TEST_F(Walkers, TurnOnTheSpotAtTheirTurningSpeedBeforeEachLeg) {
  struct Case {
    const char* what;
    bool pedestrian;
    float degreesPerSecond;
  };
  for (const Case& c : {Case{"pedestrian", true, 200}, Case{"vehicle", false, 100}}) {
    SCOPED_TRACE(c.what);
    // Facing +z with the first point to the right (+x): a quarter turn first.
    const std::vector<glm::vec3> path{{10, 0, 0}};
    PathWalker* w = c.pedestrian
                        ? static_cast<PathWalker*>(&human({0, 0, 0}, path, TypeHuman::walking))
                        : &vehicle({0, 0, 0}, path, 1);
    int turning = 0;
    glm::quat last = w->transform().rotation();
    while (w->isRotating && turning < 1000) {
      frames(1);
      ++turning;
      EXPECT_EQ(w->transform().position(), glm::vec3(0, 0, 0)) << "no step while turning";
      EXPECT_LE(angleBetween(last, w->transform().rotation()), c.degreesPerSecond * kFrame + 0.01f);
      last = w->transform().rotation();
    }
    const int expected = static_cast<int>(std::ceil(90 / (c.degreesPerSecond * kFrame) - 1e-3));
    EXPECT_NEAR(turning, expected, 1);
    EXPECT_NEAR(w->transform().forward().x, 1, 1e-4);
    frames(30);
    EXPECT_GT(w->transform().position().x, 0.2f);
    EXPECT_NEAR(w->transform().position().z, 0, 1e-4);
    world.destroy(w->object());
    frames(1);
  }
}

TEST_F(Walkers, PedestriansPlayTheStateOfTheirTypeAndSex) {
  struct Case {
    TypeHuman type;
    bool male;
    const char* fixedAni;
    std::set<std::string> states;  // any of these
  };
  const Case cases[] = {
      // The default fixedAni wins whatever the type.
      {TypeHuman::running, true, "HumanIdle00", {"HumanIdle00"}},
      {TypeHuman::walking, false, "HumanIdle00", {"HumanIdle00"}},
      {TypeHuman::standing, true, "HumanDying2", {"HumanDying2"}},
      {TypeHuman::running, true, "", {"HumanRunningM01"}},
      {TypeHuman::running, false, "", {"HumanRunningF01"}},
      {TypeHuman::walking, true, "", {"HumanWalkingM01"}},
      {TypeHuman::walking, false, "", {"HumanWalkingF01"}},
      {TypeHuman::standing, true, "", {"HumanIdle01", "HumanIdle05"}},
      {TypeHuman::standing, false, "", {"HumanIdle01", "HumanIdle04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixedAni) + " type " + std::to_string(static_cast<int>(c.type)) +
                 (c.male ? " male" : " female"));
    const size_t mark = world.log().size();
    HumanController& h = human({0, 0, 0}, {{0, 0, 5}}, c.type, c.male, c.fixedAni);
    EXPECT_TRUE(c.states.contains(animatorOf(h).stateName())) << animatorOf(h).stateName();
    EXPECT_TRUE(errorsSince(mark).empty());
    world.destroy(h.object());
  }

  // A standing pedestrian's idle is an even choice between the shared and its own.
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i)
    seen.insert(animatorOf(human({0, 0, 0}, {}, TypeHuman::standing, true)).stateName());
  EXPECT_EQ(seen, (std::set<std::string>{"HumanIdle01", "HumanIdle05"}));

  // A type without a name plays nothing and keeps the speed.
  HumanController& odd = human({0, 0, 0}, {{0, 0, 5}}, static_cast<TypeHuman>(7), true, "");
  EXPECT_EQ(animatorOf(odd).normalizedTime(), 0);
  EXPECT_FLOAT_EQ(odd.speedMove, 1);
  EXPECT_FLOAT_EQ(odd.distanStop, 0.6f);
}

TEST_F(Walkers, StandingPedestriansAndParkedVehiclesNeverTurnOrMove) {
  const glm::quat facing = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  PathWalker* still[] = {&human({1, 0, 1}, {{5, 0, -5}, {9, 0, 9}}, TypeHuman::standing),
                         &vehicle({2, 0, 2}, {{-5, 0, 5}}, 0, facing)};
  const glm::vec3 pos[] = {still[0]->transform().position(), still[1]->transform().position()};
  const glm::quat rot[] = {still[0]->transform().rotation(), still[1]->transform().rotation()};
  run(3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(still[i]->transform().position(), pos[i]);
    EXPECT_EQ(still[i]->transform().rotation(), rot[i]);
    EXPECT_TRUE(still[i]->isRotating);
    EXPECT_EQ(still[i]->indexPath, 0);
  }
}

TEST_F(Walkers, DieStopsForGoodAndResetStartsOver) {
  HumanController& h = human({0, 0, 0}, {{0, 0, 20}}, TypeHuman::walking);
  VehicleController& v = vehicle({5, 0, 0}, {{5, 0, 20}}, 4);
  run(1);
  h.Die();
  v.Die();
  const std::string dying = animatorOf(h).stateName();
  EXPECT_TRUE((std::set<std::string>{"HumanDying1", "HumanDying2", "HumanDying3"}).contains(dying))
      << dying;
  const glm::vec3 hAt = h.transform().position(), vAt = v.transform().position();
  run(0.5);
  const double dyingTime = animatorOf(h).normalizedTime();
  EXPECT_GT(dyingTime, 0);
  h.Die();  // a second call does nothing: the dying state goes on
  EXPECT_EQ(animatorOf(h).stateName(), dying);
  EXPECT_EQ(animatorOf(h).normalizedTime(), dyingTime);
  run(1);
  EXPECT_EQ(h.transform().position(), hAt);
  EXPECT_EQ(v.transform().position(), vAt);

  h.ResetHuman();
  v.ResetVehicle();
  EXPECT_FALSE(h.isDeath);
  EXPECT_EQ(h.transform().position(), glm::vec3(0, 0, 0));
  EXPECT_EQ(v.transform().position(), glm::vec3(5, 0, 0));
  EXPECT_EQ(animatorOf(h).stateName(), "HumanWalkingM01");
  run(1);
  EXPECT_GT(h.transform().position().z, 0.5f);
  EXPECT_GT(v.transform().position().z, 2.0f);
}

TEST_F(Walkers, AMovingWalkerWithoutPathReportsOnceAndStays) {
  const size_t mark = world.log().size();
  VehicleController& v = vehicle({3, 0, 3}, {}, 5);
  run(1);
  EXPECT_EQ(v.transform().position(), glm::vec3(3, 0, 3));
  const auto errors = errorsSince(mark);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("VehicleController"), std::string::npos);
  EXPECT_NE(errors[0].find("pointPath"), std::string::npos);
}

}  // namespace
}  // namespace horde::test
