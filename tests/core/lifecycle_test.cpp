// Lifecycle hooks: when each one runs, in what order, and how often.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Starts one sequence per wait kind and queues a delayed call every update, so the hook order
// test sees every phase of the frame.
struct Phases : Recorder {
  static void describe(ClassBuilder<Phases>& b) { b.op("ping", &Phases::ping); }
  void onStart() override {
    Recorder::onStart();
    startTask(everyStep());
    startTask(everyFrame());
  }
  void onUpdate() override {
    Recorder::onUpdate();
    invoke("ping", 0);
  }
  Task everyStep() {
    for (;;) {
      co_await nextStep();
      mark("stepTask");
    }
  }
  Task everyFrame() {
    for (;;) {
      co_await nextFrame();
      mark("frameTask");
    }
  }
};

class Lifecycle : public CoreTest {
 protected:
  Lifecycle() { world.classes().add<Phases>("Phases"); }
};

TEST_F(Lifecycle, HooksFollowTheFrameOrderOverTwoFrames) {
  world.addSystem(SystemPhase::Step, [] { note("stepSystem"); });
  world.addSystem(SystemPhase::Frame, [] { note("frameSystem"); });
  world.addSystem(SystemPhase::Draw, [] { note("drawSystem"); });
  world.createObject("a").addComponent<Phases>();
  world.createObject("b").addComponent<Recorder>();
  EXPECT_THAT(journal(), ElementsAre("a.created", "b.created"));
  journal().clear();

  world.frame(0.02);  // exactly one physics step
  const std::vector<std::string> first = {
      // 3. the step: starts, step hooks, step systems, sequences waiting for the step
      "a.start", "b.start", "a.step", "b.step", "stepSystem", "a.stepTask",
      // 4. updates and frame systems
      "a.update", "b.update", "frameSystem",
      // 5. timed sequences, then delayed calls
      "a.frameTask", "a.invoke",
      // 6. late updates, 7. drawing and GUI
      "a.late", "b.late", "drawSystem", "a.gui", "b.gui"};
  EXPECT_THAT(journal(), ElementsAreArray(first));
  journal().clear();

  world.destroy(*world.find("a"));
  world.destroy(*world.find("b"));
  world.frame(0.02);
  const std::vector<std::string> second = {
      "a.step", "b.step", "stepSystem", "a.stepTask", "a.update", "b.update", "frameSystem",
      "a.frameTask", "a.invoke", "a.late", "b.late", "drawSystem", "a.gui", "b.gui",
      // 8. destruction takes effect at the end of the frame
      "a.destroyed", "b.destroyed"};
  EXPECT_THAT(journal(), ElementsAreArray(second));
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(Lifecycle, EveryStepOfAFrameRunsBeforeItsUpdate) {
  world.createObject("a").addComponent<Recorder>();
  journal().clear();
  world.frame(0.04);
  EXPECT_THAT(journal(), ElementsAre("a.start", "a.step", "a.step", "a.update", "a.late", "a.gui"));
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstUpdateWhenNoStepIsDue) {
  world.createObject("a").addComponent<Recorder>();
  journal().clear();
  world.frame(0.01);  // no step yet
  world.frame(0.005);
  EXPECT_THAT(journal(),
              ElementsAre("a.start", "a.update", "a.late", "a.gui", "a.update", "a.late", "a.gui"));
}

TEST_F(Lifecycle, CreatedRunsAtOnceOnActiveObjects) {
  SceneObject& o = world.createObject("a");
  Recorder& r = o.addComponent<Recorder>();
  EXPECT_THAT(journal(), ElementsAre("a.created"));
  EXPECT_FALSE(r.started());
}

TEST_F(Lifecycle, InactiveObjectIsCreatedWhenFirstActivated) {
  SceneObject& parent = world.createObject("parent");
  parent.setActive(false);
  SceneObject& child = world.createObject("child", &parent);
  child.addComponent<Recorder>();
  frames(2);
  EXPECT_THAT(journal(), IsEmpty());

  parent.setActive(true);
  EXPECT_THAT(journal(), ElementsAre("child.created"));
  world.frame(0.02);
  parent.setActive(false);
  parent.setActive(true);  // a second activation creates nothing again
  world.frame(0.02);
  EXPECT_THAT(journal(), ElementsAre("child.created", "child.start", "child.step", "child.update",
                                     "child.late", "child.gui", "child.step", "child.update",
                                     "child.late", "child.gui"));
}

TEST_F(Lifecycle, InactiveAndDisabledComponentsGetNoHooks) {
  SceneObject& a = world.createObject("a");
  SceneObject& b = world.createObject("b");
  a.addComponent<Recorder>();
  b.addComponent<Recorder>().setEnabled(false);
  world.frame(0.02);
  journal().clear();
  a.setActive(false);
  world.frame(0.02);
  EXPECT_THAT(journal(), IsEmpty());
  EXPECT_FALSE(b.getComponent<Recorder>()->started());  // start waits for the enable

  b.getComponent<Recorder>()->setEnabled(true);
  world.frame(0.02);
  EXPECT_THAT(journal(), ElementsAre("b.start", "b.step", "b.update", "b.late", "b.gui"));
}

// Spawns a recorded object from its first step.
struct Spawner : Component {
  static void describe(ClassBuilder<Spawner>&) {}
  void onStep() override {
    note("spawner.step" + std::to_string(world().stepCount()));
    if (spawned) return;
    spawned = true;
    world().createObject("spawned").addComponent<Recorder>();
  }
  bool spawned = false;
};

TEST_F(Lifecycle, ObjectCreatedDuringAStepStartsAtTheNextStep) {
  world.classes().add<Spawner>("Spawner");
  world.createObject("spawner").addComponent<Spawner>();
  world.frame(0.04);  // two steps in one frame
  EXPECT_THAT(journal(),
              ElementsAre("spawner.step1", "spawned.created", "spawned.start", "spawner.step2",
                          "spawned.step", "spawned.update", "spawned.late", "spawned.gui"));
}

TEST_F(Lifecycle, DestroyedRunsOnceAtTheEndOfTheFrameForTheWholeTree) {
  SceneObject& root = world.createObject("root");
  root.addComponent<Recorder>();
  world.createObject("child", &root).addComponent<Recorder>();
  world.frame(0.02);
  journal().clear();

  world.destroy(root);
  world.destroy(root);  // twice is still once
  EXPECT_THAT(journal(), IsEmpty());
  EXPECT_TRUE(root.destroying());
  world.frame(0.02);
  EXPECT_THAT(journal(), ElementsAre("root.step", "child.step", "root.update", "child.update",
                                     "root.late", "child.late", "root.gui", "child.gui",
                                     "root.destroyed", "child.destroyed"));
  journal().clear();
  world.frame(0.02);
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Lifecycle, NeverCreatedComponentGetsNoDestroyedHook) {
  SceneObject& o = world.createObject("hidden");
  o.setActive(false);
  o.addComponent<Recorder>();
  world.destroy(o);
  world.frame(0.02);
  EXPECT_THAT(journal(), IsEmpty());
}

// Destroys another object from its destroyed hook: that one goes in the same end of frame.
struct Chain : Component {
  static void describe(ClassBuilder<Chain>& b) { b.field("next", &Chain::next); }
  void onDestroyed() override {
    note(object().name() + ".destroyed");
    if (SceneObject* n = next.get()) world().destroy(*n);
  }
  ObjectRef next;
};

TEST_F(Lifecycle, DestroyFromADestroyedHookTakesEffectInTheSameFrame) {
  world.classes().add<Chain>("Chain");
  SceneObject& a = world.createObject("a");
  SceneObject& b = world.createObject("b");
  a.addComponent<Chain>().next = b.ref();
  b.addComponent<Chain>();
  world.destroy(a);
  world.frame(0.02);
  EXPECT_THAT(journal(), ElementsAre("a.destroyed", "b.destroyed"));
  EXPECT_EQ(world.objectCount(), 0u);
}

// The end of frame filters its long hook lists by the components a round ends: among many
// hooked objects, exactly the destroyed ones (and those their destroyed hooks take along) stop
// getting hooks, and the others keep theirs, in order.
TEST_F(Lifecycle, DestroyingSomeOfManyObjectsEndsExactlyTheirHooks) {
  world.classes().add<Chain>("Chain");
  constexpr int kObjects = 600;
  std::vector<SceneObject*> objects;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(&world.createObject("o" + std::to_string(i)));
    objects.back()->addComponent<Recorder>();
  }
  std::vector<bool> gone(kObjects);
  for (int i = 0; i + 3 < kObjects; i += 7) {
    objects[i]->addComponent<Chain>().next = objects[i + 3]->ref();
    gone[i] = gone[i + 3] = true;
  }
  frames(2);  // every component started
  for (int i = 0; i + 3 < kObjects; i += 7) world.destroy(*objects[i]);
  frames(1);
  journal().clear();
  frames(2);
  for (const std::string hook : {".step", ".update", ".late", ".gui"}) {
    std::vector<std::string> expected, heard;
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < kObjects; ++i)
        if (!gone[i]) expected.push_back("o" + std::to_string(i) + hook);
    for (const std::string& line : journal())
      if (line.ends_with(hook)) heard.push_back(line);
    if (hook == ".step") expected.resize(heard.size());  // a 1/60 s frame may hold no step
    EXPECT_EQ(heard, expected) << hook;
  }
}

TEST_F(Lifecycle, ChildCreatedUnderADestroyingParentGoesWithIt) {
  SceneObject& parent = world.createObject("parent");
  world.destroy(parent);
  ObjectRef child = world.createObject("child", &parent).ref();
  world.frame(0.02);
  EXPECT_FALSE(child);
}

TEST_F(Lifecycle, ChildMovedUnderADestroyingParentGoesWithIt) {
  SceneObject& parent = world.createObject("parent");
  SceneObject& child = world.createObject("child");
  child.addComponent<Recorder>();
  ObjectRef ref = child.ref();
  world.destroy(parent);
  child.transform().setParent(&parent.transform());
  journal().clear();
  world.frame(0.02);
  EXPECT_FALSE(ref);
  EXPECT_THAT(journal(), ::testing::Contains("child.destroyed"));
  EXPECT_EQ(world.objectCount(), 0u);
}

// Destroys the object named in `victim` from its created hook.
struct Saboteur : Component {
  static void describe(ClassBuilder<Saboteur>&) {}
  void onCreated() override {
    note(object().name() + ".created");
    if (SceneObject* v = world().find(victim)) world().destroy(*v);
  }
  std::string victim = "b";
};

TEST_F(Lifecycle, BatchHoldsCreatedHooksUntilItsCommit) {
  world.classes().add<Saboteur>("Saboteur");
  world.beginBatch();
  world.createObject("a").addComponent<Saboteur>();
  SceneObject& b = world.createObject("b");
  b.addComponent<Recorder>();
  world.createObject("c", &b).addComponent<Recorder>();
  EXPECT_THAT(journal(), IsEmpty());
  world.commitBatch();
  // a's created hook destroys b (and its child c) before their turn: they are never created.
  EXPECT_THAT(journal(), ElementsAre("a.created"));
  world.frame(0.02);
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(Lifecycle, AbandonedBatchLeavesNothingBehind) {
  SceneObject& keep = world.createObject("keep");
  world.beginBatch();
  SceneObject& a = world.createObject("a");
  a.setTag("Loaded");
  a.addComponent<Recorder>();
  SceneObject& child = world.createObject("child", &keep);
  const ObjectRef refs[] = {a.ref(), child.ref()};
  world.destroy(a);  // a destroy asked for during the batch must not outlive it
  world.destroy(child, 0.1);
  world.abandonBatch();
  for (const ObjectRef& r : refs) EXPECT_FALSE(r);
  EXPECT_TRUE(keep.children().empty());
  EXPECT_THAT(world.findWithTag("Loaded"), IsEmpty());
  EXPECT_THAT(world.objects(), ElementsAre(&keep));
  frames(10);
  EXPECT_THAT(journal(), IsEmpty());
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(Lifecycle, AddingAnUnregisteredClassThrows) {
  struct Unknown : Component {};
  SceneObject& o = world.createObject("a");
  EXPECT_THROW(o.addComponent<Unknown>(), std::logic_error);
  EXPECT_TRUE(o.components().empty());
}

}  // namespace
}  // namespace horde::test

namespace horde::test {
namespace {

struct Switchable : Component {
  static void describe(ClassBuilder<Switchable>&) {}
  void onCreated() override { note(object().name() + ".created"); }
  void onEnable() override { note(object().name() + ".enable"); }
  void onDisable() override { note(object().name() + ".disable"); }
  void onDestroyed() override { note(object().name() + ".destroyed"); }
};

// Every way a component starts or stops taking part is announced once, in order.
TEST_F(Lifecycle, EnableAndDisableFollowEveryChangeOfTakingPart) {
  world.classes().add<Switchable>("Switchable");
  SceneObject& parent = world.createObject("p");
  SceneObject& o = world.createObject("o", &parent);
  auto& s = o.addComponent<Switchable>();
  s.setEnabled(false);
  s.setEnabled(false);  // no change, no hook
  parent.setActive(false);
  s.setEnabled(true);  // enabled while inactive: nothing yet
  parent.setActive(true);
  o.setActive(false);
  o.setActive(true);
  world.destroy(parent);
  frames(1);
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"o.created", "o.enable", "o.disable", "o.enable", "o.disable",
                                      "o.enable", "o.disable", "o.destroyed"}));
}

TEST_F(Lifecycle, InactiveObjectIsEnabledOnlyWhenFirstActivated) {
  world.classes().add<Switchable>("Switchable");
  SceneObject& o = world.createObject("o");
  o.setActive(false);
  o.addComponent<Switchable>();
  EXPECT_TRUE(journal().empty());
  o.setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"o.created", "o.enable"}));
}

}  // namespace
}  // namespace horde::test

namespace horde::test {
namespace {

// Closing a world lets what is still alive go the ordinary way (static instances clear).
TEST(WorldClose, LiveObjectsHearDisableAndDestroyedWhenTheWorldCloses) {
  journal().clear();
  {
    World w{{.echoLog = false}};
    w.classes().add<Switchable>("Switchable");
    w.createObject("o").addComponent<Switchable>();
    SceneObject& idle = w.createObject("idle");
    idle.setActive(false);
    idle.addComponent<Switchable>();  // never created: hears nothing
  }
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"o.created", "o.enable", "o.disable", "o.destroyed"}));
}

}  // namespace
}  // namespace horde::test
