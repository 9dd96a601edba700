// Timed removal: after eTime seconds of game time from the first frame, standing still in pause.
#include <gtest/gtest.h>

#include "game/presentation/exist_time.h"
#include "tests/game/presentation/presentation_test_support.h"

namespace horde::test {
namespace {

using TimedRemoval = PresentationTest;

// The lifetime counts from the first frame, so the checks bracket it: for 2 s the object must be
// there after 1.95 s more and gone after 2.02 s. A frame of 1/60 s overshoots each run by less
// than 0.02 s, which fits both margins.
TEST_F(TimedRemoval, RemovedAfterItsTime) {
  for (float eTime : {2.0f, 0.5f}) {
    SCOPED_TRACE(eTime);
    auto& e = world.createObject("fx").addComponent<existTime>();
    e.eTime = eTime;
    const ObjectRef fx = e.object().ref();
    frames(1);  // first frame: the removal is scheduled
    run(eTime - 0.05);
    EXPECT_TRUE(fx);
    run(0.07);
    EXPECT_FALSE(fx);
  }
}

TEST_F(TimedRemoval, DefaultLifetimeIsTwoSeconds) {
  auto& e = world.createObject("fx").addComponent<existTime>();
  EXPECT_EQ(e.eTime, 2.0f);
}

TEST_F(TimedRemoval, StandsStillWhilePaused) {
  auto& e = world.createObject("fx").addComponent<existTime>();
  const ObjectRef fx = e.object().ref();
  frames(1);
  run(1);
  world.setTimeScale(0);
  // With the time scale at 0 the game clock stands still, so run() would loop for ever; the 10 s
  // of paused frames are counted instead.
  for (int i = 0; i < 600; ++i) world.frame(1.0 / 60);
  EXPECT_TRUE(fx);
  world.setTimeScale(1);
  // Unpaused time adds up to 1.9 s here and to 2.05 s after the next run, on either side of the
  // default 2 s.
  run(0.9);
  EXPECT_TRUE(fx);
  run(0.15);
  EXPECT_FALSE(fx);
}

TEST_F(TimedRemoval, NegativeTimeRemovesAtOnceWithAnError) {
  auto& e = world.createObject("fx").addComponent<existTime>();
  e.eTime = -1;
  const ObjectRef fx = e.object().ref();
  const size_t mark = world.log().size();
  frames(1);
  EXPECT_FALSE(fx);
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("eTime"), std::string::npos);
}

}  // namespace
}  // namespace horde::test
