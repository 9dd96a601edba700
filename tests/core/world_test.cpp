/*
 * Runs one simulated second as 60 frames and expects 50 step calls, so steps come every 0.02
 * seconds whatever the frame length.
 */
#include <gtest/gtest.h>
#include "engine/core/world.h"
using namespace horde;
struct Probe : Component {
  int steps = 0;
  static void describe(ClassBuilder<Probe>& b) { b.field("steps", &Probe::steps); }
  void onStep() override { ++steps; }
};
TEST(World, Smoke) {
  World w({.echoLog = false});
  w.classes().add<Probe>("Probe");
  auto& o = w.createObject("a");
  auto& p = o.addComponent<Probe>();
  for (int i = 0; i < 60; ++i) w.frame(1.0 / 60);
  EXPECT_EQ(p.steps, 50);
}
