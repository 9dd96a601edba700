// One physics step with N sphere triggers on a random walk in a 200 x 200 m area: placing
// every collider, the contact search and the trigger entries (each reaching one listener).
// Reports ns per collider per step; 1,000 and 2,000 show how the cost grows towards 5,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace horde {
namespace {

constexpr float kSide = 200.0f;
constexpr float kStepLength = 0.03f;  // 1.5 m/s at 50 steps per second

struct EntryCounter : Component {
  static void describe(ClassBuilder<EntryCounter>&) {}
  static inline uint64_t entries = 0;
  void onTriggerEnter(Component&) override { ++entries; }
};

struct Walkers {
  World world{{.seed = 7, .echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
  std::vector<Transform*> transforms;

  explicit Walkers(int n) {
    registerPhysicsClasses(world.classes());
    world.classes().add<EntryCounter>("EntryCounter");
    physics = installPhysics(world);
    transforms.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      SceneObject& o = world.createObject("walker");
      o.transform().setLocalPosition(
          {world.random().range(0.0f, kSide), 0.0f, world.random().range(0.0f, kSide)});
      auto& s = o.addComponent<SphereCollider>();
      s.radius = 0.5f;
      s.isTrigger = true;
      o.addComponent<EntryCounter>();
      transforms.push_back(&o.transform());
    }
  }
  void walk() {
    Random& r = world.random();
    for (Transform* t : transforms) {
      glm::vec3 p = t->localPosition();
      p.x = std::clamp(p.x + r.range(-kStepLength, kStepLength), 0.0f, kSide);
      p.z = std::clamp(p.z + r.range(-kStepLength, kStepLength), 0.0f, kSide);
      t->setLocalPosition(p);
    }
  }
};

void BM_PhysicsStepRandomWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Walkers w(n);
  for (int i = 0; i < 100; ++i) {  // warm up: pools, pair cache, broadphase tree
    w.walk();
    w.physics->step();
  }
  const uint64_t entriesBefore = EntryCounter::entries;
  double stepSeconds = 0;
  for (auto _ : state) {
    w.walk();  // not timed below: only the step counts per collider
    const auto t0 = std::chrono::steady_clock::now();
    w.physics->step();
    stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["colliders"] = n;
  state.counters["ns_per_collider_step"] = stepSeconds * 1e9 / (steps * n);
  state.counters["touching_pairs"] = static_cast<double>(w.physics->stats().touchingPairs);
  state.counters["entries_per_step"] =
      static_cast<double>(EntryCounter::entries - entriesBefore) / steps;
}
BENCHMARK(BM_PhysicsStepRandomWalk)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horde
