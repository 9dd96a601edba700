// Scene switching through a scene source: now, at the end of the frame, and in the background.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Scenes built in code: "menu" (a title), "city" (a street with a car), "broken" (fails halfway
// through its build). Background reads can be held at a gate.
class FakeScenes : public SceneSource {
 public:
  // The position in this list is the build index: menu is 0, city 1 and broken 2. Tests use these
  // numbers directly, so reordering the names breaks them, and 7 and 9 must stay out of range.
  std::vector<std::string> buildOrder() const override { return {"menu", "city", "broken"}; }

  // The reading half of a load, which can run on a background thread. It therefore touches no
  // world objects and shares just the gate, which is guarded by the mutex.
  std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                         std::atomic<float>* progress) override {
    const auto order = buildOrder();
    // Checked ahead of the gate, so an unknown name fails even while reads are held.
    if (std::find(order.begin(), order.end(), name) == order.end())
      throw std::runtime_error("no scene named '" + name + "'");
    // The pointer may be null. Half progress is stored before waiting, so a held read stays
    // visibly below 0.9.
    if (progress) progress->store(0.5f);
    {
      std::unique_lock lock(mutex_);
      // Waiting gives up the mutex, so release() can take it. The condition also covers a gate
      // that is already open, where no notification would come.
      opened_.wait(lock, [this] { return !held_; });
    }
    auto scene = std::make_unique<PreparedScene>();
    scene->name = name;
    return scene;
  }

  // The world-changing half of a load: it creates the objects and returns them to the world,
  // parent before child.
  std::vector<SceneObject*> build(World& world, PreparedScene& scene) override {
    if (scene.name == "menu") {
      SceneObject& title = world.createObject("title");
      title.addComponent<Recorder>();
      return {&title};
    }
    SceneObject& street = world.createObject(scene.name == "city" ? "street" : "rubble");
    street.addComponent<Recorder>();
    SceneObject& car = world.createObject("car", &street);
    car.addComponent<Recorder>();
    if (scene.name == "broken") {
      // Fails in an awkward state, with the child already destroyed and the root "rubble" still
      // alive, so the world has to clean up both kinds.
      world.destroy(car);
      throw std::runtime_error("scene 'broken' has a bad object");
    }
    return {&street, &car};
  }

  // Call this before starting the load; a read that has already passed the gate isn't stopped.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      // Changing the flag under the mutex keeps a reader from missing the wake-up between testing
      // the flag and going to sleep.
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool held_ = false;
};

// The source outlives the world, which joins its background reads.
struct SourceHolder {
  FakeScenes source;
};

// The order of the bases matters: they are destroyed in reverse, so the world in CoreTest goes
// first and the source after it.
class Scenes : public SourceHolder, public CoreTest {
 protected:
  Scenes() {
    world.setSceneSource(&source);
    world.loadSceneNow("menu");
    // Runs the first frame of "menu" before the journal is cleared, so tests see just the entries
    // they cause themselves.
    world.frame(0.02);
    journal().clear();
  }
  // Opens the gate before the base destructor joins the reads; a test that ended early with the
  // gate held would otherwise hang there.
  ~Scenes() override { source.release(); }

  // Runs frames until the background read is ready (its progress reaches 0.9).
  void waitUntilRead(const AsyncSceneLoad& load) {
    // Gives up after 20000 rounds of at least 1 ms each, and also on failure. It reports neither,
    // so callers must check the load afterwards.
    for (int i = 0; i < 20000 && load.progress() < 0.9f && !load.failed(); ++i) {
      world.frame(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(Scenes, LoadNowReplacesTheSceneButKeepsKeptObjects) {
  SceneObject& player = world.createObject("player");
  SceneObject& hat = world.createObject("hat", &player);
  world.keepAcrossScenes(hat);  // keeps its whole root
  player.addComponent<Recorder>();
  // Cleared after the player gets its Recorder, so any player entry below would mean that the
  // switch had disturbed a kept object.
  journal().clear();
  const ObjectRef title = world.find("title")->ref();
  SceneObject& tmpl = world.createTemplate("units/runner");

  world.loadSceneNow("city");
  // The creation entries follow the old scene's destruction, although a failed build must leave
  // that scene alone. Creation callbacks therefore wait until the build has succeeded.
  EXPECT_THAT(journal(), ElementsAre("title.destroyed", "street.created", "car.created"));
  EXPECT_FALSE(title);
  EXPECT_EQ(world.find("player"), &player);
  EXPECT_EQ(world.find("player/hat"), &hat);
  EXPECT_NE(world.find("street/car"), nullptr);
  EXPECT_EQ(world.sceneName(), "city");
  EXPECT_EQ(world.sceneBuildIndex(), 1);
  // Player, hat, street and car; the template isn't counted.
  EXPECT_EQ(world.objectCount(), 4u);
  EXPECT_EQ(world.loadTemplate("units/runner"), &tmpl);  // templates outlive scenes
}

TEST_F(Scenes, FailedBuildLeavesTheOldSceneAndNothingOfTheNewOne) {
  const std::vector<SceneObject*> before = world.objects();
  // "broken" fails in build() with objects already made, while "nowhere" fails in prepare() before
  // there are any.
  EXPECT_THROW(world.loadSceneNow("broken"), std::runtime_error);
  EXPECT_THROW(world.loadSceneNow("nowhere"), std::runtime_error);
  EXPECT_EQ(world.objects(), before);
  EXPECT_EQ(world.find("rubble"), nullptr);
  EXPECT_EQ(world.find("car"), nullptr);
  EXPECT_EQ(world.sceneName(), "menu");
  world.frame(0.02);
  // The old scene still runs normally, and no entry for the rubble or car appears, not even a
  // creation.
  EXPECT_THAT(journal(), ElementsAre("title.step", "title.update", "title.late", "title.gui"));
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(Scenes, LoadSceneSwitchesAtTheEndOfTheFrame) {
  world.loadScene("city");
  EXPECT_NE(world.find("title"), nullptr);
  world.frame(0.02);
  // The old scene gets its complete frame before the switch. The new objects are created in that
  // frame but don't step until the next one.
  EXPECT_THAT(journal(), ElementsAre("title.step", "title.update", "title.late", "title.gui",
                                     "title.destroyed", "street.created", "car.created"));
  EXPECT_EQ(world.find("title"), nullptr);
  EXPECT_EQ(world.sceneName(), "city");

  world.loadScene(0);
  world.frame(0.02);
  EXPECT_EQ(world.sceneName(), "menu");
  EXPECT_EQ(world.find("street"), nullptr);
}

TEST_F(Scenes, BadLoadSceneRequestsAreErrorLines) {
  const struct {
    const char* name;  // null: by build position 7
    const char* error;
  } cases[] = {{"nowhere", "no scene named 'nowhere'"},
               {"broken", "bad object"},
               {nullptr, "no scene at build position 7"}};
  for (const auto& c : cases) {
    // Remembers the log's length so that each case finds its own error and not one left by an
    // earlier case.
    const size_t mark = world.log().size();
    if (c.name) {
      world.loadScene(c.name);
    } else {
      world.loadScene(7);
    }
    // The requests themselves don't throw; errors surface as log lines by the end of this frame.
    world.frame(0.02);
    EXPECT_TRUE(errorSince(mark, c.error)) << c.error;
    EXPECT_EQ(world.sceneName(), "menu");
    EXPECT_NE(world.find("title"), nullptr);
  }
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(Scenes, BackgroundLoadWaitsForActivationAtNinetyPercent) {
  source.hold();
  auto load = world.loadSceneAsync(1);
  EXPECT_EQ(load->sceneName(), "city");
  // Set before the first frame, so the switch can't happen before the test has looked at the
  // waiting state.
  load->setAllowSceneActivation(false);
  world.frame(0.02);
  EXPECT_LT(load->progress(), 0.9f);  // still reading
  EXPECT_FALSE(load->isDone());

  source.release();
  waitUntilRead(*load);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  // Ten more frames show that a finished read stays at 0.9 for as long as activation is denied.
  for (int i = 0; i < 10; ++i) world.frame(0.02);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(world.sceneName(), "menu");
  EXPECT_THAT(journal(), Not(Contains("street.created")));

  load->setAllowSceneActivation(true);
  world.frame(0.02);
  EXPECT_TRUE(load->isDone());
  EXPECT_FALSE(load->failed());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(world.sceneName(), "city");
  EXPECT_EQ(world.find("title"), nullptr);
  EXPECT_NE(world.find("street/car"), nullptr);
}

TEST_F(Scenes, FailedBackgroundLoadsAreReportedAndChangeNothing) {
  size_t mark = world.log().size();
  auto missing = world.loadSceneAsync(9);
  // A position outside the build order fails at once, without a frame being run.
  EXPECT_TRUE(missing->failed());
  EXPECT_TRUE(errorSince(mark, "no scene at build position 9"));

  mark = world.log().size();
  auto broken = world.loadSceneAsync(2);
  waitUntilRead(*broken);
  // Reading "broken" succeeds; its error comes from the build at activation, so more frames may be
  // needed after the read. A failed load never counts as done.
  for (int i = 0; i < 200 && !broken->failed(); ++i) world.frame(0.02);
  EXPECT_TRUE(broken->failed());
  EXPECT_FALSE(broken->isDone());
  EXPECT_TRUE(errorSince(mark, "bad object"));
  EXPECT_EQ(world.sceneName(), "menu");
  EXPECT_NE(world.find("title"), nullptr);
  EXPECT_EQ(world.objectCount(), 1u);
}

}  // namespace
}  // namespace horde::test
