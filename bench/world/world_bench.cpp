// Costs of the population: a crowd of civilians each searching the nearest zombie every
// physics step, rivals steering and checking for prey, and health bars drawn in the GUI pass.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/anim/anim_module.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/presentation/hp_show.h"
#include "game/presentation/name.h"
#include "game/presentation/register_presentation.h"
#include "game/units/controller_pet_zoo.h"
#include "game/world/enemy.h"
#include "game/world/people.h"
#include "game/world/register_world.h"

namespace horde {
namespace {

// A world with the classes the benchmarks use; navigation is not run, so only the game's own
// per-step work is measured.
struct Bench {
  Bench() {
    ClassRegistry& c = world.classes();
    registerUiClasses(c);
    registerAnimClasses(c);
    registerRenderClasses(c);
    registerNavClasses(c);
    c.add<ControllerPetZoo>("ControllerPetZoo");
    registerWorldClasses(c);
    registerPresentationClasses(c);
    ui = installUi(world);
    SceneObject& label = world.createTemplate("name");
    label.addComponent<name>().colorList = {Color(1, 1, 1, 1)};
    world.createObject("nameText", &label);
    world.createTemplate("peoplePoint");
    for (int i = 0; i < 8; ++i)
      place("walk", "enemyWalkPoint", {static_cast<float>(i * 20 - 80), 0, 40});
  }
  SceneObject& place(const std::string& n, const char* tag, glm::vec3 p) {
    SceneObject& o = world.createObject(n);
    o.setTag(tag);
    o.transform().setPosition(p);
    return o;
  }
  // Zombies far from everyone, so civilians search but never flee.
  void zombies(int n) {
    for (int i = 0; i < n; ++i)
      place("z", "zombie", {static_cast<float>(i % 30) * 3 - 45, 0, -200 - (i / 30) * 3.0f});
  }
  void frame() { world.frame(1.0 / 60); }

  World world{{.echoLog = false}};
  std::unique_ptr<UiSystem> ui;
};

void BM_CiviliansSearchingZombies(benchmark::State& state) {
  Bench b;
  b.zombies(static_cast<int>(state.range(1)));
  SceneObject& proto = b.world.createTemplate("civilian");
  proto.setTag("people");
  auto& agent = proto.addComponent<NavAgent>();
  proto.addComponent<ControllerPetZoo>().agent = CompRef<NavAgent>(&agent);
  auto& p = proto.addComponent<people>();
  p.afraidDist = 5;
  p.runDist = 6;
  p.turnCD = 3;
  for (int i = 0; i < state.range(0); ++i)
    b.world.instantiate(proto, {static_cast<float>(i % 40) * 2 - 40, 0, (i / 40) * 2.0f},
                        glm::quat(1, 0, 0, 0));
  for (int i = 0; i < 30; ++i) b.frame();  // starts and first picks done
  for (auto _ : state) b.frame();
  state.counters["civilians"] = static_cast<double>(state.range(0));
  state.counters["zombies"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_CiviliansSearchingZombies)->Args({50, 50})->Args({200, 200})->Args({500, 300});

void BM_RivalsSteeringAndChecking(benchmark::State& state) {
  Bench b;
  b.zombies(100);
  for (int i = 0; i < 100; ++i) b.place("civ", "people", {static_cast<float>(i) - 50, 0, 10});
  b.place("playerTarget", "Player", {0, 0, 0});
  for (int i = 0; i < state.range(0); ++i) {
    SceneObject& o = b.world.createObject("rival");
    o.transform().setPosition({static_cast<float>(i) * 10 - 30, 0, 20});
    auto& e = o.addComponent<enemy>();
    e.speed = 3;
    e.turnCD = 4;
    e.checkCD = 0.2f;  // frequent checks: the search is what is measured
    e.checkDist = 400;
    e.checkPlayerDist = 5;
  }
  for (int i = 0; i < 90; ++i) b.frame();  // past the 1 s start delay
  for (auto _ : state) b.frame();
  state.counters["rivals"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RivalsSteeringAndChecking)->Arg(1)->Arg(7);

void BM_HealthBarsDrawn(benchmark::State& state) {
  Bench b;
  SceneObject& cam = b.world.createObject("camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 20, -30});
  cam.transform().lookAt({0, 0, 0});
  cam.addComponent<Camera>();
  std::vector<HPshow*> bars;
  for (int i = 0; i < state.range(0); ++i) {
    SceneObject& z = b.place("z", "zombie", {static_cast<float>(i % 30) - 15, 0, i / 30.0f});
    auto& bar = z.addComponent<HPshow>();
    bar.blood_red = "ui/blood_red";
    bar.blood_green = "ui/blood_green";
    bar.blood_black = "ui/blood_black";
    bars.push_back(&bar);
  }
  for (int i = 0; i < 10; ++i) b.frame();  // full health taken
  // Shown without a hit, so no sequence ever hides them.
  for (HPshow* bar : bars) bar->bloodPlayDO = true;
  for (auto _ : state) b.frame();
  state.counters["bars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HealthBarsDrawn)->Arg(100)->Arg(500);

}  // namespace
}  // namespace horde
