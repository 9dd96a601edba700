// Weak handles to scene objects and components.
#include <gtest/gtest.h>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using Handles = CoreTest;

// Only the root is destroyed, yet the handles to its child, its grandchild and the grandchild's
// component must go null with it, while an unrelated object keeps its handle. The request alone
// changes nothing for the handles; world.frame() carries it out.
TEST_F(Handles, ReadNullOnceTheDestroyOfTheObjectOrAnAncestorTakesEffect) {
  SceneObject& root = world.createObject("root");
  SceneObject& child = world.createObject("child", &root);
  SceneObject& grandchild = world.createObject("grandchild", &child);
  const ObjectRef refs[] = {root.ref(), child.ref(), grandchild.ref()};
  const CompRef<Recorder> comp(&grandchild.addComponent<Recorder>());
  SceneObject& other = world.createObject("other");
  const ObjectRef otherRef = other.ref();

  world.destroy(root);
  for (const ObjectRef& r : refs) EXPECT_TRUE(r);  // until the end of the frame
  EXPECT_EQ(comp.get(), grandchild.getComponent<Recorder>());
  world.frame(0.02);
  for (const ObjectRef& r : refs) {
    EXPECT_FALSE(r);
    EXPECT_EQ(r.get(), nullptr);
    // A handle whose object is gone reads null but is not unset, so "pointed at something once"
    // stays distinct from "never set".
    EXPECT_FALSE(r.isUnset());
  }
  EXPECT_FALSE(comp);
  EXPECT_EQ(comp.get(), nullptr);
  EXPECT_EQ(otherRef.get(), &other);
}

TEST_F(Handles, ReusedSlotDoesNotReviveAnOldHandle) {
  const ObjectRef old = world.createObject("old").ref();
  world.destroy(*old.get());
  world.frame(0.02);
  // Enough new objects to reuse every freed slot.
  std::vector<ObjectRef> fresh;
  for (int i = 0; i < 8; ++i) fresh.push_back(world.createObject("new").ref());
  EXPECT_FALSE(old);
  for (const ObjectRef& r : fresh) {
    EXPECT_TRUE(r);
    // A new object may sit where the old one was, so equality has to rest on more than the slot.
    EXPECT_FALSE(r == old);
  }
}

// A component handle made from a null pointer carries an unset object handle, and separate ref()
// calls on one object give equal handles.
TEST_F(Handles, UnsetHandlesAndEquality) {
  const ObjectRef unset;
  EXPECT_TRUE(unset.isUnset());
  EXPECT_FALSE(unset);
  const CompRef<Recorder> none(nullptr);
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.objectRef().isUnset());

  SceneObject& a = world.createObject("a");
  SceneObject& b = world.createObject("b");
  EXPECT_TRUE(a.ref() == a.ref());
  EXPECT_FALSE(a.ref() == b.ref());
  EXPECT_EQ(a.ref()->name(), "a");
}

TEST_F(Handles, TemplateHandlesStayValidAcrossFrames) {
  SceneObject& t = world.createTemplate("units/zombie");
  const ObjectRef ref = t.ref();
  // Taken before the refused destroy, so errorSince sees only lines written from there on.
  const size_t mark = world.log().size();
  world.destroy(t);  // refused: templates outlive scenes
  frames(3);
  EXPECT_EQ(ref.get(), &t);
  EXPECT_TRUE(errorSince(mark, "template"));
}

}  // namespace
}  // namespace horde::test
