// Frame loop and tag search costs over a city-sized crowd.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace horde {
namespace {

constexpr int kObjects = 5000;
constexpr int kTagEvery = 5;  // one object in five carries the searched tag

// Walks its object a little every physics step.
struct Walker : Component {
  static void describe(ClassBuilder<Walker>&) {}
  void onStep() override {
    Transform& t = transform();
    t.setLocalPosition(t.localPosition() + velocity * static_cast<float>(world().deltaTime()));
  }
  glm::vec3 velocity{1.0f, 0.0f, 0.5f};
};

// Per-object cost of one physics step: every frame of 0.02 s runs exactly one step.
void BM_StepFrame(benchmark::State& state) {
  World world({.echoLog = false});
  world.classes().add<Walker>("Walker");
  for (int i = 0; i < kObjects; ++i) world.createObject("walker").addComponent<Walker>();
  world.frame(0.02);  // starts every walker
  const uint64_t stepsBefore = world.stepCount();
  for (auto _ : state) world.frame(0.02);
  if (world.stepCount() - stepsBefore != static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("a frame did not run exactly one step");
  // Time per object-step (inverted rate: seconds per unit of work).
  state.counters["per_object_step"] = benchmark::Counter(
      kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["objects"] = benchmark::Counter(kObjects);
}
BENCHMARK(BM_StepFrame)->Unit(benchmark::kMicrosecond);

World& taggedWorld() {
  static World* world = [] {
    auto* w = new World({.echoLog = false});
    for (int i = 0; i < kObjects; ++i) {
      SceneObject& o = w->createObject("citizen");
      if (i % kTagEvery == 0) o.setTag("Human");
    }
    return w;
  }();
  return *world;
}

void BM_FindWithTag(benchmark::State& state) {
  World& world = taggedWorld();
  for (auto _ : state) {
    auto found = world.findWithTag("Human");
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["per_match"] =
      benchmark::Counter(kObjects / kTagEvery, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindWithTag)->Unit(benchmark::kMicrosecond);

void BM_ForEachWithTag(benchmark::State& state) {
  World& world = taggedWorld();
  for (auto _ : state) {
    float sum = 0;
    world.forEachWithTag("Human", [&](SceneObject& o) { sum += o.transform().localPosition().x; });
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_match"] =
      benchmark::Counter(kObjects / kTagEvery, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_ForEachWithTag)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horde
