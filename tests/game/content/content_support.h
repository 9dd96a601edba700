#pragma once
// The shipped game on the repository's assets: a booted app with preferences in memory, and
// the error lines it wrote.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"

namespace horde::test {

class ContentTest : public ::testing::Test {
 protected:
  explicit ContentTest(uint64_t seed = 11) {
    resetStatics();
    app =
        std::make_unique<GameApp>(GameOptions{.seed = seed, .memoryStore = true, .echoLog = false});
    app->boot();
  }
  ~ContentTest() override {
    app.reset();
    resetStatics();
  }

  static void resetStatics() {
    UIData::resetStatics();
    Modules::resetStatics();
  }

  World& world() { return app->world(); }

  // Error lines written since log position `mark`.
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world().log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  std::unique_ptr<GameApp> app;
};

}  // namespace horde::test
