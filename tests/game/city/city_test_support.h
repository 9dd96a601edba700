#pragma once
// A quiet world for the city's life and view: the UI, animation, look and physics modules, the
// walker, view and skin classes, the repository's materials (so the see-through and solid
// looks are the shipped ones), a pedestrian controller with every state a walker plays, a
// preference store that counts its saves, and a screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/core/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_module.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/menu/modules.h"
#include "game/menu/register_menu_style.h"
#include "game/presentation/register_view.h"
#include "game/world/register_walkers.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

// Every state a pedestrian can be told to play.
inline constexpr const char* kHumanController = R"({
  "defaultState": "HumanIdle00",
  "states": [
    {"name": "HumanIdle00", "clip": {"length": 2, "loop": true}},
    {"name": "HumanIdle01", "clip": {"length": 2, "loop": true}},
    {"name": "HumanIdle04", "clip": {"length": 2, "loop": true}},
    {"name": "HumanIdle05", "clip": {"length": 2, "loop": true}},
    {"name": "HumanWalkingM01", "clip": {"length": 1, "loop": true}},
    {"name": "HumanWalkingF01", "clip": {"length": 1, "loop": true}},
    {"name": "HumanRunningM01", "clip": {"length": 1, "loop": true}},
    {"name": "HumanRunningF01", "clip": {"length": 1, "loop": true}},
    {"name": "HumanDying1", "clip": {"length": 1}},
    {"name": "HumanDying2", "clip": {"length": 1}},
    {"name": "HumanDying3", "clip": {"length": 1}}
  ]
})";

// A preference store that writes down the "StyleUnlocked" text at each save request.
class CountingStore final : public PreferenceStore {
 public:
  int getInt(std::string_view key) override { return inner.getInt(key); }
  void setInt(std::string_view key, int value) override { inner.setInt(key, value); }
  std::string getString(std::string_view key, std::string_view fallback) override {
    return inner.getString(key, fallback);
  }
  void setString(std::string_view key, std::string_view value) override {
    inner.setString(key, value);
  }
  void deleteAll() override { inner.deleteAll(); }
  void save() override { savedTexts.push_back(inner.getString("StyleUnlocked", "<absent>")); }
  bool hasKey(std::string_view key) override { return inner.hasKey(key); }
  std::vector<Entry> entries() override { return inner.entries(); }

  MemoryStore inner;
  std::vector<std::string> savedTexts;
};

class CityTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  CityTest() {
    Modules::resetStatics();
    ClassRegistry& c = world.classes();
    registerUiClasses(c);
    registerAnimClasses(c);
    registerRenderClasses(c);
    registerPhysicsClasses(c);
    registerWalkerClasses(c);
    registerViewClasses(c);
    registerMenuStyleClasses(c);
    anim = installAnimation(world, AssetRoot(assets.path()));
    anim->addText("human", kHumanController);
    render = installRender(world, AssetRoot(AssetRoot::defaultRoot()));
    physics = installPhysics(world);
    world.provide<PreferenceStore>(&store);
    world.provide<Screen>(&screen);
    ui = installUi(world);
  }
  ~CityTest() override { Modules::resetStatics(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kFrame);
  }
  // Runs frames of 1/60 s until the game clock has advanced by `seconds`.
  void run(double seconds) {
    const double end = world.time() + seconds;
    while (world.time() < end - 1e-9) world.frame(kFrame);
  }
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  // The services outlive the world; physics and the UI system go first.
  std::unique_ptr<AnimControllerLibrary> anim;
  std::unique_ptr<RenderAssets> render;
  CountingStore store;
  Screen screen;
  World world{{.echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<UiSystem> ui;
};

}  // namespace horde::test
