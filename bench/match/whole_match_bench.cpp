// A whole match of the shipped game, headless, at level 7 (seven rivals): the player's horde
// grown to 300, 1,000 and 3,000 zombies over the district, plus 500 civilians. Every component,
// the physics and the navigation run as in play. The figures are the time of one physics step,
// its share per unit (zombies and civilians on the field), and, at the end, how both grow from
// the smallest horde to the largest.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "app/game_app.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"

namespace horde {
namespace {

constexpr int kLevel = 7;
constexpr int kCivilians = 500;
constexpr double kStep = 0.02;  // one frame of one physics step
constexpr int kWarmSteps = 25;  // the mesh is built and the pools have grown
constexpr float kHalfStreets = 56;

struct Match {
  std::unique_ptr<GameApp> app;
  player* horde = nullptr;
};

// The match scene at kLevel with `zombies` in the player's horde and kCivilians civilians,
// both spread over the streets so that they start apart, as a long match would leave them.
Match startMatch(int zombies) {
  UIData::resetStatics();
  Modules::resetStatics();
  Match m;
  m.app = std::make_unique<GameApp>(GameOptions{.seed = 7, .memoryStore = true, .echoLog = false});
  m.app->boot();
  m.app->store().setInt("level", kLevel);
  World& w = m.app->world();
  w.loadSceneNow("game");
  w.frame(kStep);
  SceneObject* gmObject = w.findFirstWithTag("gameManage");
  gameManage* gm = gmObject ? gmObject->getComponent<gameManage>() : nullptr;
  m.horde = gm ? gm->playerScript.get() : nullptr;
  if (!m.horde) return m;

  // A street point: one of the five streets across, anywhere along it.
  Random& rnd = w.random();
  auto streetPoint = [&] {
    const float streets[] = {-60, -30, 0, 30, 60};
    const float across = streets[rnd.range(0, 5)] + rnd.range(-3.0f, 3.0f);
    const float along = rnd.range(-kHalfStreets, kHalfStreets);
    return rnd.range(0, 2) ? glm::vec3(across, 0, along) : glm::vec3(along, 0, across);
  };
  Transform& marker = m.horde->object().transform();
  const glm::vec3 home = marker.position();
  while (m.horde->zombieCountTemp < zombies) {
    marker.setPosition(streetPoint());  // createZombie puts the new zombie at the marker
    m.horde->createZombie();
  }
  marker.setPosition(home);
  m.horde->scaleCheck();
  SceneObject* citizen[] = {w.loadTemplate("people/citizen0"), w.loadTemplate("people/citizen1")};
  for (int i = 0; i < kCivilians; ++i)
    if (SceneObject* t = citizen[i % 2]) w.instantiate(*t, streetPoint(), glm::quat(1, 0, 0, 0));
  for (int i = 0; i < kWarmSteps; ++i) w.frame(kStep);
  return m;
}

std::map<int, double> g_stepSeconds;  // horde size -> mean seconds per step
std::map<int, double> g_units;        // horde size -> units on the field

void BM_MatchStep(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  Match m = startMatch(zombies);
  if (!m.horde) {
    state.SkipWithError("the match scene has no player's horde");
    return;
  }
  World& w = m.app->world();
  const auto units = [&] {
    return static_cast<double>(w.findWithTag("zombie").size() + w.findWithTag("people").size());
  };
  const double unitsBefore = units();
  state.counters["horde_start"] = m.horde->zombieCountTemp;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) w.frame(kStep);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double unitsAfter = units();
  const double meanUnits = (unitsBefore + unitsAfter) / 2;
  g_stepSeconds[zombies] = seconds / static_cast<double>(state.iterations());
  g_units[zombies] = meanUnits;
  state.counters["units"] = meanUnits;
  state.counters["horde_end"] = m.horde->zombieCountTemp;
  state.counters["per_unit"] = benchmark::Counter(
      meanUnits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MatchStep)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using horde::g_stepSeconds;
  using horde::g_units;
  if (g_stepSeconds.count(300) && g_stepSeconds.count(3000)) {
    const double step = g_stepSeconds[3000] / g_stepSeconds[300];
    const double perUnit =
        (g_stepSeconds[3000] / g_units[3000]) / (g_stepSeconds[300] / g_units[300]);
    std::printf(
        "growth from 300 to 3000 zombies: step time x%.2f (units x%.2f), time per unit x%.2f\n",
        step, g_units[3000] / g_units[300], perUnit);
  }
  return 0;
}
