// Once a game is under way, units made and destroyed with an animator allocate nothing: each
// copy binds its controller and makes the state behaviours the file declares, and those and
// the animator's own lists come from the recycled pool.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/block_pool.h"
#include "tests/anim/anim_test_support.h"
#include "tests/support/allocation_count.h"

namespace horde::test {
namespace {

int& entries() {
  static int n = 0;
  return n;
}

// Declared in the file like the game's sounds; counts the entries it hears.
struct CountBehaviour : StateBehaviour {
  int weight = 0;
  void onStateEnter(Animator&, std::string_view) override { ++entries(); }
  static void describe(BehaviourBuilder<CountBehaviour>& b) {
    b.field("weight", &CountBehaviour::weight);
  }
};

// More parameters than the animator keeps inline, and several behaviours on every state.
constexpr const char* kUnit = R"({
  "parameters": [
    {"name": "p0", "type": "bool"}, {"name": "p1", "type": "bool"}, {"name": "p2", "type": "bool"},
    {"name": "p3", "type": "bool"}, {"name": "p4", "type": "bool"}, {"name": "p5", "type": "bool"},
    {"name": "p6", "type": "bool"}, {"name": "p7", "type": "bool"}, {"name": "p8", "type": "bool"},
    {"name": "run", "type": "bool", "default": true}
  ],
  "defaultState": "idle",
  "states": [
    {"name": "idle", "clip": {"length": 0.1},
     "behaviours": [{"type": "count"}, {"type": "count", "weight": 2}]},
    {"name": "walk", "clip": {"length": 0.1, "loop": true},
     "behaviours": [{"type": "count"}, {"type": "count"}, {"type": "count"}]},
    {"name": "die", "clip": {"length": 1}, "behaviours": [{"type": "count"}]}
  ],
  "transitions": [
    {"from": "idle", "to": "walk", "conditions": [{"parameter": "run", "mode": "true"}]},
    {"from": "walk", "to": "die", "hasExitTime": true, "exitTime": 2}
  ]
})";

TEST_F(AnimTest, WarmFramesThatMakeAndDestroyAnimatedUnitsAllocateNothing) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  anim->behaviours().add<CountBehaviour>("count");
  anim->addText("unit", kUnit);
  SceneObject& tmpl = world.createTemplate("units/unit");
  tmpl.addComponent<Animator>().controller = "unit";
  std::vector<ObjectRef> alive;
  alive.reserve(64);
  auto frame = [&] {
    for (int i = 0; i < 4; ++i) alive.push_back(world.instantiate(tmpl).ref());
    while (alive.size() > 40) {
      world.destroy(*alive.front().get());
      alive.erase(alive.begin());
    }
    world.frame(0.05);
  };
  for (int i = 0; i < 100; ++i) frame();
  const int heardBefore = entries();
  const uint64_t before = allocationCount();
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_EQ(allocationCount() - before, 0u);
  // The copies ran: every one entered its states and its behaviours heard it.
  EXPECT_GT(entries(), heardBefore + 400 * 3);
  const Animator* a = alive.back()->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->controllerData(), nullptr);
}

}  // namespace
}  // namespace horde::test
