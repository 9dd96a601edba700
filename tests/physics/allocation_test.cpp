// Once warmed up, a physics step allocates nothing: neither our code nor the collision library.
// Its own binary, as it replaces the global allocation functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/block_pool.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "tests/support/allocation_count.h"

namespace {
void* bulletAlloc(size_t n) {
  return horde::countedMalloc(n);
}
void bulletFree(void* p) {
  std::free(p);
}
}  // namespace

namespace horde::test {
namespace {

struct EntryCounter : Component {
  static void describe(ClassBuilder<EntryCounter>&) {}
  static inline long entries = 0;
  void onTriggerEnter(Component&) override { ++entries; }
};

TEST(PhysicsAllocation, WarmedUpStepsAllocateNothing) {
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  world.classes().add<EntryCounter>("EntryCounter");
  auto physics = installPhysics(world);

  // Two rows of triggers sliding past each other, so pairs begin and end all the time, over a
  // row of resting plain boxes.
  std::vector<SceneObject*> movers;
  for (int i = 0; i < 100; ++i) {
    for (int row = 0; row < 2; ++row) {
      SceneObject& o = world.createObject("m");
      o.transform().setLocalPosition({static_cast<float>(i) * 1.5f, 0, row * 0.9f});
      auto& s = o.addComponent<SphereCollider>();
      s.isTrigger = true;
      s.radius = 0.5f;
      o.addComponent<EntryCounter>();
      movers.push_back(&o);
    }
    SceneObject& wall = world.createObject("wall");
    wall.transform().setLocalPosition({static_cast<float>(i) * 1.5f, 0, -0.9f});
    wall.addComponent<BoxCollider>();
  }
  const int period = 60;
  auto move = [&](int step) {
    const float phase = 6.2831853f * static_cast<float>(step % period) / period;
    for (size_t k = 0; k < movers.size(); ++k) {
      glm::vec3 p = movers[k]->transform().localPosition();
      p.x = static_cast<float>(k / 2) * 1.5f + (k % 2 ? 1.0f : -1.0f) * 1.5f * std::sin(phase);
      movers[k]->transform().setLocalPosition(p);
    }
  };
  int s = 0;
  for (; s < 3 * period; ++s) {
    move(s);
    physics->step();
  }
  std::vector<RayHit> hits;  // a ray along the rows every step, as the camera casts
  auto cast = [&] { physics->raycastAll({-5, 0, 0.45f}, {1, 0, 0}, 200, true, hits); };
  cast();
  const long warmEntries = EntryCounter::entries;
  const uint64_t before = allocationCount();
  for (; s < 5 * period; ++s) {
    move(s);
    physics->step();
    cast();
  }
  const uint64_t allocations = allocationCount() - before;
  EXPECT_GT(EntryCounter::entries, warmEntries);  // the measured steps did report entries
  EXPECT_GT(physics->stats().touchingPairs, 0u);
  EXPECT_FALSE(hits.empty());
  EXPECT_EQ(allocations, 0u);
}

// Room made ahead for a crowd of copies (the match makes it for its units): a packed crowd
// growing to that size, with its pairs beginning every step, makes its steps with no allocation
// and no warm-up at its size.
TEST(PhysicsAllocation, RoomReservedForCopiesServesAGrowingCrowd) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  world.classes().add<EntryCounter>("EntryCounter");
  auto physics = installPhysics(world);
  SceneObject& tmpl = world.createTemplate("units/ball");
  auto& ball = tmpl.addComponent<SphereCollider>();
  ball.isTrigger = true;
  ball.radius = 0.5f;
  tmpl.addComponent<EntryCounter>();
  auto place = [&](int i) {
    // A square grid 0.9 apart: each ball touches the four beside it.
    world.instantiate(tmpl,
                      {0.9f * static_cast<float>(i % 20), 0, 0.9f * static_cast<float>(i / 20)},
                      glm::quat(1, 0, 0, 0));
  };
  place(0);
  place(1);
  world.frame(0.02);
  world.reserveCopies(tmpl, 400);
  const long entriesBefore = EntryCounter::entries;
  const uint64_t before = allocationCount();
  for (int i = 2; i < 400; i += 2) {
    place(i);
    place(i + 1);
    world.frame(0.02);
  }
  const uint64_t allocations = allocationCount() - before;
  EXPECT_EQ(physics->stats().colliders, 400u);
  EXPECT_GT(physics->stats().touchingPairs, 700u);
  EXPECT_GT(EntryCounter::entries, entriesBefore);
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace horde::test
