// Finding objects: by name, path, id and tag; active flags through the hierarchy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Find = CoreTest;

TEST_F(Find, ActiveInHierarchyFollowsEveryAncestor) {
  SceneObject& a = world.createObject("a");
  SceneObject& b = world.createObject("b", &a);
  SceneObject& c = world.createObject("c", &b);
  a.setActive(false);
  EXPECT_TRUE(c.activeSelf());
  EXPECT_FALSE(c.activeInHierarchy());
  EXPECT_FALSE(b.activeInHierarchy());
  b.setActive(false);
  a.setActive(true);
  EXPECT_FALSE(c.activeInHierarchy());  // b is still off
  EXPECT_TRUE(a.activeInHierarchy());
  b.setActive(true);
  EXPECT_TRUE(c.activeInHierarchy());
  // A child created under an inactive parent starts inactive in the hierarchy.
  a.setActive(false);
  SceneObject& d = world.createObject("d", &a);
  EXPECT_TRUE(d.activeSelf());
  EXPECT_FALSE(d.activeInHierarchy());
}

TEST_F(Find, ByNameAndPathFindOnlyActiveObjects) {
  SceneObject& city = world.createObject("city");
  SceneObject& block = world.createObject("block", &city);
  SceneObject& shop = world.createObject("shop", &block);
  SceneObject& other = world.createObject("block");  // a root with a child's name
  EXPECT_EQ(world.find("city"), &city);
  EXPECT_EQ(world.find("block"), &block);  // first in creation order
  EXPECT_EQ(world.find("city/block/shop"), &shop);
  EXPECT_EQ(world.find("block/shop"), nullptr);  // a path starts at a root
  EXPECT_EQ(world.find("city/shop"), nullptr);
  EXPECT_EQ(world.find("nobody"), nullptr);
  EXPECT_EQ(city.findChild("block/shop"), &shop);
  EXPECT_EQ(city.findChild("block"), &block);
  EXPECT_EQ(city.findChild("shop"), nullptr);
  EXPECT_EQ(world.findById(shop.id()), &shop);

  block.setActive(false);
  EXPECT_EQ(world.find("block"), &other);
  EXPECT_EQ(world.find("shop"), nullptr);
  EXPECT_EQ(world.find("city/block/shop"), nullptr);
  EXPECT_EQ(city.findChild("block/shop"), &shop);  // a child search ignores the active flag
  EXPECT_THAT(world.roots(), ElementsAre(&city, &other));
  EXPECT_THAT(world.objects(), ElementsAre(&city, &block, &shop, &other));
}

TEST_F(Find, WithTagListsActiveObjectsInCreationOrder) {
  std::vector<SceneObject*> made;
  for (int i = 0; i < 6; ++i) made.push_back(&world.createObject("o" + std::to_string(i)));
  for (int i : {4, 1, 5, 2}) made[i]->setTag("Human");
  EXPECT_THAT(world.findWithTag("Human"), ElementsAre(made[1], made[2], made[4], made[5]));
  EXPECT_EQ(world.findFirstWithTag("Human"), made[1]);

  made[1]->setActive(false);
  made[0]->setTag("Human");  // a tag change keeps creation order
  made[5]->setTag("Zombie");
  EXPECT_THAT(world.findWithTag("Human"), ElementsAre(made[0], made[2], made[4]));
  EXPECT_THAT(world.findWithTag("Zombie"), ElementsAre(made[5]));
  EXPECT_TRUE(made[0]->compareTag("Human"));
  EXPECT_THAT(world.findWithTag("Nobody"), IsEmpty());
  EXPECT_EQ(world.findFirstWithTag("Nobody"), nullptr);

  world.destroy(*made[2]);  // going away: no longer listed
  EXPECT_THAT(world.findWithTag("Human"), ElementsAre(made[0], made[4]));
  world.frame(0.02);
  EXPECT_THAT(world.findWithTag("Human"), ElementsAre(made[0], made[4]));
}

TEST_F(Find, ForEachWithTagToleratesTagChangesAndNewObjectsInTheCallback) {
  std::vector<SceneObject*> humans;
  for (int i = 0; i < 7; ++i) {
    humans.push_back(&world.createObject("h" + std::to_string(i)));
    humans.back()->setTag("Human");
  }
  std::vector<SceneObject*> visited;
  world.forEachWithTag("Human", [&](SceneObject& o) {
    visited.push_back(&o);
    o.setTag("Zombie");  // the horde converts every human it meets
    world.createObject("blood").setTag("Human");
  });
  EXPECT_EQ(visited, humans);
  EXPECT_EQ(world.findWithTag("Zombie"), humans);
  EXPECT_EQ(world.findWithTag("Human").size(), 7u);  // the new ones
}

// Objects made, retagged and destroyed in any order over many frames (some destroyed in the
// frame they were made, some between frames): every list stays in creation order, with exactly
// the live objects, against a plain model of what should be there.
TEST_F(Find, ListsKeepCreationOrderThroughAnyMixOfCreationsAndDestructions) {
  Random rnd(99);
  std::vector<ObjectRef> model;  // live objects, creation order
  std::vector<std::string> tags;
  const char* kTags[] = {"a", "b", "c"};
  for (int round = 0; round < 400; ++round) {
    const int what = rnd.range(0, 10);
    if (what < 4 || model.empty()) {
      SceneObject& o = world.createObject("o");
      o.setTag(kTags[rnd.range(0, 3)]);
      model.push_back(o.ref());
    } else if (what < 7) {
      const size_t i = static_cast<size_t>(rnd.range(0, static_cast<int>(model.size())));
      world.destroy(*model[i].get());
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (what < 8) {
      model[static_cast<size_t>(rnd.range(0, static_cast<int>(model.size())))]->setTag(
          kTags[rnd.range(0, 3)]);
    } else {
      world.frame(0.02);
    }
    if (round % 20 != 19) continue;
    world.frame(0.02);
    std::vector<SceneObject*> expected;
    for (const ObjectRef& r : model) expected.push_back(r.get());
    ASSERT_EQ(world.objects(), expected);
    for (const char* tag : kTags) {
      std::vector<SceneObject*> tagged;
      for (SceneObject* o : expected)
        if (o->compareTag(tag)) tagged.push_back(o);
      ASSERT_EQ(world.findWithTag(tag), tagged) << tag;
    }
  }
}

}  // namespace
}  // namespace horde::test
