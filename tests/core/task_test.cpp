// Timed sequences: coroutines owned by a component, resumed by the world.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
  bool* gone;
  ~FrameGuard() { *gone = true; }
};

struct Sequencer : Component {
  static void describe(ClassBuilder<Sequencer>&) {}

  Task waitThenMark(double seconds, bool* frameGone) {
    FrameGuard guard{frameGone};
    note("begin");
    co_await waitSeconds(seconds);
    note("waited@" + std::to_string(world().frameCount()));
  }
  Task frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await nextFrame();
      note("frame@" + std::to_string(world().frameCount()));
    }
  }
  Task steps(int n) {
    for (int i = 0; i < n; ++i) {
      co_await nextStep();
      note("step@" + std::to_string(world().stepCount()));
    }
  }
  // Waits a frame first, so that its first step wait starts from the frame phase.
  Task frameThenSteps(int n) {
    co_await nextFrame();
    note("frame@" + std::to_string(world().frameCount()));
    for (int i = 0; i < n; ++i) {
      co_await nextStep();
      note("late step@" + std::to_string(world().stepCount()));
    }
  }
  // Starts a step waiter from inside the step phase.
  Task startsStepsInAStep() {
    co_await nextStep();
    note("starter@" + std::to_string(world().stepCount()));
    startTask(steps(1));
  }
  // Touches its owner from a local's destructor, as a guard releasing a flag would.
  Task holdsOwner(bool* ownerReachable) {
    struct Release {
      Sequencer* owner;
      ObjectRef ref;
      bool* reachable;
      ~Release() {
        *reachable = ref.get() != nullptr;
        if (*reachable) owner->busy = false;
      }
    } release{this, object().ref(), ownerReachable};
    busy = true;
    for (;;) co_await nextFrame();
  }
  Task fails(Wait wait) {
    co_await wait;
    throw std::runtime_error("sequence failed");
  }
  bool busy = false;
};

class Tasks : public CoreTest {
 protected:
  Tasks() {
    world.classes().add<Sequencer>("Sequencer");
    owner = &world.createObject("owner");
    seq = &owner->addComponent<Sequencer>();
  }
  SceneObject* owner;
  Sequencer* seq;
  bool frameGone = false;
};

TEST_F(Tasks, RunsAtOnceUntilTheFirstWait) {
  seq->startTask(seq->waitThenMark(1, &frameGone));
  EXPECT_THAT(journal(), ElementsAre("begin"));
  EXPECT_EQ(world.runningTasks(), 1u);
}

TEST_F(Tasks, WaitSecondsResumesInTheFrameThatReachesTheDelay) {
  seq->startTask(seq->waitThenMark(1, &frameGone));
  frames(59);
  EXPECT_THAT(journal(), ElementsAre("begin"));
  frames(1);  // frame 60 ends at exactly one second
  EXPECT_THAT(journal(), ElementsAre("begin", "waited@59"));
  EXPECT_TRUE(frameGone);  // a finished sequence's frame is freed
  EXPECT_EQ(world.runningTasks(), 0u);
}

TEST_F(Tasks, WaitSecondsFollowsGameTime) {
  seq->startTask(seq->waitThenMark(1, &frameGone));
  world.setTimeScale(0);
  frames(600);
  EXPECT_THAT(journal(), ElementsAre("begin"));
  world.setTimeScale(2);
  frames(30);
  EXPECT_THAT(journal(), ElementsAre("begin", "waited@629"));
}

TEST_F(Tasks, NextFrameAndNextStepResumeOncePerFrameAndStep) {
  seq->startTask(seq->frames(3));
  seq->startTask(seq->steps(3));
  world.frame(0.04);  // frame 0: two steps
  world.frame(0.01);  // frame 1: no step
  world.frame(0.01);  // frame 2: one step
  EXPECT_THAT(journal(),
              ElementsAre("step@1", "step@2", "frame@0", "frame@1", "step@3", "frame@2"));
  EXPECT_EQ(world.runningTasks(), 0u);
}

// The step phase skips its walk while no sequence waits for a step: a step wait begun from the
// frame phase, or started inside a step, must still be seen at the next step.
TEST_F(Tasks, StepWaitsBegunAnywhereResumeAtTheNextStep) {
  seq->startTask(seq->frameThenSteps(2));
  seq->startTask(seq->startsStepsInAStep());
  world.frame(0.02);  // frame 0, step 1
  world.frame(0.01);  // frame 1, no step
  world.frame(0.01);  // frame 2, step 2
  world.frame(0.02);  // frame 3, step 3
  EXPECT_THAT(journal(),
              ElementsAre("starter@1", "frame@0", "late step@2", "step@2", "late step@3"));
  EXPECT_EQ(world.runningTasks(), 0u);
}

TEST_F(Tasks, EndsWithItsObjectAndItsFrameIsDestroyed) {
  seq->startTask(seq->waitThenMark(0.5, &frameGone));
  seq->startTask(seq->frames(100));
  frames(2);
  world.destroy(*owner);
  EXPECT_FALSE(frameGone);  // still there until the destroy takes effect
  world.frame(1.0 / 60);
  EXPECT_TRUE(frameGone);
  EXPECT_EQ(world.runningTasks(), 0u);
  journal().clear();
  frames(60);
  EXPECT_TRUE(journal().empty());  // never resumed after the destroy
}

TEST_F(Tasks, FrameIsDestroyedWhileItsOwnerStillExists) {
  bool ownerReachable = false;
  seq->startTask(seq->holdsOwner(&ownerReachable));
  EXPECT_TRUE(seq->busy);
  world.destroy(*owner);
  world.frame(1.0 / 60);  // the guard writes into the component: it must still be there
  EXPECT_TRUE(ownerReachable);
  EXPECT_EQ(world.runningTasks(), 0u);
}

// The end of frame looks for the owners a round destroys among all sequences: exactly theirs
// end, each while its owner is still there, and the others run on.
TEST_F(Tasks, DestroyingSomeOfManyOwnersEndsExactlyTheirSequences) {
  constexpr int kOwners = 300;
  std::array<bool, kOwners> reachable{};
  std::vector<SceneObject*> owners;
  for (int i = 0; i < kOwners; ++i) {
    owners.push_back(&world.createObject("o" + std::to_string(i)));
    Sequencer& s = owners.back()->addComponent<Sequencer>();
    s.startTask(s.holdsOwner(&reachable[i]));
  }
  for (int i = 0; i < kOwners; i += 5) world.destroy(*owners[i]);
  world.frame(1.0 / 60);
  for (int i = 0; i < kOwners; ++i) EXPECT_EQ(reachable[i], i % 5 == 0) << "owner " << i;
  EXPECT_EQ(world.runningTasks(), size_t{kOwners - kOwners / 5});
  world.close();  // the other sequences end too, while the flags they write are still here
}

TEST_F(Tasks, OwnerDestroyedByTheSceneEndsTheSequenceOfAChild) {
  SceneObject& child = world.createObject("child", owner);
  Sequencer& childSeq = child.addComponent<Sequencer>();
  childSeq.startTask(childSeq.waitThenMark(5, &frameGone));
  world.destroy(*owner);
  world.frame(1.0 / 60);
  EXPECT_TRUE(frameGone);
}

TEST_F(Tasks, ExceptionInASequenceSurfacesOutOfTheFrame) {
  for (const Wait& wait : {nextFrame(), nextStep()}) {
    seq->startTask(seq->fails(wait));
    EXPECT_THROW(world.frame(0.02), std::runtime_error);
    EXPECT_EQ(world.runningTasks(), 0u);
    EXPECT_FALSE(world.inStep());  // the clock is left between frames
    EXPECT_EQ(world.deltaTime(), 0.02);
  }
  const double before = world.time();
  EXPECT_NO_THROW(frames(2, 0.02));
  EXPECT_DOUBLE_EQ(world.time(), before + 0.04);
}

}  // namespace
}  // namespace horde::test
