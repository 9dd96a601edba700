// One physics step: placing every collider, the contact search and the trigger entries (each
// reaching one listener). Reports ns per collider per step.
//  - RandomWalk: N sphere triggers on a random walk in a 200 x 200 m area (sparse).
//  - Hordes: as in a match, 7/8 of N capsule triggers packed in 8 overlapping hordes around
//    leaders that roam the area, the rest scattered and walking, along a row of 16 plain
//    building boxes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
  void advance() {
    Random& r = world.random();
    for (Transform* t : transforms) {
      glm::vec3 p = t->localPosition();
      p.x = std::clamp(p.x + r.range(-kStepLength, kStepLength), 0.0f, kSide);
      p.z = std::clamp(p.z + r.range(-kStepLength, kStepLength), 0.0f, kSide);
      t->setLocalPosition(p);
    }
  }
};

// Warms a scene up (pools, pair sets), then times only the physics step of each iteration
// (`advance` moves the colliders first, untimed) and reports it per collider.
template <class Scene>
void runSteps(benchmark::State& state, Scene& w, int n) {
  for (int i = 0; i < 100; ++i) {
    w.advance();
    w.physics->step();
  }
  const uint64_t entriesBefore = EntryCounter::entries;
  double stepSeconds = 0;
  for (auto _ : state) {
    w.advance();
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

void BM_PhysicsStepRandomWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Walkers w(n);
  runSteps(state, w, n);
}
BENCHMARK(BM_PhysicsStepRandomWalk)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

struct Hordes {
  static constexpr int kHordes = 8;
  static constexpr float kSpacing = 0.9f;  // closer than a diameter: members overlap
  World world{{.seed = 11, .echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
  struct Member {
    Transform* t;
    int horde;  // -1: scattered
    glm::vec3 offset;
  };
  std::vector<Member> members;
  std::vector<glm::vec3> leaders;
  std::vector<float> headings;

  explicit Hordes(int n) {
    registerPhysicsClasses(world.classes());
    world.classes().add<EntryCounter>("EntryCounter");
    physics = installPhysics(world);
    Random& r = world.random();
    // A street front along the south edge: walkers there rub against the walls.
    for (int i = 0; i < 16; ++i) {
      SceneObject& o = world.createObject("building");
      o.transform().setLocalPosition({6.25f + 12.5f * static_cast<float>(i), 4.0f, -6.2f});
      o.addComponent<BoxCollider>().size = {12.0f, 8.0f, 12.0f};
    }
    for (int h = 0; h < kHordes; ++h) {
      leaders.push_back({r.range(40.0f, kSide - 40.0f), 0.0f, r.range(40.0f, kSide - 40.0f)});
      headings.push_back(r.range(0.0f, 6.2831853f));
    }
    const int packed = n - n / 8;
    for (int i = 0; i < n; ++i) {
      const bool scattered = i >= packed;
      const int horde = scattered ? -1 : i % kHordes;
      const int rank = i / kHordes;  // place in a square spiral around the leader
      const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(packed / kHordes))));
      glm::vec3 offset{(static_cast<float>(rank % side) - 0.5f * side) * kSpacing, 0.0f,
                       (static_cast<float>(rank / side) - 0.5f * side) * kSpacing};
      SceneObject& o = world.createObject(scattered ? "civilian" : "zombie");
      o.transform().setLocalPosition(
          scattered ? glm::vec3{r.range(0.0f, kSide), 0.0f, r.range(0.0f, kSide)}
                    : leaders[static_cast<size_t>(horde)] + offset);
      auto& c = o.addComponent<CapsuleCollider>();
      c.radius = scattered ? 0.4f : 0.55f;
      c.height = scattered ? 1.7f : 1.8f;
      c.center = {0.0f, 0.5f * c.height, 0.0f};
      c.isTrigger = true;
      o.addComponent<EntryCounter>();
      members.push_back({&o.transform(), horde, offset});
    }
  }
  void advance() {
    Random& r = world.random();
    for (size_t h = 0; h < leaders.size(); ++h) {
      headings[h] += r.range(-0.05f, 0.05f);
      glm::vec3& l = leaders[h];
      l += kStepLength * glm::vec3{std::cos(headings[h]), 0.0f, std::sin(headings[h])};
      if (l.x < 30 || l.x > kSide - 30 || l.z < 30 || l.z > kSide - 30) headings[h] += 3.1415926f;
    }
    for (Member& m : members) {
      glm::vec3 p = m.t->localPosition();
      if (m.horde < 0) {
        p.x = std::clamp(p.x + r.range(-kStepLength, kStepLength), 0.0f, kSide);
        p.z = std::clamp(p.z + r.range(-kStepLength, kStepLength), 0.0f, kSide);
      } else {
        // Each member jostles around its place in the formation.
        m.offset.x += r.range(-0.3f, 0.3f) * kStepLength;
        m.offset.z += r.range(-0.3f, 0.3f) * kStepLength;
        p = leaders[static_cast<size_t>(m.horde)] + m.offset;
      }
      m.t->setLocalPosition(p);
    }
  }
};

void BM_PhysicsStepHordes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Hordes w(n);
  runSteps(state, w, n);
}
BENCHMARK(BM_PhysicsStepHordes)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horde
