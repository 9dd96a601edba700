// Smooth damp: a critically damped spring that settles on its goal, never passes it, keeps to
// its speed limit and stands still when no time passes.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/math/smooth_damp.h"

namespace horde {
namespace {

struct DampCase {
  float smoothTime;
  float deltaTime;
  float startVelocity;  // towards the goal
};

class SmoothDampRun : public ::testing::TestWithParam<DampCase> {};

TEST_P(SmoothDampRun, SettlesOnTheGoalWithoutPassingIt) {
  const DampCase& r = GetParam();
  const float goal = 10;
  float x = 0, v = r.startVelocity;
  glm::vec3 p(0, 0, 0), pv(0, 0, r.startVelocity);
  const glm::vec3 pGoal(0, 0, 10);
  const int steps = static_cast<int>(std::ceil(10 * r.smoothTime / r.deltaTime)) + 1;
  for (int i = 0; i < steps; ++i) {
    const float before = x;
    x = smoothDamp(x, goal, v, r.smoothTime, r.deltaTime);
    ASSERT_LE(x, goal) << "step " << i;
    ASSERT_GE(x, before) << "step " << i;  // critically damped: no swinging back
    p = smoothDamp(p, pGoal, pv, r.smoothTime, r.deltaTime);
    ASSERT_LE(p.z, pGoal.z) << "step " << i;
  }
  EXPECT_NEAR(x, goal, 0.01f);
  EXPECT_NEAR(v, 0, 0.05f);
  EXPECT_NEAR(glm::length(p - pGoal), 0, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Steps, SmoothDampRun,
                         ::testing::Values(DampCase{0.3f, 1 / 60.0f, 0}, DampCase{0.3f, 0.1f, 0},
                                           // steps far longer than the smoothing time
                                           DampCase{0.1f, 0.5f, 0}, DampCase{0.05f, 2.0f, 0},
                                           // arriving fast: stops on the goal, not beyond
                                           DampCase{0.3f, 1 / 60.0f, 200},
                                           DampCase{1.0f, 0.25f, 80}));

TEST(SmoothDamp, ReachesTheGoalInAboutTheSmoothingTime) {
  float x = 0, v = 0;
  for (int i = 0; i < 60; ++i) x = smoothDamp(x, 1.0f, v, 0.5f, 1 / 60.0f);
  // After two smoothing times the spring has covered most of the way, but is not there yet.
  EXPECT_GT(x, 0.85f);
  EXPECT_LT(x, 0.999f);
}

TEST(SmoothDamp, KeepsToTheSpeedLimit) {
  const float maxSpeed = 3, dt = 1 / 60.0f;
  glm::vec3 p(0), v(0);
  const glm::vec3 goal(100, 0, -100);
  float fastest = 0;
  for (int i = 0; i < 600; ++i) {
    const glm::vec3 next = smoothDamp(p, goal, v, 0.5f, dt, maxSpeed);
    fastest = std::max(fastest, glm::length(next - p) / dt);
    p = next;
  }
  EXPECT_LE(fastest, maxSpeed * 1.01f);
  EXPECT_GT(fastest, maxSpeed * 0.95f);  // and does run at it on a long way
  // The same for the float version.
  float x = 0, xv = 0, top = 0;
  for (int i = 0; i < 600; ++i) {
    const float next = smoothDamp(x, -100.0f, xv, 0.5f, dt, maxSpeed);
    top = std::max(top, std::fabs(next - x) / dt);
    x = next;
  }
  EXPECT_LE(top, maxSpeed * 1.01f);
}

TEST(SmoothDamp, NoElapsedTimeKeepsPositionAndVelocity) {
  for (float dt : {0.0f, -0.1f}) {
    float v = 2;
    EXPECT_EQ(smoothDamp(1.0f, 5.0f, v, 0.3f, dt), 1.0f);
    EXPECT_EQ(v, 2);
    glm::vec3 pv(1, 2, 3);
    EXPECT_EQ(smoothDamp(glm::vec3(1, 1, 1), glm::vec3(9, 9, 9), pv, 0.3f, dt), glm::vec3(1, 1, 1));
    EXPECT_EQ(pv, glm::vec3(1, 2, 3));
  }
}

TEST(SmoothDamp, ZeroSmoothingTimeStaysFinite) {
  float v = 0;
  const float x = smoothDamp(0.0f, 4.0f, v, 0.0f, 1 / 60.0f);
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(x, 4.0f, 1e-3f);
}

}  // namespace
}  // namespace horde
