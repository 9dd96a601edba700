// A whole match of the shipped game, headless, at level 7 (seven rivals): the player's horde
// grown to 500, 1,000, 2,000 and 4,000 zombies over the district, plus 500 civilians. Every
// component, the physics and the navigation run as in play. The figures are the time of one
// physics step and its share per unit (zombies and civilians on the field), the heap allocations
// per step after the warm-up, the resident memory (now and at its peak), and the time of the
// match's own nearest-object searches per unit; at 4,000 the match also runs with the full scan
// instead of the grid. At the end: how the cost per unit grows from 500 to 4,000 zombies (with
// --benchmark_repetitions, also from the least time of each step over the repetitions) and what
// the grid saves over the full scan, in the match and in a round of every possible search.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/game_app.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"
#include "game/units/atk.h"
#include "game/world/people.h"
#include "tests/support/allocation_count.h"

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
Match startMatch(int zombies, NearestSearch search) {
  UIData::resetStatics();
  Modules::resetStatics();
  Match m;
  m.app = std::make_unique<GameApp>(GameOptions{.seed = 7, .memoryStore = true, .echoLog = false});
  m.app->boot();
  // A saved game seven levels in: its level and its coins (a store's first write of a key makes
  // its entry, which a player past the first match never sees again).
  m.app->store().setInt("level", kLevel);
  m.app->store().setInt("coin", 0);
  World& w = m.app->world();
  w.setNearestSearch(search);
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

double units(const World& w) {
  return static_cast<double>(w.findWithTag("zombie").size() + w.findWithTag("people").size());
}

// Resident memory now, from /proc (0 where it cannot be read).
double residentMegabytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0) : 0;
}

double peakResidentMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const char* modeName(NearestSearch s) {
  return s == NearestSearch::Scan ? "scan" : "index";
}

// (horde size, search mode) -> mean seconds per step and units on the field
std::map<std::pair<int, int>, double> g_stepSeconds;
std::map<std::pair<int, int>, double> g_units;
std::map<std::pair<int, int>, double> g_searchSeconds;       // one round of searches
std::map<std::pair<int, int>, double> g_matchSearchSeconds;  // the match's searches per step
// The least time of each step over the repetitions of a case. The match is the same in every
// repetition, so this is its cost with the least disturbance from whatever else the machine runs
// (a shared machine slows whole runs by a third at times).
std::map<std::pair<int, int>, std::vector<double>> g_stepEnvelope;
std::map<std::pair<int, int>, int> g_repetitions;

// Starts the match of a benchmark case, labelled with its search mode; a scene without the
// player's horde skips the case (the returned match has no horde).
Match startCase(benchmark::State& state, int zombies, NearestSearch search) {
  state.SetLabel(modeName(search));
  Match m = startMatch(zombies, search);
  if (!m.horde) state.SkipWithError("the match scene has no player's horde");
  return m;
}

void BM_MatchStep(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  const auto search = static_cast<NearestSearch>(state.range(1));
  Match m = startCase(state, zombies, search);
  if (!m.horde) return;
  World& w = m.app->world();
  const double unitsBefore = units(w);
  state.counters["horde_start"] = m.horde->zombieCountTemp;
  w.setNearestTiming(true);
  const NearestStats searchesBefore = w.nearestStats();
  std::vector<double>& envelope = g_stepEnvelope[std::make_pair(zombies, static_cast<int>(search))];
  envelope.reserve(static_cast<size_t>(state.max_iterations));  // its growth is not the match's
  const uint64_t allocsBefore = allocationCount();
  size_t step = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto s0 = std::chrono::steady_clock::now();
    w.frame(kStep);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
    if (step == envelope.size()) envelope.push_back(t);
    envelope[step] = std::min(envelope[step], t);
    ++step;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const NearestStats& searchesAfter = w.nearestStats();
  const double steps = static_cast<double>(state.iterations());
  const double allocs = static_cast<double>(allocationCount() - allocsBefore);
  const double meanUnits = (unitsBefore + units(w)) / 2;
  const auto key = std::make_pair(zombies, static_cast<int>(search));
  ++g_repetitions[key];
  g_stepSeconds[key] = seconds / steps;
  g_units[key] = meanUnits;
  g_matchSearchSeconds[key] = (searchesAfter.seconds - searchesBefore.seconds) / steps;
  // The nearest-object searches the match made, and their time per unit of the step.
  state.counters["searches_per_step"] =
      static_cast<double>(searchesAfter.searches - searchesBefore.searches) / steps;
  state.counters["search_us_per_unit"] = g_matchSearchSeconds[key] / meanUnits * 1e6;
  state.counters["units"] = meanUnits;
  state.counters["horde_end"] = m.horde->zombieCountTemp;
  state.counters["per_unit"] = benchmark::Counter(
      meanUnits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] = allocs / steps;
  state.counters["rss_MB"] = residentMegabytes();
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_MatchStep)
    ->Args({500, static_cast<int>(NearestSearch::Index)})
    ->Args({1000, static_cast<int>(NearestSearch::Index)})
    ->Args({2000, static_cast<int>(NearestSearch::Index)})
    ->Args({4000, static_cast<int>(NearestSearch::Index)})
    ->Args({4000, static_cast<int>(NearestSearch::Scan)})
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A long stretch of the match (15 s of play), for the heap. A step that allocates is one where
// the horde outgrew a list or a pool, or where something happened for the first time (a rival
// beaten, say): the allocations per step fall as the match goes on.
void BM_MatchAllocations(benchmark::State& state) {
  constexpr int64_t kFirstSteps = 150;  // the length of the timed match above
  const int zombies = static_cast<int>(state.range(0));
  Match m = startCase(state, zombies, NearestSearch::Index);
  if (!m.horde) return;
  World& w = m.app->world();
  state.counters["horde_start"] = m.horde->zombieCountTemp;
  uint64_t first = 0, total = 0;
  int64_t step = 0, allocating = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    w.frame(kStep);
    const uint64_t made = allocationCount() - before;
    total += made;
    if (step < kFirstSteps) first += made;
    allocating += made > 0;
    ++step;
  }
  const double steps = static_cast<double>(step);
  state.counters["horde_end"] = m.horde->zombieCountTemp;
  state.counters["allocs_per_step"] = static_cast<double>(total) / steps;
  state.counters["first_150_per_step"] = static_cast<double>(first) / double(kFirstSteps);
  state.counters["after_150_per_step"] =
      static_cast<double>(total - first) / (steps - double(kFirstSteps));
  state.counters["steps_allocating"] = static_cast<double>(allocating) / steps;
}
BENCHMARK(BM_MatchAllocations)
    ->Arg(500)
    ->Arg(4000)
    ->Iterations(750)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The searches alone: after each step, every civilian looks for the nearest zombie to flee and
// every ranged zombie for the nearest rival to shoot, as the game does (civilians every step,
// ranged zombies on their cooldown, so this round is the most a step can ask). The time covers
// bringing the index up to date after the step's moves.
void BM_NearestSearches(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  const auto search = static_cast<NearestSearch>(state.range(1));
  Match m = startCase(state, zombies, search);
  if (!m.horde) return;
  World& w = m.app->world();
  std::vector<CompRef<people>> civilians;
  std::vector<CompRef<atk>> shooters;
  size_t searches = 0;
  double seconds = 0, fleeSeconds = 0, aimSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.frame(kStep);
    civilians.clear();
    shooters.clear();
    for (SceneObject* o : w.findWithTag("people"))
      if (people* p = o->getComponent<people>()) civilians.emplace_back(p);
    for (SceneObject* o : w.findWithTag("zombie"))
      if (atk* a = o->getComponent<atk>(); a && a->zombieNum == 1) shooters.emplace_back(a);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& p : civilians) benchmark::DoNotOptimize(p->FindClosestEnemy());
    const auto t1 = std::chrono::steady_clock::now();
    for (auto& a : shooters) benchmark::DoNotOptimize(a->FindClosestEnemy());
    const auto t2 = std::chrono::steady_clock::now();
    fleeSeconds += std::chrono::duration<double>(t1 - t0).count();
    aimSeconds += std::chrono::duration<double>(t2 - t1).count();
    seconds += std::chrono::duration<double>(t2 - t0).count();
    searches += civilians.size() + shooters.size();
  }
  const double rounds = static_cast<double>(state.iterations());
  const auto key = std::make_pair(zombies, static_cast<int>(search));
  g_searchSeconds[key] = seconds / rounds;
  g_units[key] = units(w);
  state.counters["searches"] = static_cast<double>(searches) / rounds;
  state.counters["units"] = units(w);
  state.counters["per_unit_us"] = seconds / rounds / units(w) * 1e6;
  // One search of each kind: a civilian's flight (any zombie) and a ranged zombie's aim (a
  // zombie of another horde, standing).
  state.counters["flee_us"] = fleeSeconds / static_cast<double>(civilians.size()) / rounds * 1e6;
  state.counters["aim_us"] = aimSeconds / static_cast<double>(shooters.size()) / rounds * 1e6;
}
BENCHMARK(BM_NearestSearches)
    ->Args({500, static_cast<int>(NearestSearch::Index)})
    ->Args({500, static_cast<int>(NearestSearch::Scan)})
    ->Args({4000, static_cast<int>(NearestSearch::Index)})
    ->Args({4000, static_cast<int>(NearestSearch::Scan)})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using horde::g_searchSeconds;
  using horde::g_stepSeconds;
  using horde::g_units;
  using horde::NearestSearch;
  const int index = static_cast<int>(NearestSearch::Index);
  const int scan = static_cast<int>(NearestSearch::Scan);
  const auto perUnit = [](int zombies, int mode) {
    const auto k = std::make_pair(zombies, mode);
    return g_stepSeconds[k] / g_units[k];
  };
  const auto has = [](const auto& m, int zombies, int mode) {
    return m.count(std::make_pair(zombies, mode)) != 0;
  };
  if (has(g_stepSeconds, 500, index) && has(g_stepSeconds, 4000, index))
    std::printf("growth from 500 to 4000 zombies: %.3f us per unit -> %.3f us per unit (x%.2f)\n",
                perUnit(500, index) * 1e6, perUnit(4000, index) * 1e6,
                perUnit(4000, index) / perUnit(500, index));
  using horde::g_repetitions;
  using horde::g_stepEnvelope;
  const auto leastPerUnit = [](int zombies, int mode) {
    const std::vector<double>& e = g_stepEnvelope[std::make_pair(zombies, mode)];
    double sum = 0;
    for (double t : e) sum += t;
    return sum / static_cast<double>(e.size()) / g_units[std::make_pair(zombies, mode)];
  };
  if (has(g_stepSeconds, 500, index) && has(g_stepSeconds, 4000, index) &&
      g_repetitions[{500, index}] > 1 && g_repetitions[{4000, index}] > 1)
    std::printf(
        "growth from 500 to 4000 zombies, least time of each step over %d and %d repetitions: "
        "%.3f us per unit -> %.3f us per unit (x%.2f)\n",
        g_repetitions[{500, index}], g_repetitions[{4000, index}], leastPerUnit(500, index) * 1e6,
        leastPerUnit(4000, index) * 1e6, leastPerUnit(4000, index) / leastPerUnit(500, index));
  if (has(g_stepSeconds, 4000, index) && has(g_stepSeconds, 4000, scan))
    std::printf("whole step at 4000 zombies: index %.3f us per unit, full scan %.3f (x%.2f)\n",
                perUnit(4000, index) * 1e6, perUnit(4000, scan) * 1e6,
                perUnit(4000, scan) / perUnit(4000, index));
  using horde::g_matchSearchSeconds;
  if (has(g_matchSearchSeconds, 4000, index) && has(g_matchSearchSeconds, 4000, scan)) {
    const double i = g_matchSearchSeconds[{4000, index}] / g_units[{4000, index}];
    const double s = g_matchSearchSeconds[{4000, scan}] / g_units[{4000, scan}];
    std::printf(
        "the match's own searches at 4000 zombies: index %.4f us per unit per step, "
        "full scan %.4f (x%.1f faster)\n",
        i * 1e6, s * 1e6, s / i);
  }
  for (int zombies : {500, 4000})
    if (has(g_searchSeconds, zombies, index) && has(g_searchSeconds, zombies, scan)) {
      const double i = g_searchSeconds[{zombies, index}] / g_units[{zombies, index}];
      const double s = g_searchSeconds[{zombies, scan}] / g_units[{zombies, scan}];
      std::printf("searches at %d zombies: index %.4f us per unit, full scan %.4f (x%.1f faster)\n",
                  zombies, i * 1e6, s * 1e6, s / i);
    }
  return 0;
}
