// The game clock: fixed physics steps, frame time, time scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

// Records the clock as seen from inside each step and each update.
struct ClockProbe : Component {
  static void describe(ClassBuilder<ClockProbe>&) {}
  void onStep() override {
    stepTimes.push_back(world().time());
    stepDeltas.push_back(world().deltaTime());
    // Steps and updates go into one list in the order they run, which lets a test compare a step's
    // time with that of the update next to it.
    seen.push_back(world().time());
  }
  void onUpdate() override {
    updateTimes.push_back(world().time());
    seen.push_back(world().time());
  }
  std::vector<double> stepTimes, stepDeltas, updateTimes, seen;
};

class Clock : public CoreTest {
 protected:
  Clock() {
    world.classes().add<ClockProbe>("ClockProbe");
    // The world owns the component; the pointer is good as long as the probe object isn't
    // destroyed.
    probe = &world.createObject("probe").addComponent<ClockProbe>();
  }
  ClockProbe* probe;
};

TEST_F(Clock, SixtyFramesOfASixtiethMakeFiftySteps) {
  // One second of frames divided into 0.02 s steps gives 50, so some frames run no step at all.
  frames(60);
  EXPECT_EQ(world.stepCount(), 50u);
  EXPECT_EQ(probe->stepTimes.size(), 50u);
  EXPECT_EQ(world.frameCount(), 60u);
  EXPECT_DOUBLE_EQ(world.time(), 1.0);
}

TEST_F(Clock, InsideAStepTimeIsThatStepsTimeAndDeltaTheStepLength) {
  frames(600);
  ASSERT_EQ(probe->stepTimes.size(), 500u);
  // Compared exactly, not nearly: a clock that added 0.02 over and over would drift from these
  // values within the 500 steps.
  for (size_t k = 1; k <= probe->stepTimes.size(); ++k) {
    // The literal a game would write for step k (k / 50 is that decimal's nearest double).
    EXPECT_EQ(probe->stepTimes[k - 1], static_cast<double>(k) / 50) << "step " << k;
    EXPECT_EQ(probe->stepDeltas[k - 1], 0.02);
  }
  EXPECT_FALSE(world.inStep());
  EXPECT_DOUBLE_EQ(world.deltaTime(), 1.0 / 60);
}

TEST_F(Clock, TimeNeverGoesBackBetweenStepsAndUpdates) {
  frames(1200);
  for (size_t i = 1; i < probe->seen.size(); ++i)
    ASSERT_LE(probe->seen[i - 1], probe->seen[i]) << "reading " << i;
  // A frame that ends on a step boundary reads the same time as that step.
  EXPECT_EQ(probe->updateTimes[59], 1.0);
  // 120 frames are 2 s and also 100 whole steps, so frame time and step time must meet on the same
  // double.
  EXPECT_EQ(probe->updateTimes[119], 2.0);
  EXPECT_EQ(probe->updateTimes[1199], 20.0);
}

// Sets `fired` to the step in which `world.time() > due` first holds.
struct DueWatch : Component {
  static void describe(ClassBuilder<DueWatch>&) {}
  void onStep() override {
    // A zero in fired means not yet, so only the first match is kept. Inside a step, stepCount()
    // already includes that step.
    if (fired == 0 && world().time() > due) fired = world().stepCount();
  }
  double due = 0;
  uint64_t fired = 0;
};

TEST_F(Clock, StrictlyLaterComparisonFiresTheStepAfterAnEqualDueTime) {
  world.classes().add<DueWatch>("DueWatch");
  struct Case {
    double due;
    uint64_t firstStep;
  };
  // Step 5 is at 0.1, which isn't later than 0.1, so step 6 at 0.12 fires; 0.11 falls between the
  // two and also gives 6. A step time a hair too high would fire one step early.
  const Case cases[] = {{0.1, 6}, {0.7, 36}, {0.82, 42}, {1.0, 51}, {1.4, 71}, {0.11, 6}};
  std::vector<DueWatch*> watches;
  for (const Case& c : cases) {
    watches.push_back(&world.createObject("watch").addComponent<DueWatch>());
    watches.back()->due = c.due;
  }
  // Two seconds make 100 steps, enough to pass the latest expected one, 71.
  frames(120);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(watches[i]->fired, cases[i].firstStep) << "due " << cases[i].due;
}

TEST_F(Clock, TimeScaleSetsTheStepRate) {
  struct Case {
    double scale;
    uint64_t steps;
    double delta;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0.5, 25, 0.5 / 60}, Case{2, 100, 2.0 / 60}}) {
    // A new world for each scale, so that steps and time count from zero.
    World w({.echoLog = false});
    w.setTimeScale(c.scale);
    for (int i = 0; i < 60; ++i) w.frame(1.0 / 60);
    // The scale changes how many steps run, not their length: one real second at scale 2 is 2 s of
    // game time, or 100 steps of 0.02. At 0 no step runs, though frames are still counted.
    EXPECT_EQ(w.stepCount(), c.steps) << "scale " << c.scale;
    EXPECT_DOUBLE_EQ(w.deltaTime(), c.delta) << "scale " << c.scale;
    EXPECT_DOUBLE_EQ(w.time(), c.scale) << "scale " << c.scale;
    EXPECT_EQ(w.frameCount(), 60u);
  }
}

TEST_F(Clock, BadTimeScaleIsRefusedWithAnErrorLine) {
  // A value other than the default 1 shows that a refused scale leaves the old one in place and
  // doesn't reset it.
  world.setTimeScale(1.5);
  for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    const size_t mark = world.log().size();
    world.setTimeScale(bad);
    EXPECT_EQ(world.timeScale(), 1.5) << bad;
    EXPECT_TRUE(errorSince(mark, "time scale")) << bad;
  }
}

TEST_F(Clock, LongFrameIsCutAndBadFrameLengthsCountAsZero) {
  world.frame(5.0);  // cut to a third of a second: 16 steps, not 250
  EXPECT_EQ(world.stepCount(), 16u);
  // Time moves on by the whole third of a second, past the 0.32 s that the 16 steps cover.
  EXPECT_NEAR(world.time(), 1.0 / 3, 1e-12);
  const double before = world.time();
  world.frame(-1);
  world.frame(std::nan(""));
  EXPECT_EQ(world.time(), before);
  EXPECT_EQ(world.stepCount(), 16u);
}

}  // namespace
}  // namespace horde::test
