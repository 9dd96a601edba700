// Trigger entries: when they are reported, to whom, in what order, and what stops them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/physics/physics_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TriggerEntry = PhysicsTest;

TEST_F(TriggerEntry, ReportedOnceWhenTouchBeginsAndAgainAfterMovingApartAndBack) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  SceneObject& b = ball("b", {0.8f, 0, 0}, 0.5f, false);
  b.setTag("Civilian");
  t.setTag("Zombie");
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < b.SphereCollider#Civilian", "b < t.SphereCollider#Zombie"));
  step(5);  // still touching: nothing new
  EXPECT_THAT(takeHeard(), IsEmpty());

  b.transform().setLocalPosition({1.2f, 0, 0});  // apart (gap of 0.2)
  step(2);
  EXPECT_THAT(takeHeard(), IsEmpty());
  b.transform().setLocalPosition({0.9f, 0, 0});
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < b.SphereCollider#Civilian", "b < t.SphereCollider#Zombie"));
}

TEST_F(TriggerEntry, EachSideHearsTheOtherObjectsColliderOnEveryComponentWithTheHook) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  t.addComponent<Bystander>();
  t.addComponent<Listener>();  // a second listener on the same object hears it too
  SceneObject& b = object("b", {0.5f, 0, 0});
  BoxCollider& bBox = box(b, glm::vec3(0.5f));
  auto& bListener = b.addComponent<Listener>();
  Collider* seenByB = nullptr;
  bListener.then = [&](Listener&, Collider& other) { seenByB = &other; };

  step();
  EXPECT_THAT(takeHeard(), ElementsAre("t < b.BoxCollider#Untagged", "t < b.BoxCollider#Untagged",
                                       "b < t.SphereCollider#Untagged"));
  EXPECT_EQ(seenByB, t.getComponent<SphereCollider>());
  (void)bBox;
}

TEST_F(TriggerEntry, TwoPlainCollidersAndCollidersOfOneObjectNeverReport) {
  ball("plainA", {0, 0, 0}, 0.5f, false);
  ball("plainB", {0.5f, 0, 0}, 0.5f, false);
  // A trigger and a plain collider on the same object overlap each other.
  SceneObject& self = ball("self", {10, 0, 0}, 0.5f, true);
  box(self, glm::vec3(1.0f));
  step(3);
  EXPECT_THAT(takeHeard(), IsEmpty());
  EXPECT_EQ(physics->stats().touchingPairs, 0u);
  // They are still there for queries.
  EXPECT_EQ(physics->overlapSphere({0.25f, 0, 0}, 0.1f).size(), 2u);
}

TEST_F(TriggerEntry, SimultaneousEntriesGoByObjectIdsThenColliderOrder) {
  // Created so that ids, positions and contact-search order disagree.
  SceneObject& e = ball("e", {20, 0, 0}, 0.5f, true);      // id 1
  SceneObject& a = ball("a", {0, 0, 0}, 0.5f, true);       // id 2
  SceneObject& d = ball("d", {20.8f, 0, 0}, 0.5f, false);  // id 3
  SceneObject& c = object("c", {0.7f, 0, 0});              // id 4, two colliders
  box(c, glm::vec3(0.6f));                                 // collider 0: reaches a
  auto& upper = c.addComponent<SphereCollider>();          // collider 1: reaches a and b
  upper.center = {0, 0.6f, 0};
  upper.radius = 0.5f;
  c.addComponent<Listener>();
  SceneObject& b = ball("b", {0.7f, 1.5f, 0}, 0.5f, true);  // id 5
  (void)e;
  (void)a;
  (void)d;
  (void)b;

  step();
  EXPECT_THAT(takeHeard(), ElementsAre(
                               // (1, 3)
                               "e < d.SphereCollider#Untagged", "d < e.SphereCollider#Untagged",
                               // (2, 4) box, then (2, 4) sphere
                               "a < c.BoxCollider#Untagged", "c < a.SphereCollider#Untagged",
                               "a < c.SphereCollider#Untagged", "c < a.SphereCollider#Untagged",
                               // (4, 5)
                               "c < b.SphereCollider#Untagged", "b < c.SphereCollider#Untagged"));
}

TEST_F(TriggerEntry, OrderDoesNotDependOnWhereTheObjectsAre) {
  // The same ring of pairs laid out in two mirrored ways gives the same order.
  auto run = [&](float sign) {
    heard().clear();
    std::vector<SceneObject*> made;
    for (int i = 0; i < 6; ++i) {
      const float x = sign * static_cast<float>((i * 5) % 6) * 3.0f;
      made.push_back(&ball("p" + std::to_string(i), {x, 0, 0}, 0.5f, true));
      made.push_back(&ball("q" + std::to_string(i), {x, 0.5f, 0}, 0.5f, false));
    }
    step();
    std::vector<std::string> out = takeHeard();
    for (SceneObject* o : made) world.destroy(*o);
    step();
    return out;
  };
  const auto first = run(1.0f);
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first, run(-1.0f));
  EXPECT_EQ(first.front(), "p0 < q0.SphereCollider#Untagged");
  EXPECT_EQ(first.back(), "q5 < p5.SphereCollider#Untagged");
}

// ---- switching off -------------------------------------------------------------------------

struct SwitchCase {
  const char* name;
  std::function<void(SceneObject& obj, bool on)> set;
};

class SwitchOffOn : public PhysicsTest, public ::testing::WithParamInterface<SwitchCase> {
 protected:
  // A listening trigger "t" (child of "parent") touching a plain ball "b", entry heard.
  SceneObject& touchingPair() {
    SceneObject& parent = object("parent", {0, 0, 0});
    SceneObject& t = object("t", {0, 0, 0}, &parent);
    t.addComponent<SphereCollider>().isTrigger = true;
    t.addComponent<Listener>();
    ball("b", {0.6f, 0, 0}, 0.5f, false);
    step();
    EXPECT_EQ(takeHeard().size(), 2u);
    return t;
  }
};

TEST_P(SwitchOffOn, LeavesTheWorldAndTouchingAgainIsANewEntry) {
  SceneObject& t = touchingPair();
  auto& s = *t.getComponent<SphereCollider>();
  EXPECT_TRUE(s.inPhysics());

  GetParam().set(t, false);
  step(2);
  EXPECT_THAT(takeHeard(), IsEmpty());
  EXPECT_FALSE(s.inPhysics());
  EXPECT_EQ(physics->stats().inWorld, 1u);
  EXPECT_TRUE(physics->raycastAll({0, 5, 0}, {0, -1, 0}, 10).empty());

  GetParam().set(t, true);
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < b.SphereCollider#Untagged", "b < t.SphereCollider#Untagged"));
  step(2);
  EXPECT_THAT(takeHeard(), IsEmpty());
}

// Off and on again between two steps, never seen off by a step: still a new touch.
TEST_P(SwitchOffOn, OffAndOnBetweenTwoStepsIsANewEntry) {
  SceneObject& t = touchingPair();

  GetParam().set(t, false);
  GetParam().set(t, true);
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < b.SphereCollider#Untagged", "b < t.SphereCollider#Untagged"));
  step();
  EXPECT_THAT(takeHeard(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SwitchOffOn,
    ::testing::Values(
        SwitchCase{
            "DisabledCollider",
            [](SceneObject& o, bool on) { o.getComponent<SphereCollider>()->setEnabled(on); }},
        SwitchCase{"InactiveObject", [](SceneObject& o, bool on) { o.setActive(on); }},
        SwitchCase{"InactiveParent", [](SceneObject& o, bool on) { o.parent()->setActive(on); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerEntry, TurningATriggerPlainAgainstAPlainColliderEndsTheTouch) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  ball("b", {0.6f, 0, 0}, 0.5f, false);
  step();
  ASSERT_EQ(takeHeard().size(), 2u);
  t.getComponent<SphereCollider>()->isTrigger = false;
  step();
  EXPECT_EQ(physics->stats().touchingPairs, 0u);
  t.getComponent<SphereCollider>()->isTrigger = true;
  step();
  EXPECT_EQ(takeHeard().size(), 2u);
}

TEST_F(TriggerEntry, InactiveObjectsDoNotCollideUntilActivated) {
  ball("t", {0, 0, 0}, 0.5f, true);
  SceneObject& hidden = world.createObject("hidden");
  hidden.setActive(false);
  auto& s = hidden.addComponent<SphereCollider>();
  hidden.addComponent<Listener>();
  SceneObject& under = object("under", {0.3f, 0, 0}, &hidden);  // active itself, parent is not
  box(under, glm::vec3(1.0f));
  under.addComponent<Listener>();
  step(3);
  EXPECT_THAT(takeHeard(), IsEmpty());
  EXPECT_FALSE(s.inPhysics());
  EXPECT_THAT(physics->overlapSphere({0, 0, 0}, 2.0f), ElementsAre(::testing::_));

  hidden.setActive(true);
  step();
  EXPECT_THAT(
      takeHeard(),
      ElementsAre("t < hidden.SphereCollider#Untagged", "hidden < t.SphereCollider#Untagged",
                  "t < under.BoxCollider#Untagged", "under < t.SphereCollider#Untagged"));
}

TEST_F(TriggerEntry, CopiesOfATemplateCollideAsTheirOwnColliders) {
  SceneObject& tmpl = world.createTemplate("Zombie");
  auto& s = tmpl.addComponent<SphereCollider>();
  s.isTrigger = true;
  tmpl.addComponent<Listener>();
  step();
  SceneObject& one = world.instantiate(tmpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  one.setName("one");
  SceneObject& two = world.instantiate(tmpl, {0.9f, 0, 0}, glm::quat(1, 0, 0, 0));
  two.setName("two");
  step();
  EXPECT_THAT(takeHeard(), ElementsAre("one < two.SphereCollider#Untagged",
                                       "two < one.SphereCollider#Untagged"));
  EXPECT_EQ(physics->stats().colliders, 2u);  // the template itself takes no part

  // A copy of a live object is a collider of its own too, and outlives its source.
  SceneObject& three = world.instantiate(one, {-0.9f, 0, 0}, glm::quat(1, 0, 0, 0));
  three.setName("three");
  world.destroy(one);
  step(2);
  EXPECT_THAT(takeHeard(), IsEmpty());  // one went before the step: three touches nothing
  three.transform().setLocalPosition({0.1f, 0, 0});
  step();
  EXPECT_THAT(takeHeard(), ElementsAre("two < three.SphereCollider#Untagged",
                                       "three < two.SphereCollider#Untagged"));
  EXPECT_EQ(physics->stats().colliders, 2u);
}

// ---- changes made by the callbacks themselves ----------------------------------------------

struct CallbackCase {
  const char* name;
  const char* target;  // the object the first callback acts on
  std::function<void(SceneObject&)> act;
  std::vector<std::string> expected;
};

class ChangedByCallback : public PhysicsTest, public ::testing::WithParamInterface<CallbackCase> {};

// t (lowest id) touches a and b: the first callback is t hearing a.
TEST_P(ChangedByCallback, LaterReportsOfASwitchedOffSideAreDropped) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  SceneObject& a = ball("a", {0.8f, 0, 0}, 0.5f, false);
  SceneObject& b = ball("b", {-0.8f, 0, 0}, 0.5f, false);
  SceneObject& target = GetParam().target == std::string("t") ? t : a;
  bool first = true;
  t.getComponent<Listener>()->then = [&](Listener&, Collider&) {
    if (first) GetParam().act(target);
    first = false;
  };
  t.addComponent<Listener>();  // t's second listener comes after the change
  step();
  EXPECT_EQ(takeHeard(), GetParam().expected);
  (void)b;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedByCallback,
    ::testing::Values(
        CallbackCase{"DestroyTheHearer",
                     "t",
                     [](SceneObject& o) { o.world().destroy(o); },
                     {"t < a.SphereCollider#Untagged"}},
        CallbackCase{"DeactivateTheHearer",
                     "t",
                     [](SceneObject& o) { o.setActive(false); },
                     {"t < a.SphereCollider#Untagged"}},
        CallbackCase{"DisableTheHearersCollider",
                     "t",
                     [](SceneObject& o) { o.getComponent<SphereCollider>()->setEnabled(false); },
                     {"t < a.SphereCollider#Untagged"}},
        // The other side goes: its pair stops, t's pair with b is still reported.
        CallbackCase{"DestroyTheOther",
                     "a",
                     [](SceneObject& o) { o.world().destroy(o); },
                     {"t < a.SphereCollider#Untagged", "t < b.SphereCollider#Untagged",
                      "t < b.SphereCollider#Untagged", "b < t.SphereCollider#Untagged"}},
        CallbackCase{"DisableTheOthersCollider",
                     "a",
                     [](SceneObject& o) { o.getComponent<SphereCollider>()->setEnabled(false); },
                     {"t < a.SphereCollider#Untagged", "t < b.SphereCollider#Untagged",
                      "t < b.SphereCollider#Untagged", "b < t.SphereCollider#Untagged"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerEntry, AColliderDisabledAndReenabledByCallbacksEntersAgainNextStep) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  SceneObject& a = ball("a", {0.8f, 0, 0}, 0.5f, false);
  SceneObject& b = ball("b", {-0.8f, 0, 0}, 0.5f, false);
  // t hears a first and switches itself off; b's entry with t is dropped. Then t comes back
  // before the next step: both pairs are new entries then.
  auto& tc = *t.getComponent<SphereCollider>();
  int calls = 0;
  t.getComponent<Listener>()->then = [&](Listener&, Collider&) {
    if (++calls == 1) tc.setEnabled(false);
  };
  step();
  EXPECT_THAT(takeHeard(), ElementsAre("t < a.SphereCollider#Untagged"));
  tc.setEnabled(true);
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < a.SphereCollider#Untagged", "a < t.SphereCollider#Untagged",
                          "t < b.SphereCollider#Untagged", "b < t.SphereCollider#Untagged"));
  (void)a;
  (void)b;
}

// As a bite does: colliders made inside a callback take new slots after the step's contact
// search. Touching each other and the hearer, they enter once, at the next step.
TEST_F(TriggerEntry, CollidersMadeByACallbackEnterOnceFromTheNextStep) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  ball("a", {0.8f, 0, 0}, 0.5f, false);
  bool spawned = false;
  t.getComponent<Listener>()->then = [&](Listener&, Collider&) {
    if (spawned) return;
    spawned = true;
    ball("n1", {-0.5f, 0, 0}, 0.5f, true);
    ball("n2", {-0.5f, 0.6f, 0}, 0.5f, true);
  };
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < a.SphereCollider#Untagged", "a < t.SphereCollider#Untagged"));
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < n1.SphereCollider#Untagged", "n1 < t.SphereCollider#Untagged",
                          "t < n2.SphereCollider#Untagged", "n2 < t.SphereCollider#Untagged",
                          "n1 < n2.SphereCollider#Untagged", "n2 < n1.SphereCollider#Untagged"));
  step(2);
  EXPECT_THAT(takeHeard(), IsEmpty());
  EXPECT_EQ(physics->stats().touchingPairs, 4u);
}

TEST_F(TriggerEntry, DestroyedObjectsLeaveNoColliderBehind) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, true);
  SceneObject& b = ball("b", {0.5f, 0, 0}, 0.5f, false);
  step();
  takeHeard();
  world.destroy(b);
  step();  // b is switched off at once, then gone at the end of the frame
  EXPECT_EQ(physics->stats().colliders, 1u);
  EXPECT_EQ(physics->stats().inWorld, 1u);
  // A new object in the same place is a new entry, even if it reuses b's slot.
  ball("c", {0.5f, 0, 0}, 0.5f, false);
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < c.SphereCollider#Untagged", "c < t.SphereCollider#Untagged"));
  (void)t;
}

}  // namespace
}  // namespace horde::test
