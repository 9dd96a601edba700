#pragma once
// Shared pieces of the core tests: a quiet world, a journal that test components write their
// hooks into, and a component that records every lifecycle hook.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace horde::test {

// What the test components did, in the order the world made them do it.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}
inline void note(std::string line) {
  journal().push_back(std::move(line));
}

// Writes "<object>.<hook>" for every lifecycle hook.
struct Recorder : Component {
  static void describe(ClassBuilder<Recorder>& b) { b.op("ping", &Recorder::ping); }
  void ping() { mark("invoke"); }
  void mark(const char* what) { note(object().name() + "." + what); }
  void onCreated() override { mark("created"); }
  void onStart() override { mark("start"); }
  void onStep() override { mark("step"); }
  void onUpdate() override { mark("update"); }
  void onLateUpdate() override { mark("late"); }
  void onGui() override { mark("gui"); }
  void onDestroyed() override { mark("destroyed"); }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    journal().clear();
    world.classes().add<Recorder>("Recorder");
  }
  void frames(int n, double seconds = 1.0 / 60) {
    for (int i = 0; i < n; ++i) world.frame(seconds);
  }
  // Error lines written since `mark` (a log size taken earlier).
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }
  bool errorSince(size_t mark, std::string_view needle) {
    for (const std::string& e : errorsSince(mark))
      if (e.find(needle) != std::string::npos) return true;
    return false;
  }

  World world{{.echoLog = false}};
};

}  // namespace horde::test
