// Once a game is under way, objects made and destroyed every frame (copies of a template with
// children, components, references into their own tree and running sequences) allocate no
// memory: objects, components, sequence frames and the world's own lists are recycled.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/nearest.h"
#include "engine/core/world.h"
#include "tests/support/allocation_count.h"

namespace horde::test {
namespace {

// A shot that flies for a while: moves every step, runs a sequence, and refers to its own
// trail (a child), as projectiles and effects do.
struct Shot : Component {
  static void describe(ClassBuilder<Shot>& b) {
    b.field("trail", &Shot::trail).field("speed", &Shot::speed);
  }
  void onStart() override { startTask(fly()); }
  void onStep() override { transform().translate({0, 0, speed * 0.02f}); }
  Task fly() {
    co_await waitSeconds(0.05);
    speed *= 2;
    co_await nextFrame();
    speed *= 2;
  }
  ObjectRef trail;
  float speed = 1;
};

struct Trail : Component {
  static void describe(ClassBuilder<Trail>&) {}
  void onCreated() override { ++made; }
  int made = 0;
};

// A shot template: its trail child with `sparks` children of its own, and the Shot referring
// to the trail.
SceneObject& shotTemplate(World& world, int sparks) {
  world.classes().add<Shot>("Shot");
  world.classes().add<Trail>("Trail");
  SceneObject& tmpl = world.createTemplate("fx/shot");
  tmpl.setTag("Shot");
  SceneObject& trail = world.createObject("trail", &tmpl);
  trail.addComponent<Trail>();
  for (int i = 0; i < sparks; ++i) world.createObject("spark", &trail).addComponent<Trail>();
  tmpl.addComponent<Shot>().trail = trail.ref();
  return tmpl;
}

TEST(CoreAllocation, WarmFramesThatMakeAndDestroyObjectsAllocateNothing) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  World world({.echoLog = false});
  SceneObject& tmpl = shotTemplate(world, 1);
  SceneObject& gun = world.createObject("gun");

  std::vector<ObjectRef> flying;
  int frameNo = 0;
  auto frame = [&] {
    // A varying number of shots a frame, each living a few frames.
    const int shots = 3 + frameNo % 4;
    for (int i = 0; i < shots; ++i) {
      SceneObject& s =
          world.instantiate(tmpl, {float(i), 0, 0}, glm::quat(1, 0, 0, 0), i % 2 ? &gun : nullptr);
      flying.push_back(s.ref());
    }
    while (flying.size() > 40) {
      if (SceneObject* o = flying.front().get()) world.destroy(*o);
      flying.erase(flying.begin());
    }
    world.frame(0.02);
    ++frameNo;
  };
  flying.reserve(64);
  for (int i = 0; i < 200; ++i) frame();
  const uint64_t before = allocationCount();
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_EQ(allocationCount() - before, 0u);

  // The copies are whole: each refers to its own trail, and every part ran its created hook.
  SceneObject* last = flying.back().get();
  ASSERT_NE(last, nullptr);
  const Shot* shot = last->getComponent<Shot>();
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(last->children().size(), 1u);
  EXPECT_EQ(shot->trail.get(), last->children()[0]);
  EXPECT_EQ(last->children()[0]->getComponent<Trail>()->made, 1);
}

// Copies of a template made and dropped a frame at a time, newest dropped first.
struct Crowd {
  Crowd(World& w, const SceneObject& t) : world(w), tmpl(t) { members.reserve(4096); }
  void grow(int made, int dropped) {
    for (int i = 0; i < made; ++i)
      members.push_back(world.instantiate(tmpl, {float(i), 0, 0}, glm::quat(1, 0, 0, 0)).ref());
    for (int i = 0; i < dropped && !members.empty(); ++i) {
      world.destroy(*members.back().get());
      members.pop_back();
    }
    world.frame(0.02);
  }
  World& world;
  const SceneObject& tmpl;
  std::vector<ObjectRef> members;
};

// A crowd that grows (more made than destroyed, as a horde biting civilians): each new object
// brings its component and child lists, which must come from the recycled memory too.
TEST(CoreAllocation, AGrowingCrowdTakesItsListsFromThePool) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  World world({.echoLog = false});
  SceneObject& tmpl = shotTemplate(world, 2);
  tmpl.addComponent<Trail>();
  Crowd c{world, tmpl};
  std::vector<ObjectRef>& crowd = c.members;
  auto grow = [&](int made, int dropped) { c.grow(made, dropped); };
  for (int i = 0; i < 10; ++i) grow(10, 0);
  for (int i = 0; i < 10; ++i) grow(0, 10);
  // Growing by two copies (eight objects) a frame, far past the warm-up's crowd: what is left
  // is the pool's refills (a chunk serves many objects) and the world's lists doubling.
  const uint64_t before = allocationCount();
  for (int i = 0; i < 500; ++i) grow(3, 1);
  const uint64_t made = allocationCount() - before;
  EXPECT_LT(made, 100u) << "about one per new object means the lists are not recycled";
  ASSERT_EQ(crowd.size(), 1000u);
  EXPECT_EQ(crowd.back()->children().size(), 1u);
  EXPECT_EQ(crowd.back()->children()[0]->children().size(), 2u);
}

// Room made ahead for a crowd (the match makes it for the units it may reach): the crowd then
// grows to that size without a single allocation, with no warm-up at its size. The room is
// measured on a copy that is made and dropped again, which leaves no object and runs no hook.
TEST(CoreAllocation, RoomReservedForCopiesServesAGrowingCrowdWithoutAllocating) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  World world({.echoLog = false});
  SceneObject& tmpl = shotTemplate(world, 2);
  world.prepareNearest("Shot");
  Crowd c{world, tmpl};
  std::vector<ObjectRef>& crowd = c.members;
  auto grow = [&](int made, int dropped) {
    c.grow(made, dropped);
    ObjectRef closest;  // a search a frame, as the match makes, keeps the grid up to date
    const auto any = [](SceneObject&) { return true; };
    findNearestRemembered(world, "Shot", {1, 0, 0}, closest, any);
  };
  grow(3, 0);
  grow(0, 3);
  const size_t objects = world.objectCount();
  world.reserveCopies(tmpl, 1000);
  EXPECT_EQ(world.objectCount(), objects);
  world.frame(0.02);
  EXPECT_EQ(world.objectCount(), objects) << "the measured copy was left behind";

  const uint64_t before = allocationCount();
  for (int i = 0; i < 499; ++i) grow(3, 1);  // at most 1,000 copies at once
  EXPECT_EQ(allocationCount() - before, 0u);
  ASSERT_EQ(crowd.size(), 998u);
  // Whole copies, each of whose parts ran its created hook once.
  const SceneObject& trail = *crowd.back()->children()[0];
  EXPECT_EQ(trail.children().size(), 2u);
  EXPECT_EQ(trail.getComponent<Trail>()->made, 1);
}

// The room can be made while a loader's batch is open: the batch's own objects are still made
// whole, their hooks run at its commit, and the measured copy is not among them.
TEST(CoreAllocation, ReservingInsideABatchLeavesTheBatchWhole) {
  World world({.echoLog = false});
  SceneObject& tmpl = shotTemplate(world, 1);
  world.beginBatch();
  SceneObject& first = world.instantiate(tmpl);
  world.reserveCopies(tmpl, 10);
  SceneObject& second = world.instantiate(tmpl);
  EXPECT_EQ(first.children()[0]->getComponent<Trail>()->made, 0);  // not yet committed
  world.commitBatch();
  EXPECT_EQ(first.children()[0]->getComponent<Trail>()->made, 1);
  EXPECT_EQ(second.children()[0]->getComponent<Trail>()->made, 1);
  EXPECT_EQ(world.findWithTag("Shot").size(), 2u);
}

// Room may be asked for by a hook, while the hook lists are being walked, or by a tag walk's
// callback, while its copy of the tag list is: neither list may move under its walk (the
// sanitized build sees it if one does).
struct Reserver : Component {
  static void describe(ClassBuilder<Reserver>&) {}
  void onStep() override {
    world().reserveCopies(*proto, 2000);
    world().forEachWithTag("Shot", [&](SceneObject&) { world().reserveCopies(*proto, 4000); });
  }
  const SceneObject* proto = nullptr;
};

TEST(CoreAllocation, RoomMayBeAskedForFromAHookOrATagWalk) {
  World world({.echoLog = false});
  world.classes().add<Reserver>("Reserver");
  SceneObject& tmpl = shotTemplate(world, 1);
  for (int i = 0; i < 40; ++i) world.instantiate(tmpl);  // shots have a step hook too
  for (int i = 0; i < 3; ++i) world.createObject("r").addComponent<Reserver>().proto = &tmpl;
  for (int i = 0; i < 3; ++i) world.frame(0.02);
  EXPECT_EQ(world.findWithTag("Shot").size(), 40u);
}

// Room reserved in the pool is handed out without asking the system, block by block and
// without overlap.
TEST(CoreAllocation, ThePoolsReservedRoomNeedsNoSystemAllocation) {
  BlockPool pool;
  BlockPool::Tally room{};
  room[(48 - 1) / BlockPool::kGranule] = 5000;  // far past one chunk of the class
  room[(400 - 1) / BlockPool::kGranule] = 300;
  void* early = pool.allocate(48);  // a class already in use keeps its free blocks
  pool.reserve(room);
  std::vector<unsigned char*> small(5000), large(300);
  const uint64_t before = allocationCount();
  for (auto& p : small) p = static_cast<unsigned char*>(pool.allocate(48));
  for (auto& p : large) p = static_cast<unsigned char*>(pool.allocate(400));
  const uint64_t made = allocationCount() - before;
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(pool.inUse()[(48 - 1) / BlockPool::kGranule], 5001u);
  std::vector<std::pair<unsigned char*, size_t>> all;
  for (auto* p : small) all.emplace_back(p, 48);
  for (auto* p : large) all.emplace_back(p, 400);
  all.emplace_back(static_cast<unsigned char*>(early), 48);
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); ++i)
    ASSERT_LE(all[i - 1].first + all[i - 1].second, all[i].first) << "blocks overlap";
  for (auto [p, n] : all) pool.release(p, n);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

// An object's horde, by which the nearest index files it.
struct Member : Component {
  static void describe(ClassBuilder<Member>&) {}
  ObjectRef group;
};

const ObjectRef* groupOf(const SceneObject& o) {
  const Member* m = o.getComponent<Member>();
  return m ? &m->group : nullptr;
}

// The index numbers groups in the order it meets them. When a small group and a large one trade
// numbers between rebuilds (one object changing sides is enough), its lists must keep their
// room rather than follow each number's size.
TEST(CoreAllocation, NearestRebuildsWhereGroupsTradePlacesAllocateNothing) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  World world({.echoLog = false});
  world.classes().add<Member>("Member");
  const ObjectRef few = world.createObject("few").ref(), many = world.createObject("many").ref();
  std::vector<Member*> crowd;
  for (int i = 0; i < 300; ++i) {
    SceneObject& o = world.createObject("z");
    o.setTag("zombie");
    o.transform().setPosition({float(i % 20), 0, float(i / 20)});
    crowd.push_back(&o.addComponent<Member>());
  }
  // Objects 1..49 are of `few`, the rest of `many`; object 0 decides which is met first.
  auto round = [&](bool fewFirst) {
    for (size_t i = 0; i < crowd.size(); ++i) {
      crowd[i]->group = (i == 0 ? fewFirst : i < 50) ? few : many;
      world.nearestRegrouped(crowd[i]->object());
    }
    ObjectRef closest;
    const auto notFew = [&](SceneObject& o) { return groupOf(o) && !(*groupOf(o) == few); };
    EXPECT_NE(findNearestOutside(world, "zombie", {5, 0, 5}, closest, groupOf, few, notFew),
              nullptr);
    world.frame(0.02);
  };
  for (int i = 0; i < 3; ++i) round(false);
  const uint64_t before = allocationCount();
  for (int i = 0; i < 6; ++i) round(i % 2 == 0);
  EXPECT_EQ(allocationCount() - before, 0u);
}

// A grid made ahead (the match does this for the tags it searches) takes its room as objects
// join, so the tag's first search, which comes mid-match, builds it without allocating.
TEST(CoreAllocation, APreparedGridsFirstSearchAllocatesNothing) {
  if (!BlockPool::recycles())
    GTEST_SKIP() << "the address-sanitized build leaves recycling to malloc";
  World world({.echoLog = false});
  world.prepareNearest("people");
  for (int i = 0; i < 300; ++i) {
    SceneObject& o = world.createObject("civilian");
    o.setTag("people");
    o.transform().setPosition({float(i % 20), 0, float(i / 20)});
  }
  world.frame(0.02);
  ObjectRef closest;
  const auto any = [](SceneObject&) { return true; };
  const uint64_t before = allocationCount();
  SceneObject* found = findNearestRemembered(world, "people", {3.2f, 0, 4.1f}, closest, any);
  EXPECT_EQ(allocationCount() - before, 0u);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->transform().position(), glm::vec3(3, 0, 4));
}

}  // namespace
}  // namespace horde::test
