#pragma once
// The whole app without its window, commanded through the driver as a player would: a memory
// (or on-disk) store, a fixed date, and the repo's assets or a throwaway assets root.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"

namespace horde::test {

using nlohmann::json;

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // Boots the app on `assets` (empty: the repo's assets) at the build's first scene, with the
  // store in memory or, given `dataDir`, in that folder (a later start there is the next run).
  void start(const std::filesystem::path& assets = {}, const std::filesystem::path& dataDir = {});
  // Boots on the repo's assets and goes straight to the menu, skipping the loading screen.
  void startInMenu();

  // The answer of a command that must succeed (a refusal is a test failure).
  json ok(const json& cmd);
  // The error text of a command that must be refused.
  std::string refused(const json& cmd);

  void step(int frames = 1) { ok({{"cmd", "step"}, {"frames", frames}}); }
  void run(double seconds) { ok({{"cmd", "run"}, {"seconds", seconds}}); }
  void load(const std::string& scene) { ok({{"cmd", "load"}, {"scene", scene}}); }
  // Loads `scene` when the driver accepts it; false, with the refusal in `error`, when not.
  bool tryLoad(const std::string& scene, std::string& error);
  std::string scene() { return ok({{"cmd", "scene"}})["scene"]; }
  void key(const std::string& name) { ok({{"cmd", "key"}, {"key", name}}); }
  void click(const std::string& path) { ok({{"cmd", "click"}, {"path", path}}); }
  // Whether a button is on screen for a player to press.
  bool clickable(const std::string& path);

  // Objects by path, hidden ones included.
  bool exists(const std::string& path);
  bool active(const std::string& path);
  json get(const std::string& path, const std::string& component, const std::string& field);
  void set(const std::string& path, const std::string& component, const std::string& field,
           const json& value);
  void call(const std::string& path, const std::string& component, const std::string& method,
            const json& args = json::array());
  std::string text(const std::string& path) { return get(path, "Text", "text"); }
  // Active objects with the tag.
  size_t countTagged(const std::string& tag);

  // The stored integer (0 when absent or a text), and whether the key exists.
  int pref(const std::string& key);
  bool hasPref(const std::string& key);
  void setPref(const std::string& key, int value);
  void setPrefText(const std::string& key, const std::string& value);
  // Host calls of `method` made so far, each as its argument list.
  std::vector<std::vector<std::string>> calls(const std::string& method);
  // A callback from the host to the app-services object, delivered between frames.
  void hostSends(const std::string& method, const std::string& arg = "");

  int infoCount(std::string_view text) const;
  int errorCount(std::string_view needle) const;

  std::unique_ptr<GameApp> app;
  std::unique_ptr<Driver> driver;
};

}  // namespace horde::test
