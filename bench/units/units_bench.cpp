// Zombie unit costs with N zombies of two hordes spread over a 100 x 100 m square:
//  - one physics step of wandering for every zombie (ns per zombie, heap allocations per step
//    once warmed up);
//  - one ranged target search, which walks every zombie (ns per search and per zombie);
//  - one area strike, which walks every zombie and hits the few inside its radius.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_module.h"
#include "game/match/player.h"
#include "game/presentation/hp_show.h"
#include "game/units/atk.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/register_units.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "tests/support/allocation_count.h"

namespace horde {
namespace {

constexpr float kSide = 100.0f;
// There is one looping state and no transition, so setting a parameter can't move the animator out
// of "idle".
constexpr const char* kController = R"({
  "parameters": [{"name": "run", "type": "bool"}, {"name": "atk", "type": "trigger"},
                 {"name": "die", "type": "trigger"}, {"name": "dieReal", "type": "trigger"},
                 {"name": "recover", "type": "trigger"}, {"name": "stand", "type": "trigger"}],
  "states": [{"name": "idle", "clip": {"length": 1, "loop": true}}]
})";

// Builds two hordes from one template and lets them settle before a benchmark starts timing. The
// world owns the objects behind the raw pointers, so they are valid only as long as this struct
// and only while nobody is destroyed. Members are destroyed in reverse order, so the world and its
// animators go before the animation library declared above it.
struct Hordes {
  std::unique_ptr<AnimControllerLibrary> anim;
  // The fixed seed makes the scattered positions repeat from run to run for the same n.
  World world{{.seed = 11, .echoLog = false}};
  std::vector<zombie*> zombies;
  SceneObject* ours = nullptr;
  SceneObject* theirs = nullptr;

  explicit Hordes(int n) {
    ClassRegistry& c = world.classes();
    registerAnimClasses(c);
    registerNavClasses(c);
    registerRenderClasses(c);
    c.add<ControllerPetZoo>("ControllerPetZoo");
    registerUnitClasses(c);
    c.add<HPshow>("HPshow");
    c.add<player>("player");
    c.add<enemy>("enemy");
    anim = installAnimation(world, AssetRoot(std::filesystem::temp_directory_path()));
    // The name must match the `controller` given to the animator below.
    anim->addText("zombie", kController);
    world.createTemplate("FX/Corpse_hit");
    // Must exist before the template's `atkObj` is set, since the result of findTemplate is
    // dereferenced there without a check.
    world.createTemplate("FX/area");

    ours = &world.createObject("playerTarget");
    ours->addComponent<player>();
    theirs = &world.createObject("rival");
    enemy& e = theirs->addComponent<enemy>();
    e.setEnabled(false);

    SceneObject& t = world.createTemplate("kinds/zombie");
    t.setTag("zombie");
    auto& agent = t.addComponent<NavAgent>();
    auto& cpz = t.addComponent<ControllerPetZoo>();
    cpz.agent = &agent;
    auto& animator = t.addComponent<Animator>();
    animator.controller = "zombie";
    t.addComponent<HPshow>();
    auto& a = t.addComponent<atk>();
    a.atkDistCircle = 3;
    a.atkObj = world.findTemplate("FX/area")->ref();
    auto& z = t.addComponent<zombie>();
    z.cpz = &cpz;
    z.ani = &animator;
    z.HP = 1e9f;  // nobody dies in the measured loops
    z.atkCount = 1;

    for (int i = 0; i < n; ++i) {
      const glm::vec3 at(world.random().range(0.0f, kSide), 0, world.random().range(0.0f, kSide));
      zombie& copy = *world.instantiate(t, at, glm::quat(1, 0, 0, 0)).getComponent<zombie>();
      // Even indices belong to the player's horde and odd ones to the rival's. The benchmarks rely
      // on this: zombies[0] and zombies[1] are always on opposite sides, which needs n to be at
      // least 2.
      copy.target = (i % 2 ? theirs : ours)->ref();
      copy.isPlayer = i % 2 == 0;
      zombies.push_back(&copy);
    }
    for (int i = 0; i < 10; ++i) world.frame(0.02);  // set-up, first picks, warm buffers
  }
};

void BM_WanderingStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Hordes h(n);
  // Formation points that move with the horde, as the joystick moves the marker.
  int steps = 0;
  // Read after the hordes are built and warmed up, so the allocations of the set-up don't count.
  const uint64_t allocBefore = allocationCount();
  for (auto _ : state) {
    // One centimetre per 0.02 s frame, or 0.5 m/s. Only the player's marker moves; the rival's
    // stays where it is.
    h.ours->transform().translate({0.01f, 0, 0});
    h.world.frame(0.02);
    ++steps;
  }
  // The rate is zombie steps per second, and inverting it gives seconds per zombie step. With 200
  // zombies, 1000 steps in 0.1 s give 0.1 / 200000 = 5e-7, which the console prints as 500n.
  state.counters["ns_per_zombie"] = benchmark::Counter(
      static_cast<double>(steps) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The max keeps the division defined if the loop never ran.
  state.counters["allocs_per_step"] =
      static_cast<double>(allocationCount() - allocBefore) / std::max(steps, 1);
}
BENCHMARK(BM_WanderingStep)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_RangedSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Hordes h(n);
  atk& shooter = *h.zombies[0]->object().getComponent<atk>();
  const uint64_t allocBefore = allocationCount();
  int searches = 0;
  for (auto _ : state) {
    // No frame runs between searches, so the zombies stay put and each search starts from the same
    // positions.
    benchmark::DoNotOptimize(shooter.FindClosestEnemy());
    ++searches;
  }
  state.counters["ns_per_zombie"] = benchmark::Counter(
      static_cast<double>(searches) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_search"] =
      static_cast<double>(allocationCount() - allocBefore) / std::max(searches, 1);
}
BENCHMARK(BM_RangedSearch)->Arg(200)->Arg(1000)->Arg(3000);

void BM_AreaStrike(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Hordes h(n);
  atk& striker = *h.zombies[0]->object().getComponent<atk>();
  // Set on this one copy after the warm-up, so the other zombies keep the template's value.
  striker.zombieNum = 4;
  int strikes = 0;
  for (auto _ : state) {
    // The target is an odd-numbered zombie, hence of the other horde. The strike is called
    // directly, without waiting for an animation or a frame to trigger it.
    striker.atkShow(h.zombies[1]->object().ref());
    ++strikes;
    // Effects left in place would pile up and make the world ever larger for later strikes.
    // Clearing them in batches of 256 keeps the pauses rare, as pausing and resuming the timer has
    // a cost of its own.
    if (strikes % 256 == 0) {
      state.PauseTiming();
      h.world.frame(0.02);  // the effects made so far go at the end of the frame
      for (SceneObject* o : h.world.objects())
        if (o->name() == "area" || o->name() == "Corpse_hit") h.world.destroy(*o);
      // Runs a frame after the destroy calls and before timing resumes, so that their clean-up
      // isn't charged to the next strike.
      h.world.frame(0.02);
      state.ResumeTiming();
    }
  }
  state.counters["ns_per_zombie"] = benchmark::Counter(
      static_cast<double>(strikes) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AreaStrike)->Arg(200)->Arg(1000)->Arg(3000);

}  // namespace
}  // namespace horde
