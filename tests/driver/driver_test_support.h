#pragma once
// Shared pieces of the driver tests: a component reachable through every driver command, a
// small build of scenes that use it, and a booted app with its driver.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

using nlohmann::json;

// Fields of several kinds, operations with arguments, a host call, random draws while
// `rolling`, and a count of Space key-downs.
struct Gadget : Component {
  int count = 0;
  double speed = 1.5;
  std::string label = "idle";
  glm::vec3 offset{0};
  ObjectRef target;
  CompRef<Gadget> peer;
  bool rolling = false;
  std::vector<int> draws;
  int spaceDowns = 0;
  std::vector<std::string> heard;

  void add(int n) { count += n; }
  void rename(std::string text, ObjectRef who) {
    label = std::move(text);
    target = who;
  }
  void onHost(std::string arg) { heard.push_back(std::move(arg)); }
  void callHost(std::string method, std::string arg) {
    auto* host = world().service<HostBridge>();
    if (auto activity = host->currentActivity())
      host->callStatic(*activity, method, std::span<const std::string>(&arg, 1));
  }
  void onStep() override {
    if (rolling) draws.push_back(world().random().range(0, 1'000'000));
  }
  void onUpdate() override {
    if (world().input().keyDown(Key::Space)) ++spaceDowns;
  }

  static void describe(ClassBuilder<Gadget>& b) {
    b.field("count", &Gadget::count)
        .field("speed", &Gadget::speed)
        .field("label", &Gadget::label)
        .field("offset", &Gadget::offset)
        .field("target", &Gadget::target)
        .field("peer", &Gadget::peer)
        .field("rolling", &Gadget::rolling)
        .hidden("draws", &Gadget::draws)
        .hidden("spaceDowns", &Gadget::spaceDowns)
        .hidden("heard", &Gadget::heard)
        .op("add", &Gadget::add)
        .op("rename", &Gadget::rename)
        .op("onHost", &Gadget::onHost)
        .op("callHost", &Gadget::callHost);
  }
};

// boot: the app-services object; menu: texts and buttons; arena: objects to find and move.
inline void writeDriverScenes(const TempAssets& assets) {
  assets.scene("boot", R"({"objects": [
    {"name": "UIData", "components": [{"type": "Gadget"}]},
    {"name": "Title", "components": [{"type": "Text", "text": "Horde"}]}]})");
  assets.scene("menu", R"({"objects": [
    {"name": "UIData", "components": [{"type": "Gadget"}]},
    {"name": "Canvas", "children": [
      {"name": "Title", "components": [{"type": "Text", "text": "Menu"}]},
      {"name": "Muted", "components": [{"type": "Text", "text": "off", "enabled": false}]},
      {"name": "Play", "components": [{"type": "Button", "onClickObject": {"ref": "UIData"},
          "onClickComponent": "Gadget", "onClickOperation": "add", "onClickArgument": "5"}],
        "children": [{"name": "Label", "components": [{"type": "Text", "text": "Go"}]}]},
      {"name": "Secret", "active": false, "components": [{"type": "Button",
          "onClickObject": {"ref": "UIData"}, "onClickComponent": "Gadget",
          "onClickOperation": "add", "onClickArgument": "100"}]},
      {"name": "Locked", "components": [{"type": "Button", "interactable": false,
          "onClickObject": {"ref": "UIData"}, "onClickComponent": "Gadget",
          "onClickOperation": "add", "onClickArgument": "1000"}]}]}]})");
  assets.scene("arena", R"({"objects": [
    {"name": "UIData", "components": [{"type": "Gadget"}]},
    {"name": "Zombie", "tag": "Enemy", "position": [1, 0, 0],
     "components": [{"type": "Gadget", "count": 1}]},
    {"name": "Zombie", "tag": "Enemy", "position": [2, 0, 0], "active": false},
    {"name": "Boss", "tag": "Enemy", "position": [10, 0, 0], "rotation": [0, 90, 0],
     "scale": [2, 2, 2], "children": [{"name": "Hand", "position": [1, 0, 0]}]},
    {"name": "Civilian", "tag": "Human"}]})");
}

// A booted app over `assets` with Gadget registered, whose onHost the host may call; quiet,
// preferences in memory.
inline std::unique_ptr<GameApp> bootApp(const std::filesystem::path& assets, uint64_t seed = 7) {
  auto app = std::make_unique<GameApp>(GameOptions{.seed = seed,
                                                   .memoryStore = true,
                                                   .assets = assets,
                                                   .echoLog = false,
                                                   .hostCallbacks = {"onHost"}});
  app->world().classes().add<Gadget>("Gadget");
  app->boot();
  return app;
}

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : assets({"boot", "menu", "arena"}) {
    writeDriverScenes(assets);
    app = bootApp(assets.path());
    driver = std::make_unique<Driver>(*app);
  }

  // The answer to `line`, which must be one line of JSON with an "ok" flag.
  json ask(const std::string& line) {
    const std::string answer = driver->handleLine(line);
    EXPECT_EQ(answer.find('\n'), std::string::npos);
    json j = json::parse(answer, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << answer;
    EXPECT_TRUE(j.is_object() && j.contains("ok") && j["ok"].is_boolean()) << answer;
    return j;
  }
  // The answer to a command that must succeed.
  json ok(const std::string& line) {
    json j = ask(line);
    EXPECT_EQ(j.value("ok", false), true) << line << "\n -> " << j.dump();
    return j;
  }
  // The error of a command that must be refused.
  std::string refused(const std::string& line) {
    json j = ask(line);
    EXPECT_EQ(j.value("ok", true), false) << line << "\n -> " << j.dump();
    return j.value("error", "");
  }
  Gadget& gadget(std::string_view path) {
    SceneObject* o = app->world().find(path);
    Gadget* g = o ? o->getComponent<Gadget>() : nullptr;
    if (!g) throw std::runtime_error("no Gadget at " + std::string(path));
    return *g;
  }
  uint64_t idOf(std::string_view path) { return app->world().find(path)->id(); }

  TempAssets assets;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<Driver> driver;
};

}  // namespace horde::test
