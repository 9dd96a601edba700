// The work that runs on a second thread, alongside a running world: a scene file read in the
// background while the main thread loads other files, and host callbacks sent from another
// thread, refused ones included. Nothing may be lost, doubled or reordered; the ThreadSanitizer run
// (scripts/tsan) checks that no memory is shared without a lock. Light on purpose: no game classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/scene_files.h"
#include "engine/host/scripted_host.h"
#include "engine/ui/button.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

// Every argument any Listener heard, in order (they outlive the listeners of one scene).
std::vector<std::string>& heard() {
  static std::vector<std::string> args;
  return args;
}

struct Listener : Component {
  void hear(std::string arg) { heard().push_back(std::move(arg)); }
  static void describe(ClassBuilder<Listener>& b) { b.op("hear", &Listener::hear); }
};

// A scene of `count` objects, each a copy of a template with a child.
std::string bigScene(int count) {
  std::string s = R"({"objects": [{"name": "Ear", "components": [{"type": "Listener"}]})";
  for (int i = 0; i < count; ++i) {
    s += R"(, {"name": "crowd)" + std::to_string(i) + R"(", "template": "units/walker",
      "position": [)" +
         std::to_string(i % 50) + ", 0, " + std::to_string(i / 50) + "]}";
  }
  return s + "]}";
}

class Threads : public ::testing::Test {
 protected:
  Threads() {
    assets.scene("boot", R"({"objects": [{"name": "Ear", "components": [{"type": "Listener"}]},
      {"name": "Title", "components": [{"type": "Text", "text": "loading"}]}]})");
    assets.scene("big", bigScene(2000));
    assets.templ("units/walker", R"({"object": {"tag": "people", "components": [{"type":
      "Text", "text": "<color=red>walker</color>"}], "children": [{"name": "head"}]}})");
    for (int i = 0; i < 40; ++i)
      assets.templ("fx/spark" + std::to_string(i),
                   R"({"object": {"components": [{"type": "Text", "text": "spark"}]}})");
    registerUiClasses(world.classes());
    world.classes().add<Listener>("Listener");
    files = std::make_unique<SceneFiles>(AssetRoot(assets.path()), world.classes());
    world.setSceneSource(files.get());
    world.setTemplateSource(files.get());
    world.loadSceneNow("boot");
    heard().clear();
    host.setCallbackSink([this](std::string o, std::string op, std::string arg) {
      world.postMessage(std::move(o), std::move(op), std::move(arg));
    });
  }
  ~Threads() override { host.setCallbackSink({}); }
  void frame() { world.frame(1.0 / 60); }
  // The numbers 0 .. n-1 sent from another thread, while frames run.
  void sendFromAnotherThread(int n, const std::function<bool()>& moreFrames) {
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      for (int i = 0; i < n; ++i) host.send("Ear", "hear", std::to_string(i));
      sent = true;
    });
    while (!sent || moreFrames()) frame();
    sender.join();
    frame();
  }
  static void expectHeardInOrder(int n) {
    ASSERT_EQ(heard().size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(heard()[i], std::to_string(i));
  }

  TempAssets assets{{"boot", "big"}};
  std::unique_ptr<SceneFiles> files;  // outlives the world, which joins its background reads
  World world{{.echoLog = false}};
  ScriptedHost host;
};

TEST_F(Threads, BackgroundSceneReadWhileTheMainThreadLoadsFiles) {
  auto load = world.loadSceneAsync(1);
  load->setAllowSceneActivation(false);
  // The main thread goes on reading files and running frames while the scene is read.
  int templates = 0;
  for (int i = 0; i < 40; ++i) {
    if (world.loadTemplate("fx/spark" + std::to_string(i))) ++templates;
    frame();
  }
  for (int i = 0; i < 20000 && load->progress() < 0.9f && !load->failed(); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_FALSE(load->failed());
  EXPECT_EQ(load->progress(), 0.9f);
  EXPECT_EQ(world.sceneName(), "boot") << "the switch was held back";
  load->setAllowSceneActivation(true);
  frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(world.sceneName(), "big");
  EXPECT_EQ(templates, 40);
  EXPECT_EQ(world.findWithTag("people").size(), 2000u);
  EXPECT_NE(world.find("crowd1999/head"), nullptr);
}

TEST_F(Threads, HostCallbacksFromAnotherThreadArriveOnceEachInOrder) {
  sendFromAnotherThread(2000, [] { return false; });
  expectHeardInOrder(2000);
}

TEST_F(Threads, CallbacksSentDuringABackgroundSceneLoadAreNeitherLostNorDoubled) {
  auto load = world.loadSceneAsync(1);
  sendFromAnotherThread(500, [&] { return !load->isDone() && !load->failed(); });
  ASSERT_TRUE(load->isDone());
  EXPECT_EQ(world.sceneName(), "big");
  expectHeardInOrder(500);
}

// Refused callbacks from several host threads are kept under a lock and told on the main
// thread while frames run: every one is either shown or counted, and the allowed ones arrive.
TEST_F(Threads, RefusedCallbacksFromSeveralThreadsAreAllAccountedFor) {
  host.allowCallbacks({"hear"});
  constexpr int kThreads = 3, kEach = 300;
  std::atomic<int> done{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        host.send("Ear", "hear", "x");
        host.send("Ear", "shout", "x");
      }
      ++done;
    });
  size_t shown = 0, counted = 0;
  auto drain = [&] {
    for (const std::string& line : host.takeRefusals()) {
      if (line.find("'shout' refused") != std::string::npos)
        ++shown;
      else
        counted += std::stoul(line.substr(line.find(": ") + 2));  // "...: N more refused..."
    }
  };
  while (done < kThreads) {
    frame();
    drain();
  }
  for (auto& t : senders) t.join();
  frame();
  drain();
  EXPECT_EQ(shown + counted, static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(heard().size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace horde::test
