// Per-frame costs of the look model and its helpers for a crowd: projecting every unit's
// health-bar anchor to the screen, and the camera's smooth follow.
#include <benchmark/benchmark.h>

#include "engine/math/smooth_damp.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"

namespace horde {
namespace {

void BM_WorldToScreenPoint(benchmark::State& state) {
  World world({.echoLog = false});
  registerRenderClasses(world.classes());
  auto assets = installRender(world, AssetRoot("."));
  SceneObject& o = world.createObject("camera");
  o.transform().setPosition({0, 20, -15});
  o.transform().setEulerAngles({50, 0, 0});
  auto& camera = o.addComponent<Camera>();
  std::vector<glm::vec3> points;
  for (int i = 0; i < state.range(0); ++i)
    points.emplace_back(static_cast<float>(i % 40) - 20, 1.5f, static_cast<float>(i / 40) - 10);
  for (auto _ : state) {
    for (const glm::vec3& p : points) benchmark::DoNotOptimize(camera.worldToScreenPoint(p));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldToScreenPoint)->Arg(1000);

void BM_SmoothDamp(benchmark::State& state) {
  glm::vec3 p(0), v(0), goal(50, 0, 80);
  int i = 0;
  for (auto _ : state) {
    p = smoothDamp(p, goal, v, 0.3f, 1 / 60.0f);
    if (++i % 600 == 0) goal = -goal;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SmoothDamp);

}  // namespace
}  // namespace horde
