// Transforms: local and world position, rotation, scale, and the parent hierarchy.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/quaternion.hpp>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

// Absolute tolerance for float results that went through sines, cosines and matrix products. It
// serves coordinates, degrees and the quaternion dot product alike.
constexpr float kEps = 1e-4f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

// Same rotation (q and -q are the same turn).
void expectSameRotation(const glm::quat& a, const glm::quat& b, const char* what) {
  // For unit quaternions the dot product is the cosine of half the angle between them. A dot of 1
  // - 1e-4 still passes, so two turns up to about 1.6 degrees apart count as the same.
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, kEps) << what;
}

// glm wants radians and a unit axis, so callers pass degrees and an axis of length one.
glm::quat axisAngle(float degrees, glm::vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), axis);
}

TEST(EulerAngles, ApplyZThenXThenY) {
  const glm::vec3 deg{30, 45, 60};
  // A quaternion product applies its rightmost factor first, so the z turn stands last here and
  // the y turn first.
  const glm::quat expected =
      axisAngle(deg.y, {0, 1, 0}) * axisAngle(deg.x, {1, 0, 0}) * axisAngle(deg.z, {0, 0, 1});
  expectSameRotation(quatFromEuler(deg), expected, "z, x, y");
}

TEST(EulerAngles, RoundTripInZeroTo360) {
  const glm::vec3 cases[] = {{0, 0, 0},      {10, 20, 30}, {-10, -20, -30}, {0, 90, 0},
                             {45, 180, 270}, {80, 359, 1}, {0, 720, 0},     {-45, 100, 200}};
  for (const glm::vec3& deg : cases) {
    // The angles are compared as turns, not number by number, because several triples can give one
    // turn: (0, 720, 0) has to come back with y below 360.
    const glm::vec3 back = eulerFromQuat(quatFromEuler(deg));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    expectSameRotation(quatFromEuler(back), quatFromEuler(deg), "round trip");
  }
  expectNear(eulerFromQuat(quatFromEuler({10, 20, 30})), {10, 20, 30}, "plain angles");
  expectNear(eulerFromQuat(quatFromEuler({-10, -20, -30})), {350, 340, 330}, "wrapped");
}

// The child's expected numbers follow from this setup: its local (0, 0, 1) is scaled to (0, 0, 2),
// turned to (2, 0, 0) and moved to (12, 0, 0).
class Transforms : public CoreTest {
 protected:
  Transforms()
      : parent(world.createObject("parent").transform()),
        child(world.createObject("child", &parent.object()).transform()) {
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});  // +z turns to +x
    parent.setLocalScale({2, 2, 2});
    child.setLocalPosition({0, 0, 1});
  }
  // Stays declared before child: members are initialised in declaration order, and child's
  // initialiser calls parent.object().
  Transform& parent;
  Transform& child;
};

TEST_F(Transforms, WorldViewsComposeTheParentChain) {
  expectNear(child.position(), {12, 0, 0}, "position");
  expectNear(child.lossyScale(), {2, 2, 2}, "scale");
  // Directions keep unit length although the parent scales by two.
  expectNear(child.forward(), {1, 0, 0}, "forward");
  expectNear(child.right(), {0, 0, -1}, "right");
  expectNear(child.up(), {0, 1, 0}, "up");
  expectNear(child.eulerAngles(), {0, 90, 0}, "euler");
  expectNear(parent.transformPoint({0, 0, 1}), {12, 0, 0}, "transformPoint");
  expectNear(parent.inverseTransformPoint({12, 0, 0}), {0, 0, 1}, "inverseTransformPoint");
}

TEST_F(Transforms, WorldSettersWriteTheMatchingLocalValues) {
  // The setter has to undo the parent: (10, 4, 0) less (10, 0, 0) is (0, 4, 0), which the yaw
  // leaves alone and the scale of two halves to (0, 2, 0).
  child.setPosition({10, 4, 0});
  expectNear(child.localPosition(), {0, 2, 0}, "local position");
  expectNear(child.position(), {10, 4, 0}, "position");
  child.setEulerAngles({0, 180, 0});
  expectNear(child.localEulerAngles(), {0, 90, 0}, "local euler");
  // The offset runs along the world axes. The child faces -z by now, so a move along its own
  // forward axis would have ended at z = -2.
  child.translate({0, 0, 2});
  expectNear(child.position(), {10, 4, 2}, "translate");
}

TEST_F(Transforms, ReparentKeepingWorldKeepsPositionRotationAndScale) {
  Transform& other = world.createObject("other").transform();
  other.setLocalPosition({-3, 1, 5});
  other.setLocalEulerAngles({0, -90, 0});
  // Both parents scale uniformly, so a plain local scale can hold the child's world scale: 2 under
  // a parent of 0.5 becomes 4.
  other.setLocalScale({0.5f, 0.5f, 0.5f});
  child.setLocalEulerAngles({0, 30, 0});
  const glm::vec3 pos = child.position();
  const glm::quat rot = child.rotation();
  const glm::vec3 scale = child.lossyScale();

  child.setParent(&other, true);
  EXPECT_EQ(child.parent(), &other);
  // A move has to update both child lists, the one left and the one joined.
  EXPECT_EQ(parent.childCount(), 0u);
  ASSERT_EQ(other.childCount(), 1u);
  EXPECT_EQ(&other.child(0), &child);
  expectNear(child.position(), pos, "position");
  expectSameRotation(child.rotation(), rot, "rotation");
  expectNear(child.lossyScale(), scale, "scale");

  child.setParent(nullptr, true);
  EXPECT_EQ(child.parent(), nullptr);
  // Without a parent, local and world values coincide, so the values saved at the start are now
  // expected as local ones.
  expectNear(child.localPosition(), pos, "root position");
  expectNear(child.localScale(), scale, "root scale");
}

TEST_F(Transforms, ReparentWithoutKeepingWorldKeepsTheLocalValues) {
  Transform& other = world.createObject("other").transform();
  other.setLocalPosition({0, 5, 0});
  // The old parent's turn and scale drop out, and the unchanged local (0, 0, 1) is simply added to
  // (0, 5, 0).
  child.setParent(&other, false);
  expectNear(child.localPosition(), {0, 0, 1}, "local");
  expectNear(child.position(), {0, 5, 1}, "world");
}

TEST_F(Transforms, ParentCycleIsRefusedWithAnErrorLine) {
  Transform& grandchild = world.createObject("grandchild", &child.object()).transform();
  // Tries a descendant two levels down, a direct child and the object itself. Accepting one of
  // them would leave the walk up to the root without an end.
  for (Transform* newParent : {&grandchild, &child, &parent}) {
    // Marked anew in each round, so that an error line from the round before can't satisfy the
    // check.
    const size_t mark = world.log().size();
    parent.setParent(newParent);
    EXPECT_TRUE(errorSince(mark, "setParent")) << newParent->object().name();
    EXPECT_EQ(parent.parent(), nullptr);
  }
  EXPECT_EQ(grandchild.parent(), &child);
  EXPECT_EQ(child.parent(), &parent);
}

TEST_F(Transforms, ReparentUpdatesActiveInHierarchy) {
  Transform& off = world.createObject("off").transform();
  off.object().setActive(false);
  // Moving under an inactive parent changes only the inherited state. The child's own flag stays
  // set, which is why moving back is enough to make it active again.
  child.setParent(&off);
  EXPECT_TRUE(child.object().activeSelf());
  EXPECT_FALSE(child.object().activeInHierarchy());
  child.setParent(&parent);
  EXPECT_TRUE(child.object().activeInHierarchy());
}

TEST_F(Transforms, LookAtPointsForwardAtTheTarget) {
  Transform& t = world.createObject("looker").transform();
  t.setPosition({1, 1, 1});
  for (const glm::vec3& target : {glm::vec3{1, 1, 5}, glm::vec3{-4, 1, 1}, glm::vec3{4, 5, -3}}) {
    t.lookAt(target);
    expectNear(t.forward(), glm::normalize(target - glm::vec3{1, 1, 1}), "forward");
    EXPECT_GT(t.up().y, 0.0f);  // stays upright
  }
  const glm::quat before = t.rotation();
  // The direction to the target has length zero here and can't be normalised, so the old rotation
  // has to stay.
  t.lookAt({1, 1, 1});  // at its own position: no turn
  expectSameRotation(t.rotation(), before, "no target");
}

// The world matrix as composed from the local ones, nothing kept.
glm::mat4 composedWorld(const Transform& t) {
  // Groups the product from the root down, as (root * mid) * leaf. Float products grouped
  // otherwise can differ in their last bits, and the test below compares exactly.
  return t.parent() ? composedWorld(*t.parent()) * t.localMatrix() : t.localMatrix();
}

// World views are kept between reads: every kind of change, to the object or to any of its
// ancestors, shows in the next read, bit for bit what composing the local matrices gives.
TEST_F(Transforms, KeptWorldViewsFollowEveryChange) {
  // Hands the transforms of one round's world to a change, so the changes themselves capture
  // nothing and can be listed before a world exists.
  struct Chain {
    Transform &root, &mid, &leaf, &other;
  };
  const std::pair<const char*, std::function<void(Chain&)>> changes[] = {
      {"root local position",
       [](Chain& c) {
         c.root.setLocalPosition({1, 2, 3});
       }},
      {"root local rotation",
       [](Chain& c) {
         c.root.setLocalRotation(axisAngle(40, {0, 1, 0}));
       }},
      {"root local scale",
       [](Chain& c) {
         c.root.setLocalScale({3, 1, 2});
       }},
      {"root local euler",
       [](Chain& c) {
         c.root.setLocalEulerAngles({10, 20, 30});
       }},
      {"mid world position",
       [](Chain& c) {
         c.mid.setPosition({-4, 0, 7});
       }},
      {"mid world rotation",
       [](Chain& c) {
         c.mid.setRotation(axisAngle(-75, {1, 0, 0}));
       }},
      {"mid world euler",
       [](Chain& c) {
         c.mid.setEulerAngles({0, 45, 0});
       }},
      {"mid look at",
       [](Chain& c) {
         c.mid.lookAt({5, 5, 5});
       }},
      {"mid translate",
       [](Chain& c) {
         c.mid.translate({0, 1, 0});
       }},
      {"leaf local position",
       [](Chain& c) {
         c.leaf.setLocalPosition({0, 0, 9});
       }},
      {"leaf to root, keeping world", [](Chain& c) { c.leaf.setParent(&c.root, true); }},
      // The other parent has been read as often as the old one: only its identity differs.
      {"leaf to other, keeping local", [](Chain& c) { c.leaf.setParent(&c.other, false); }},
      {"leaf to no parent", [](Chain& c) { c.leaf.setParent(nullptr, false); }},
      {"mid to other, then other moved",
       [](Chain& c) {
         c.mid.setParent(&c.other, false);
         (void)c.leaf.position();
         // The read just before lets views be kept under the new parent, so this move has to make
         // them stale again.
         c.other.setLocalPosition({0, -6, 0});
       }},
  };
  for (const auto& [what, change] : changes) {
    // A new world for each change, so that nothing kept or moved in one round reaches the next.
    World w({.echoLog = false});
    Transform& root = w.createObject("root").transform();
    Transform& mid = w.createObject("mid", &root.object()).transform();
    Transform& leaf = w.createObject("leaf", &mid.object()).transform();
    Transform& other = w.createObject("other").transform();
    // Gives other a child whose read goes through it, as the read of leaf goes through mid.
    Transform& otherChild = w.createObject("otherChild", &other.object()).transform();
    root.setLocalPosition({10, 0, 0});
    root.setLocalEulerAngles({0, 90, 0});
    root.setLocalScale({2, 2, 2});
    mid.setLocalPosition({0, 1, 0});
    other.setLocalPosition({0, 0, 4});
    other.setLocalEulerAngles({0, 90, 0});
    other.setLocalScale({2, 2, 2});
    leaf.setLocalPosition({0, 0, 1});
    (void)leaf.localToWorld();  // every world matrix of both chains is made and kept
    (void)otherChild.localToWorld();
    Chain chain{root, mid, leaf, other};
    change(chain);
    // The first read after the change, compared without tolerance: a stale matrix anywhere up the
    // chain shows here.
    EXPECT_EQ(leaf.localToWorld(), composedWorld(leaf)) << what;
    // Asks for the parent after the change, so the expected value follows the new chain. The w of
    // 1 lets the parent's translation count.
    const glm::vec3 expected =
        leaf.parent()
            ? glm::vec3(composedWorld(*leaf.parent()) * glm::vec4(leaf.localPosition(), 1.0f))
            : leaf.localPosition();
    EXPECT_EQ(leaf.position(), expected) << what;
    EXPECT_EQ(mid.localToWorld(), composedWorld(mid)) << what;
  }
}

TEST_F(Transforms, FindByNameAndPath) {
  Transform& grandchild = world.createObject("grandchild", &child.object()).transform();
  EXPECT_EQ(parent.find("child"), &child);
  EXPECT_EQ(parent.find("child/grandchild"), &grandchild);
  // A name is looked up among direct children only, and each slash goes one level down.
  EXPECT_EQ(parent.find("grandchild"), nullptr);
  EXPECT_EQ(parent.find("child/nobody"), nullptr);
  EXPECT_EQ(parent.find(""), nullptr);
  EXPECT_EQ(grandchild.object().path(), "parent/child/grandchild");
}

}  // namespace
}  // namespace horde::test
