#pragma once
// A quiet world with the animation module installed over a throwaway assets root, a behaviour
// class and a listener component that write each state entry they hear into a journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/anim/animator.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

inline std::vector<std::string>& heard() {
  static std::vector<std::string> lines;
  return lines;
}

// Declared in controller files: {"type": "probe", "tag": "..."}; writes "<tag>:<state>".
struct ProbeBehaviour : StateBehaviour {
  std::string tag = "probe";
  int weight = 0;
  void onStateEnter(Animator&, std::string_view state) override {
    heard().push_back(tag + ":" + std::string(state));
  }
  static void describe(BehaviourBuilder<ProbeBehaviour>& b) {
    b.field("tag", &ProbeBehaviour::tag).field("weight", &ProbeBehaviour::weight);
  }
};

// A component of the animator's object that listens to `state` (all states when empty) from
// its start; writes "listener:<state>".
struct StateListener : Component, StateBehaviour {
  std::string state;
  void onStart() override {
    if (auto* a = object().getComponent<Animator>()) a->addStateListener(*this, state);
  }
  void onStateEnter(Animator&, std::string_view s) override {
    heard().push_back("listener:" + std::string(s));
  }
  static void describe(ClassBuilder<StateListener>& b) { b.field("state", &StateListener::state); }
};

class AnimTest : public ::testing::Test {
 protected:
  AnimTest() {
    heard().clear();
    registerAnimClasses(world.classes());
    world.classes().add<StateListener>("StateListener");
    anim = installAnimation(world, AssetRoot(assets.path()));
    anim->behaviours().add<ProbeBehaviour>("probe");
  }

  // An object with an animator playing the controller registered from `text` under `path`.
  Animator& animated(const std::string& text, const std::string& path = "test") {
    anim->addText(path, text);
    SceneObject& o = world.createObject("unit");
    auto& a = o.addComponent<Animator>();
    a.controller = path;
    return a;
  }
  void frames(int n, double seconds = 0.1) {
    for (int i = 0; i < n; ++i) world.frame(seconds);
  }
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  std::unique_ptr<AnimControllerLibrary> anim;  // outlives the world
  World world{{.echoLog = false}};
};

}  // namespace horde::test
