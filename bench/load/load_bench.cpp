// Loading the shipped "game" scene headless, as a match starts: the app boots (boot scene), the
// scene file is read and its objects made, and the first physics step builds the navigation
// mesh. Each figure is the median (and the best) of several fresh apps, in milliseconds.
//
//   horde_bench_load [runs]   (default 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/game_app.h"
#include "engine/nav/nav_system.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"

namespace horde {
namespace {

constexpr double kStep = 0.02;

struct Run {
  double boot = 0;       // the app made and the boot scene loaded
  double parse = 0;      // the scene file read and checked (no objects made)
  double load = 0;       // loadSceneNow: read, check and make the objects
  double firstStep = 0;  // the first physics step, the mesh build included
  double mesh = 0;       // the mesh build alone
  double total() const { return load + firstStep; }
};

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Run once() {
  UIData::resetStatics();
  Modules::resetStatics();
  Run r;
  auto t0 = std::chrono::steady_clock::now();
  GameApp app(GameOptions{.seed = 7, .memoryStore = true, .echoLog = false});
  app.boot();
  r.boot = since(t0);
  t0 = std::chrono::steady_clock::now();
  app.scenes().prepare("game", nullptr);
  r.parse = since(t0);
  World& w = app.world();
  t0 = std::chrono::steady_clock::now();
  w.loadSceneNow("game");
  r.load = since(t0);
  t0 = std::chrono::steady_clock::now();
  w.frame(kStep);
  r.firstStep = since(t0);
  if (const NavSystem* nav = w.service<NavSystem>()) {
    if (!nav->mesh()) throw std::runtime_error("the game scene has no navigation mesh");
    r.mesh = nav->stats().lastBuildMilliseconds;
  }
  return r;
}

void print(const char* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-34s median %8.2f ms   best %8.2f ms\n", name, v[v.size() / 2], v.front());
}

}  // namespace
}  // namespace horde

int main(int argc, char** argv) {
  using horde::Run;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<Run> all;
  try {
    for (int i = 0; i < runs; ++i) all.push_back(horde::once());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde_bench_load: %s\n", e.what());
    return 1;
  }
  auto column = [&](double Run::*f) {
    std::vector<double> v;
    for (const Run& r : all) v.push_back(r.*f);
    return v;
  };
  std::vector<double> total;
  for (const Run& r : all) total.push_back(r.total());
  std::printf("%d runs\n", runs);
  horde::print("boot (app and boot scene)", column(&Run::boot));
  horde::print("scene file read and checked", column(&Run::parse));
  horde::print("loadSceneNow(\"game\")", column(&Run::load));
  horde::print("first step (mesh build included)", column(&Run::firstStep));
  horde::print("  of which the mesh build", column(&Run::mesh));
  horde::print("game scene loaded (load + step)", total);
  return 0;
}
