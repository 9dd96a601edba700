#pragma once
// The game as the bad inputs meet it: a GameApp over a throwaway assets root (so that a test
// writes the files it needs) or over the game's own assets, with its driver; and what a test
// compares before and after a bad input to show that nothing was lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

using nlohmann::json;

// A quiet game with preferences in memory and a fixed date; `assets` empty: the game's own.
inline std::unique_ptr<GameApp> makeApp(const std::filesystem::path& assets = {}) {
  UIData::resetStatics();
  Modules::resetStatics();
  return std::make_unique<GameApp>(GameOptions{.seed = 11,
                                               .memoryStore = true,
                                               .assets = assets,
                                               .today = CivilDate{2026, 3, 1},
                                               .locale = "en_US",
                                               .echoLog = false});
}

// Everything a bad input must leave as it was: the scene, its objects, the clock, the store.
struct GameState {
  std::string scene;
  std::vector<std::string> objects;  // path#id, in creation order
  uint64_t frame = 0;
  std::vector<std::string> prefs;

  static GameState of(GameApp& app) {
    GameState s;
    s.scene = app.world().sceneName();
    for (SceneObject* o : app.world().objects())
      s.objects.push_back(o->path() + "#" + std::to_string(o->id()));
    s.frame = app.world().frameCount();
    for (const auto& e : app.store().entries())
      s.prefs.push_back(e.key + "=" + (e.isText ? "text:" + e.text : std::to_string(e.intValue)));
    return s;
  }
  bool operator==(const GameState&) const = default;
};

inline void PrintTo(const GameState& s, std::ostream* os) {
  *os << "scene '" << s.scene << "', " << s.objects.size() << " objects, frame " << s.frame << ", "
      << s.prefs.size() << " prefs";
}

// Error lines written since `mark`.
inline std::vector<std::string> errorsSince(const Log& log, size_t mark) {
  std::vector<std::string> out;
  for (const LogLine& l : log.since(mark))
    if (l.level == LogLevel::Error) out.push_back(l.text);
  return out;
}

// A driver answer parsed; a test failure if it is not one line of JSON with an "ok" flag.
inline json answerOf(Driver& driver, const std::string& line) {
  const std::string answer = driver.handleLine(line);
  EXPECT_EQ(answer.find('\n'), std::string::npos);
  json j = json::parse(answer, nullptr, false);
  EXPECT_TRUE(j.is_object() && j.contains("ok") && j["ok"].is_boolean()) << answer.substr(0, 300);
  return j;
}

class GameAppTest : public ::testing::Test {
 protected:
  ~GameAppTest() override {
    app.reset();
    UIData::resetStatics();
    Modules::resetStatics();
  }
  std::unique_ptr<GameApp> app;
};

}  // namespace horde::test
