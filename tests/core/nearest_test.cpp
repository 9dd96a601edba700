// The nearest-object search with a remembered result: tie rule, filter, remembered `closest`.
#include <gtest/gtest.h>

#include "engine/core/nearest.h"
#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using Nearest = CoreTest;

SceneObject& tagged(World& w, const char* name, glm::vec3 pos, const char* tag = "zombie") {
  SceneObject& o = w.createObject(name);
  o.setTag(tag);
  o.transform().setPosition(pos);
  return o;
}

const auto kAny = [](SceneObject&) { return true; };

TEST_F(Nearest, StrictlySmallerWinsSoTheFirstListedKeepsATie) {
  tagged(world, "far", {5, 0, 0});
  SceneObject& first = tagged(world, "first", {0, 0, 2});
  tagged(world, "tied", {2, 0, 0});  // same distance as `first`, listed later
  tagged(world, "other-tag", {0.5f, 0, 0}, "people");
  ObjectRef closest;
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, kAny), &first);
  EXPECT_EQ(closest.get(), &first);
}

TEST_F(Nearest, SkipsFilteredInactiveAndDestroyingObjects) {
  SceneObject& nearInactive = tagged(world, "inactive", {1, 0, 0});
  SceneObject& nearDestroying = tagged(world, "destroying", {1.5f, 0, 0});
  SceneObject& nearRejected = tagged(world, "rejected", {2, 0, 0});
  SceneObject& chosen = tagged(world, "chosen", {3, 0, 0});
  nearInactive.setActive(false);
  world.destroy(nearDestroying);
  ObjectRef closest;
  const auto notRejected = [&](SceneObject& o) { return &o != &nearRejected; };
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, notRejected), &chosen);
}

TEST_F(Nearest, ClosestIsRememberedWhenNothingQualifies) {
  SceneObject& a = tagged(world, "a", {1, 0, 0});
  ObjectRef closest;
  const auto none = [](SceneObject&) { return false; };
  // Never found: null.
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), nullptr);
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, kAny), &a);
  // Nothing qualifies now: the earlier result comes back, even if it would fail the filter.
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), &a);
  // A remembered result is not a bar to beat: a farther object that qualifies replaces it.
  SceneObject& b = tagged(world, "b", {9, 0, 0});
  const auto onlyB = [&](SceneObject& o) { return &o == &b; };
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, onlyB), &b);
  // Once the remembered object is gone the search returns null, not a dangling pointer.
  world.destroy(b);
  frames(1);
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), nullptr);
}

}  // namespace
}  // namespace horde::test
