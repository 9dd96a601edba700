// The city: 200 x 200 m of ground with an 8 x 8 grid of 17 m blocks and 8 m streets. Crowds of
// agents each chase a target circling near its start, re-set every physics step as the zombies
// do; the figure is the cost of one step per agent.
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
  explicit City(int n) {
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
    // Agents along the streets (the lines between the blocks), spread over the whole city.
    for (int k = 0; k < n; ++k) {
      const float along = -kCity / 2 + 2 + std::fmod(k * 7.31f, kCity - 4);
      const float street = -kCity / 2 + kPitch * static_cast<float>(k % 9) + (k % 9 == 0 ? 2 : 0) -
                           (k % 9 == 8 ? 2 : 0);
      const glm::vec3 p = k % 2 ? glm::vec3(along, 0, street) : glm::vec3(street, 0, along);
      SceneObject& o = world.createObject("Zombie");
      o.transform().setPosition(p);
      agents.push_back(&o.addComponent<NavAgent>());
      homes.push_back(p);
      phase.push_back(static_cast<float>(k) * 0.37f);
    }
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

void BM_CrowdRetargetedEveryStep(benchmark::State& state) {
  City city(static_cast<int>(state.range(0)));
  for (int i = 0; i < 250; ++i) city.step();  // plans made, crowd under way
  const NavStats before = city.nav->stats();
  for (auto _ : state) city.step();
  const NavStats& after = city.nav->stats();
  const double steps = static_cast<double>(state.iterations());
  state.counters["per_agent"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * steps,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["plans_per_step"] =
      static_cast<double>(after.fullPlans - before.fullPlans) / steps;
  state.counters["retargets_per_step"] =
      static_cast<double>(after.retargets - before.retargets) / steps;
}
BENCHMARK(BM_CrowdRetargetedEveryStep)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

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
