// Whole desktop frames (world frame, render, GPU finish) of a city street full of zombies,
// under whatever display DISPLAY names (run it under Xvfb for software GL). Reports the draw
// calls per frame beside the time: they must not grow with the number of zombies.
//   xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 3
//   build/bench/bench/render_gl/horde_bench_render_gl
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/anim/anim_library.h"
#include "engine/anim/anim_module.h"
#include "engine/anim/animator.h"
#include "engine/core/screen.h"
#include "engine/platform/desktop_window.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace horde {
namespace {

namespace fs = std::filesystem;

// Assets of the benchmark: a walking controller and a material.
fs::path benchAssets() {
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("horde_render_bench_" + std::to_string(getpid()));
    fs::create_directories(d / "anim");
    fs::create_directories(d / "materials");
    std::ofstream(d / "anim" / "walker.json") << R"({
      "parameters": [{"name": "run", "type": "bool", "default": false}],
      "defaultState": "idle",
      "states": [{"name": "idle", "clip": {"length": 1.6, "loop": true}},
                 {"name": "run", "clip": {"length": 0.8, "loop": true}},
                 {"name": "atk", "clip": {"length": 0.6, "loop": true}}],
      "transitions": [{"from": "idle", "to": "run", "conditions": [{"parameter": "run", "mode": "if"}]}]
    })";
    std::ofstream(d / "materials" / "skin.json") << R"({"shader": "standard"})";
    std::ofstream(d / "materials" / "city.json")
        << R"({"shader": "standard", "colors": {"color": [0.8, 0.78, 0.74, 1]}})";
    return d;
  }();
  return dir;
}

DesktopWindow& window() {
  static DesktopWindow w(
      WindowDef{.title = "horde bench", .width = 1280, .height = 720, .vsync = false});
  return w;
}

struct Scene {
  World world{WorldDef{.echoLog = false}};
  Screen screen{1280, 720};
  std::unique_ptr<RenderAssets> assets;
  std::unique_ptr<AnimControllerLibrary> anim;
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<GlRenderer> renderer;

  explicit Scene(int zombies) {
    registerRenderClasses(world.classes());
    registerAnimClasses(world.classes());
    registerUiClasses(world.classes());
    world.provide<Screen>(&screen);
    assets = installRender(world, AssetRoot(benchAssets()));
    anim = installAnimation(world, AssetRoot(benchAssets()));
    ui = installUi(world);
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setPosition({0, 34, -30});
    cam.transform().setLocalEulerAngles({50, 0, 0});
    SceneObject& sun = world.createObject("Sun");
    sun.addComponent<Light>();
    sun.transform().setLocalEulerAngles({50, 30, 0});
    SceneObject& ground = world.createObject("Ground");
    auto& g = ground.addComponent<MeshRenderer>();
    g.meshPath = "plane";
    g.materialPath = "city";
    ground.transform().setLocalScale({20, 1, 20});
    for (int i = 0; i < 24; ++i) {
      SceneObject& b = world.createObject("building");
      auto& r = b.addComponent<MeshRenderer>();
      r.meshPath = i % 3 ? "meshes/building" : "meshes/tower";
      r.materialPath = "city";
      const float x = static_cast<float>(i % 6 - 3) * 16 + 8,
                  z = static_cast<float>(i / 6) * 16 + 30;
      b.transform().setPosition({x, 6, z});
      b.transform().setLocalScale({10, 12, 10});
    }
    // The horde: kinds mixed, each zombie with its own material copy showing its horde's skin.
    // As in the game, the animator sits on the zombie and the drawn body is its child.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(zombies))));
    const float spacing = std::min(1.2f, 50.0f / static_cast<float>(side));
    for (int i = 0; i < zombies; ++i) {
      SceneObject& z = world.createObject("zombie");
      SceneObject& body = world.createObject("body");
      body.transform().setParent(&z.transform(), false);
      auto& r = body.addComponent<MeshRenderer>();
      r.meshPath = "meshes/zombie" + std::to_string(i % 5);
      r.materialPath = "skin";
      r.material().setMainTexture("textures/skins/enemy" + std::to_string(i % 8));
      auto& a = z.addComponent<Animator>();
      a.controller = "walker";
      if (i % 3) a.setBool("run", true);
      z.transform().setPosition({(static_cast<float>(i % side) - side * 0.5f) * spacing, 0,
                                 (static_cast<float>(i / side) - side * 0.5f) * spacing});
      z.transform().setLocalEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
    }
    renderer = std::make_unique<GlRenderer>(world);
  }
  // The objects go before the services they use (the UI system, the animation library).
  ~Scene() { world.close(); }
};

void BM_DesktopFrame(benchmark::State& state) {
  DesktopWindow& w = window();
  Scene scene(static_cast<int>(state.range(0)));
  struct Ignore : WindowEvents {
  } ignore;
  for (auto _ : state) {
    w.pollEvents(ignore);
    scene.world.frame(1.0 / 60);
    scene.renderer->render(1280, 720);
    scene.renderer->finish();
    w.swap();
  }
  const RenderStats& s = scene.renderer->stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["mesh_draws"] = s.sceneDrawCalls;
  state.counters["shadow_draws"] = s.shadowDrawCalls;
  state.counters["instances"] = s.instances;
  state.counters["zombies"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DesktopFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The CPU side of the same frames: gathering every mesh renderer into the instanced draw
// lists (culling, posing, batching), without GL drawing. per_unit is the time per zombie.
void BM_DrawLists(benchmark::State& state) {
  window();
  Scene scene(static_cast<int>(state.range(0)));
  scene.world.frame(1.0 / 60);
  scene.renderer->render(1280, 720);  // textures and meshes are made on the first frame
  for (auto _ : state) scene.renderer->buildDrawLists(1280, 720);
  const RenderStats& s = scene.renderer->stats();
  state.counters["batches"] = s.batches;
  state.counters["instances"] = s.instances;
  state.counters["per_unit"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawLists)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horde
