// The city: 200 x 200 m of ground with an 8 x 8 grid of 17 m blocks and 8 m streets. Crowds of
// agents each chase a target circling near its start, or hordes pack round leaders walking the
// streets; either way the destinations are re-set every physics step as the zombies do. The
// figure is the cost of one step per agent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"

namespace horde {
namespace {

constexpr float kCity = 200, kPitch = 25, kBlock = 17;

NavBuildInput cityInput() {
  NavBuildInput in;
  in.surfaces.push_back({glm::translate(glm::mat4(1.0f), {0, -0.1f, 0}), {}, {kCity, 0.2f, kCity}});
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const glm::vec3 c(-kCity / 2 + kPitch * (i + 0.5f), 10, -kCity / 2 + kPitch * (j + 0.5f));
      in.obstacles.push_back({glm::translate(glm::mat4(1.0f), c), {}, {kBlock, 20, kBlock}});
    }
  return in;
}

// Argument: build threads (0: one per core, at most 8).
void BM_CityMeshBuild(benchmark::State& state) {
  const NavBuildInput in = cityInput();
  NavSettings settings;
  settings.buildThreads = static_cast<int>(state.range(0));
  int polys = 0;
  for (auto _ : state) {
    std::string error;
    auto mesh = NavMesh::build(in, settings, error);
    if (!mesh) state.SkipWithError(error.c_str());
    polys = mesh ? mesh->polygonCount() : 0;
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_CityMeshBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A world with the city and `n` agents on its streets.
struct City {
  explicit City(int n) : City() {
    // Agents along the streets (the lines between the blocks), spread over the whole city.
    for (int k = 0; k < n; ++k) {
      const float along = -kCity / 2 + 2 + std::fmod(k * 7.31f, kCity - 4);
      const float street = -kCity / 2 + kPitch * static_cast<float>(k % 9) + (k % 9 == 0 ? 2 : 0) -
                           (k % 9 == 8 ? 2 : 0);
      addAgent(k % 2 ? glm::vec3(along, 0, street) : glm::vec3(street, 0, along));
      phase.push_back(static_cast<float>(k) * 0.37f);
    }
  }
  City() {
    world.log().setEcho(false);
    registerNavClasses(world.classes());
    nav = &installNavigation(world);
    SceneObject& g = world.createObject("Ground");
    g.transform().setPosition({0, -0.1f, 0});
    g.addComponent<NavSurface>().size = {kCity, 0.2f, kCity};
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        SceneObject& b = world.createObject("Block");
        b.transform().setPosition(
            {-kCity / 2 + kPitch * (i + 0.5f), 10, -kCity / 2 + kPitch * (j + 0.5f)});
        b.addComponent<NavObstacle>().size = {kBlock, 20, kBlock};
      }
  }
  NavAgent& addAgent(const glm::vec3& p) {
    SceneObject& o = world.createObject("Zombie");
    o.transform().setPosition(p);
    agents.push_back(&o.addComponent<NavAgent>());
    homes.push_back(p);
    return *agents.back();
  }
  // Every agent's target: 3 m from its home, going round at 0.5 rad/s (1.5 m/s).
  void aim() {
    const float t = static_cast<float>(world.time());
    for (size_t k = 0; k < agents.size(); ++k) {
      const float a = phase[k] + 0.5f * t;
      agents[k]->setDestination(homes[k] + glm::vec3(3 * std::cos(a), 0, 3 * std::sin(a)));
    }
  }
  void step() {
    aim();
    world.frame(world.fixedDeltaTime());
  }

  World world;
  NavSystem* nav = nullptr;
  std::vector<NavAgent*> agents;
  std::vector<glm::vec3> homes;
  std::vector<float> phase;
};

// Time per agent of the measured steps (state.range(0) agents), and full plans per step.
void reportSteps(benchmark::State& state, const NavStats& before, const NavStats& after) {
  const double steps = static_cast<double>(state.iterations());
  state.counters["per_agent"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * steps,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["plans_per_step"] =
      static_cast<double>(after.fullPlans - before.fullPlans) / steps;
}

void BM_CrowdRetargetedEveryStep(benchmark::State& state) {
  City city(static_cast<int>(state.range(0)));
  for (int i = 0; i < 250; ++i) city.step();  // plans made, crowd under way
  const NavStats before = city.nav->stats();
  for (auto _ : state) city.step();
  const NavStats& after = city.nav->stats();
  reportSteps(state, before, after);
  state.counters["retargets_per_step"] = static_cast<double>(after.retargets - before.retargets) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdRetargetedEveryStep)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// Hordes as in a match: four leaders each walk round a ring of streets (200 m, at 3 m/s) and
// their zombies, starting strung out behind them, each head for one of nine formation points
// around their leader (picked anew every 4 s) with the zombies' settings. They soon pack into
// dense clumps that share destinations: the hard case for neighbour avoidance.
struct Hordes {
  static constexpr int kHordes = 4;
  static constexpr float kRing = 50, kLeaderSpeed = 3;
  explicit Hordes(int n) {
    for (int k = 0; k < n; ++k) {
      const int h = k % kHordes, i = k / kHordes;
      // Strung out behind the leader: a row of six, half a metre apart, every metre.
      const glm::vec3 p = ringPoint(h, -1.0f - static_cast<float>(i / 6)) +
                          glm::vec3(static_cast<float>(i % 6) - 2.5f, 0, 0) * 0.5f;
      NavAgent& a = city.addAgent(p);
      a.speed = 6.5f;
      a.acceleration = 24;
      a.radius = 0.4f;
      a.stoppingDistance = 0.3f;
    }
  }
  // The point `d` metres along horde h's ring (a square round one block).
  glm::vec3 ringPoint(int h, float d) const {
    const float x0 = h % 2 ? 0.0f : -75.0f, z0 = h / 2 ? 0.0f : -75.0f;
    d = std::fmod(d, 4 * kRing);
    if (d < 0) d += 4 * kRing;
    const int side = static_cast<int>(d / kRing);
    const float f = d - static_cast<float>(side) * kRing;
    switch (side) {
      case 0:
        return {x0 + f, 0, z0};
      case 1:
        return {x0 + kRing, 0, z0 + f};
      case 2:
        return {x0 + kRing - f, 0, z0 + kRing};
      default:
        return {x0, 0, z0 + kRing - f};
    }
  }
  void step() {
    const float t = static_cast<float>(city.world.time());
    for (size_t k = 0; k < city.agents.size(); ++k) {
      const int h = static_cast<int>(k % kHordes);
      const uint32_t round = static_cast<uint32_t>((t + static_cast<float>(k % 16) * 0.25f) / 4);
      const uint32_t pick = (static_cast<uint32_t>(k) * 2654435761u + round * 40503u) >> 7;
      const glm::vec3 offset(static_cast<float>(pick % 3) - 1, 0,
                             static_cast<float>(pick / 3 % 3) - 1);
      city.agents[k]->setDestination(ringPoint(h, kLeaderSpeed * t) + offset * 2.0f);
    }
    city.world.frame(city.world.fixedDeltaTime());
  }
  City city;
};

void BM_HordesFollowingLeaders(benchmark::State& state) {
  Hordes hordes(static_cast<int>(state.range(0)));
  for (int i = 0; i < 500; ++i) hordes.step();  // packed into clumps
  const NavStats before = hordes.city.nav->stats();
  for (auto _ : state) hordes.step();
  reportSteps(state, before, hordes.city.nav->stats());
}
BENCHMARK(BM_HordesFollowingLeaders)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The step in which every agent of the crowd plans from scratch (a scene's first step).
void BM_CrowdFirstPlans(benchmark::State& state) {
  City city(static_cast<int>(state.range(0)));
  city.step();
  for (auto _ : state) {
    state.PauseTiming();
    for (NavAgent* a : city.agents) a->resetPath();
    state.ResumeTiming();
    city.step();
  }
  state.counters["per_agent"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdFirstPlans)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horde
