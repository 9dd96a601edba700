// Cost of animators in a crowd: every frame each one advances and checks its transitions, and
// some change state (a walk / idle toggle and an attack trigger, as zombies do).
#include <benchmark/benchmark.h>

#include "engine/anim/anim_module.h"
#include "engine/anim/animator.h"
#include "tests/support/allocation_count.h"

namespace horde {
namespace {

constexpr const char* kZombie = R"({
  "parameters": [{"name": "attack", "type": "trigger"}, {"name": "run", "type": "bool"},
                 {"name": "dead", "type": "bool"}, {"name": "kind", "type": "int"}],
  "defaultState": "idle",
  "states": [
    {"name": "idle", "clip": {"length": 1.2, "loop": true}},
    {"name": "walk", "clip": {"length": 0.8, "loop": true}},
    {"name": "attack", "clip": {"length": 0.5}},
    {"name": "die", "clip": {"length": 2}}],
  "transitions": [
    {"anyState": true, "to": "die", "conditions": [{"parameter": "dead", "mode": "true"}]},
    {"from": "idle", "to": "attack", "conditions": [{"parameter": "attack", "mode": "set"}]},
    {"from": "walk", "to": "attack", "conditions": [{"parameter": "attack", "mode": "set"}]},
    {"from": "idle", "to": "walk", "conditions": [{"parameter": "run", "mode": "true"}]},
    {"from": "walk", "to": "idle", "conditions": [{"parameter": "run", "mode": "false"}]},
    {"from": "attack", "to": "idle", "hasExitTime": true, "exitTime": 1}]
})";

// One frame of `range(0)` animators; one in eight gets a parameter change per frame.
void BM_AnimatorFrame(benchmark::State& state) {
  World world({.echoLog = false});
  registerAnimClasses(world.classes());
  auto library = installAnimation(world, AssetRoot("."));
  library->addText("zombie", kZombie);
  std::vector<Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    auto& a = world.createObject("zombie").addComponent<Animator>();
    a.controller = "zombie";
    animators.push_back(&a);
  }
  world.frame(1 / 60.0);
  size_t next = 0;
  uint64_t frame = 0;
  const uint64_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    for (size_t k = 0; k < animators.size() / 8; ++k) {
      Animator& a = *animators[next];
      next = (next + 1) % animators.size();
      if ((frame + k) % 3 == 0)
        a.setTrigger("attack");
      else
        a.setBool("run", !a.getBool("run"));
    }
    world.frame(1 / 60.0);
    ++frame;
  }
  state.counters["allocs/frame"] =
      static_cast<double>(allocationCount() - allocationsBefore) / state.iterations();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFrame)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
}  // namespace horde
