// Animators: parameters, transitions (triggers, conditions, exit times, any state), play by
// name, state-entry notifications, the clock, and what unknown names do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "tests/anim/anim_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// idle <-> walk on "run", idle -> attack on the "attack" trigger, attack -> idle at its end,
// any state -> die on "dead". The file behaviours write "file:<state>".
constexpr const char* kUnit = R"({
  "parameters": [
    {"name": "attack", "type": "trigger"},
    {"name": "run", "type": "bool"},
    {"name": "dead", "type": "bool"},
    {"name": "kind", "type": "int", "default": 3}
  ],
  "defaultState": "idle",
  "states": [
    {"name": "walk", "clip": {"length": 1, "loop": true}},
    {"name": "idle", "clip": {"length": 1, "loop": true},
     "behaviours": [{"type": "probe", "tag": "file"}]},
    {"name": "attack", "clip": {"length": 0.5}, "behaviours": [{"type": "probe", "tag": "file"}]},
    {"name": "die", "clip": {"length": 2}, "behaviours": [{"type": "probe", "tag": "file"}]}
  ],
  "transitions": [
    {"anyState": true, "to": "die", "conditions": [{"parameter": "dead", "mode": "true"}]},
    {"from": "idle", "to": "attack", "conditions": [{"parameter": "attack", "mode": "set"}]},
    {"from": "idle", "to": "walk", "conditions": [{"parameter": "run", "mode": "true"}]},
    {"from": "walk", "to": "idle", "conditions": [{"parameter": "run", "mode": "false"}]},
    {"from": "attack", "to": "idle", "hasExitTime": true, "exitTime": 1}
  ]
})";

// A new animator is in its default state at once, with the file's parameter defaults, before any
// frame has run. Only the announcement waits for the first of the five frames.
TEST_F(AnimTest, StartsInTheDefaultStateWithDefaultParameters) {
  Animator& a = animated(kUnit);
  EXPECT_EQ(a.stateName(), "idle");  // not the first listed state
  EXPECT_EQ(a.getInteger("kind"), 3);
  EXPECT_FALSE(a.getBool("run"));
  // The entry is announced at the first advance, once.
  EXPECT_THAT(heard(), IsEmpty());
  frames(5);
  EXPECT_THAT(heard(), ElementsAre("file:idle"));
}

// Follows one trigger through its life: set, spent by the transition from idle to attack, then
// gone. The journal must hold a single attack entry between two idle ones.
TEST_F(AnimTest, TriggerFiresOneTransitionAndIsConsumed) {
  Animator& a = animated(kUnit);
  frames(1);
  a.setTrigger("attack");
  frames(1);
  EXPECT_EQ(a.stateName(), "attack");
  // Exit time 1 on a 0.5 s clip takes five frames of 0.1 s; the sixth leaves room for rounding in
  // the summed time.
  frames(6);  // the 0.5 s clip ends: back to idle
  EXPECT_EQ(a.stateName(), "idle");
  frames(10);  // the trigger was used up: no second attack
  EXPECT_EQ(a.stateName(), "idle");
  EXPECT_THAT(heard(), ElementsAre("file:idle", "file:attack", "file:idle"));
}

// A trigger stays set until a transition uses it or resetTrigger clears it. The first half covers
// the use, the second the reset.
TEST_F(AnimTest, TriggerWaitsForATransitionThatUsesItUnlessReset) {
  Animator& a = animated(kUnit);
  a.setBool("run", true);
  frames(2);
  ASSERT_EQ(a.stateName(), "walk");
  a.setTrigger("attack");
  frames(3);
  EXPECT_EQ(a.stateName(), "walk");  // walk has no transition on the trigger
  a.setBool("run", false);
  // One advance takes one transition here: this frame goes from walk to idle, and the next one
  // from idle to attack.
  frames(1);
  EXPECT_EQ(a.stateName(), "idle");
  frames(1);
  EXPECT_EQ(a.stateName(), "attack");  // still set from before

  frames(10);
  ASSERT_EQ(a.stateName(), "idle");
  a.setTrigger("attack");
  a.resetTrigger("attack");
  frames(3);
  EXPECT_EQ(a.stateName(), "idle");
}

// One condition, one parameter value, and whether the transition must fire. For a bool parameter
// `conditionValue` is not used.
struct ConditionCase {
  const char* type;  // of the parameter "p"
  const char* mode;
  int conditionValue;  // int conditions only
  int parameterValue;  // a bool as 0 or 1
  bool fires;
};

class ConditionTest : public AnimTest, public ::testing::WithParamInterface<ConditionCase> {};

// Builds a two-state controller around the single condition. "b" has no way out, so a transition
// that fired in either frame is still visible at the end.
TEST_P(ConditionTest, TransitionFiresExactlyWhenItsConditionHolds) {
  const ConditionCase& c = GetParam();
  const bool isInt = std::string(c.type) == "int";
  const std::string text =
      std::string(R"({"parameters": [{"name": "p", "type": ")") + c.type +
      R"("}], "states": [{"name": "a", "clip": {"length": 1}},
      {"name": "b", "clip": {"length": 1}}],
      "transitions": [{"from": "a", "to": "b", "conditions": [
        {"parameter": "p", "mode": ")" +
      c.mode + "\"" + (isInt ? ", \"value\": " + std::to_string(c.conditionValue) : "") + "}]}]}";
  Animator& a = animated(text);
  if (isInt)
    a.setInteger("p", c.parameterValue);
  else
    a.setBool("p", c.parameterValue != 0);
  frames(2);
  EXPECT_EQ(a.stateName(), c.fires ? "b" : "a");
}

// Each mode appears once holding and once failing. The failing rows for greater and less use equal
// numbers, 2 against 2 and -1 against -1, which fixes both comparisons as strict.
INSTANTIATE_TEST_SUITE_P(
    BoolAndInt, ConditionTest,
    ::testing::Values(
        ConditionCase{"bool", "true", 0, 1, true}, ConditionCase{"bool", "true", 0, 0, false},
        ConditionCase{"bool", "false", 0, 0, true}, ConditionCase{"bool", "false", 0, 1, false},
        ConditionCase{"int", "equals", 2, 2, true}, ConditionCase{"int", "equals", 2, 3, false},
        ConditionCase{"int", "notEqual", 2, 3, true}, ConditionCase{"int", "notEqual", 2, 2, false},
        ConditionCase{"int", "greater", 2, 3, true}, ConditionCase{"int", "greater", 2, 2, false},
        ConditionCase{"int", "less", -1, -2, true}, ConditionCase{"int", "less", -1, -1, false}));

// The first check leaves `n` at its unset default, which must not exceed 0: one met condition out
// of two is not enough. Raising `n` to 1 completes the pair.
TEST_F(AnimTest, AllConditionsOfATransitionMustHold) {
  Animator& a = animated(R"({"parameters": [{"name": "x", "type": "bool"},
      {"name": "n", "type": "int"}],
    "states": [{"name": "a", "clip": {"length": 1}}, {"name": "b", "clip": {"length": 1}}],
    "transitions": [{"from": "a", "to": "b", "conditions": [
      {"parameter": "x", "mode": "true"}, {"parameter": "n", "mode": "greater", "value": 0}]}]})");
  a.setBool("x", true);
  frames(2);
  EXPECT_EQ(a.stateName(), "a");
  a.setInteger("n", 1);
  frames(1);
  EXPECT_EQ(a.stateName(), "b");
}

// An exit time and two frame counts that bracket it. With a 1 s clip and 0.1 s frames, exit time
// 0.5 is due at frame 5, so the case checks frames 4 and 6 and leaves out 5, where rounding of the
// summed time decides.
struct ExitCase {
  double exitTime;
  bool loop;
  bool withCondition;  // a bool condition that is true from the start
  int framesStill;     // of 0.1 s: still in "a" after these
  int framesMoved;     // in "b" after these
};

class ExitTimeTest : public AnimTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTimeTest, TransitionWaitsUntilTheExitTime) {
  const ExitCase& c = GetParam();
  const std::string text =
      std::string(R"({"parameters": [{"name": "go", "type": "bool", "default": true}],
    "states": [{"name": "a", "clip": {"length": 1, "loop": )") +
      (c.loop ? "true" : "false") + R"(}}, {"name": "b", "clip": {"length": 1}}],
    "transitions": [{"from": "a", "to": "b", "hasExitTime": true, "exitTime": )" +
      std::to_string(c.exitTime) +
      (c.withCondition ? R"(, "conditions": [
      {"parameter": "go", "mode": "true"}])"
                       : "") +
      "}]}";
  Animator& a = animated(text);
  frames(c.framesStill);
  EXPECT_EQ(a.stateName(), "a") << "after " << c.framesStill << " frames";
  frames(c.framesMoved - c.framesStill);
  EXPECT_EQ(a.stateName(), "b") << "after " << c.framesMoved << " frames";
}

// Exit time 2.5 needs normalised time to run on past the end of a looping clip: two and a half
// passes, due at frame 25. The last row checks before any frame and after one, as exit time 0 is
// met at once.
INSTANTIATE_TEST_SUITE_P(Times, ExitTimeTest,
                         ::testing::Values(ExitCase{0.5, false, true, 4, 6},
                                           ExitCase{0.5, false, false, 4, 6},
                                           ExitCase{1.0, false, false, 9, 11},
                                           // looping clips count on past 1
                                           ExitCase{2.5, true, true, 24, 26},
                                           ExitCase{0, false, true, 0, 1}));

// The exit time is a lower bound, not a moment to be hit. After twelve frames normalised time is
// about 1.2, past 0.5, so setting `go` fires the transition on the next frame instead of at the
// middle of a later loop.
TEST_F(AnimTest, ExitTimePassedLetsALaterConditionFireAtOnce) {
  Animator& a = animated(R"({"parameters": [{"name": "go", "type": "bool"}],
    "states": [{"name": "a", "clip": {"length": 1, "loop": true}},
               {"name": "b", "clip": {"length": 1}}],
    "transitions": [{"from": "a", "to": "b", "hasExitTime": true, "exitTime": 0.5,
                     "conditions": [{"parameter": "go", "mode": "true"}]}]})");
  frames(12);
  EXPECT_EQ(a.stateName(), "a");
  a.setBool("go", true);
  frames(1);
  EXPECT_EQ(a.stateName(), "b");
}

// `dead` stays true for all ten frames, so the condition of the any-state transition still holds
// while the animator is already in die. A count of one shows that the target is not entered again.
TEST_F(AnimTest, AnyStateTransitionLeavesEveryStateAndDoesNotReenterItsTarget) {
  for (const char* from : {"walk", "attack", "idle"}) {
    // The journal is one static list; without clearing it, the second round would also count the
    // die entry of the first.
    heard().clear();
    Animator& a = animated(kUnit, std::string("unit_") + from);
    frames(1);
    a.play(from);
    a.setBool("dead", true);
    frames(10);
    EXPECT_EQ(a.stateName(), "die") << "from " << from;
    EXPECT_EQ(std::count(heard().begin(), heard().end(), "file:die"), 1) << "from " << from;
    world.destroy(a.object());
    frames(1);
  }
}

// canTransitionToSelf lifts the bar on entering the current state. The condition never turns
// false, so three frames give 1 + 3 = 4 entries, the default entry and a re-entry both falling in
// the first frame.
TEST_F(AnimTest, AnyStateTransitionToSelfReentersWhenAllowed) {
  animated(R"({"parameters": [{"name": "hit", "type": "bool", "default": true}],
    "states": [{"name": "hurt", "clip": {"length": 1},
                "behaviours": [{"type": "probe", "tag": "file"}]}],
    "transitions": [{"anyState": true, "to": "hurt", "canTransitionToSelf": true,
                     "conditions": [{"parameter": "hit", "mode": "true"}]}]})");
  frames(3);
  // The default entry, then one re-entry per advance.
  EXPECT_THAT(heard(), ElementsAre("file:hurt", "file:hurt", "file:hurt", "file:hurt"));
}

// play announces its entry inside the call, not at the next frame, and naming the current state
// counts as a new entry. That is why the journal holds two lines for idle and two for attack
// before any further frame.
TEST_F(AnimTest, PlayJumpsToAStateByNameAndAnnouncesEveryEntry) {
  Animator& a = animated(kUnit);
  frames(3);
  ASSERT_GT(a.normalizedTime(), 0.2);
  EXPECT_TRUE(a.play("idle"));  // the current state again: a new entry at time 0
  EXPECT_EQ(a.normalizedTime(), 0);
  EXPECT_TRUE(a.play("attack"));
  EXPECT_TRUE(a.play("attack"));
  EXPECT_EQ(a.stateName(), "attack");
  EXPECT_THAT(heard(), ElementsAre("file:idle", "file:idle", "file:attack", "file:attack"));
  frames(6);  // attack's exit time still applies after a play
  EXPECT_EQ(a.stateName(), "idle");
}

// The default entry is pending until the first advance, and play drops it: idle must not appear in
// the journal although it was the state before the call.
TEST_F(AnimTest, PlayBeforeTheFirstFrameReplacesTheDefaultEntry) {
  Animator& a = animated(kUnit);
  a.play("attack");
  frames(1);
  EXPECT_THAT(heard(), ElementsAre("file:attack"));
}

// Each misuse must log exactly one error line and leave state, time and parameters alone. Types
// count too: setting the bool `run` as an int or a trigger is refused, not converted.
TEST_F(AnimTest, UnknownNamesWriteErrorLinesAndChangeNothing) {
  Animator& a = animated(kUnit);
  frames(2);
  const double time = a.normalizedTime();
  struct Case {
    std::function<void()> call;
    const char* error;
  };
  const Case cases[] = {
      {[&] { EXPECT_FALSE(a.play("fly")); }, "play: no state 'fly' in controller \"test\""},
      {[&] { a.setBool("fly", true); }, "setBool: no parameter 'fly'"},
      {[&] { a.setInteger("run", 1); }, "setInteger: parameter 'run' is of type bool, not int"},
      {[&] { a.setTrigger("run"); }, "setTrigger: parameter 'run' is of type bool, not trigger"},
      {[&] { a.resetTrigger("nope"); }, "resetTrigger: no parameter 'nope'"},
      {[&] { EXPECT_FALSE(a.getBool("kind")); }, "getBool: parameter 'kind' is of type int"},
      {[&] { EXPECT_EQ(a.getInteger("nope"), 0); }, "getInteger: no parameter 'nope'"},
  };
  for (const Case& c : cases) {
    const size_t mark = world.log().size();
    c.call();
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u) << c.error;
    EXPECT_THAT(errors[0], HasSubstr("Animator on 'unit'"));
    EXPECT_THAT(errors[0], HasSubstr(c.error));
  }
  EXPECT_EQ(a.stateName(), "idle");
  EXPECT_EQ(a.normalizedTime(), time);
  EXPECT_FALSE(a.getBool("run"));
}

// Behaviours declared in the file hear an entry first, then the listeners. One listener is limited
// to attack and the other hears every state, so idle gives one listener line and attack two.
// Playing attack again repeats its three lines.
TEST_F(AnimTest, FileBehavioursAndListenersHearTheirStatesOnce) {
  anim->addText("unit", kUnit);
  SceneObject& o = world.createObject("unit");
  o.addComponent<Animator>().controller = "unit";
  o.addComponent<StateListener>().state = "attack";
  auto& all = o.addComponent<StateListener>();  // every state
  Animator& a = *o.getComponent<Animator>();
  frames(1);
  a.setTrigger("attack");
  frames(1);
  a.play("attack");
  EXPECT_THAT(heard(), ElementsAre("file:idle", "listener:idle",                         //
                                   "file:attack", "listener:attack", "listener:attack",  //
                                   "file:attack", "listener:attack", "listener:attack"));
  heard().clear();
  a.removeStateListener(all);
  a.play("walk");
  a.play("attack");
  EXPECT_THAT(heard(), ElementsAre("file:attack", "listener:attack"));
}

struct Silent : StateBehaviour {
  void onStateEnter(Animator&, std::string_view) override { heard().push_back("silent"); }
};

// The refused listener must not end up hearing every state instead. Since play comes before the
// first frame, its idle entry is the only one.
TEST_F(AnimTest, ListenerOfAnUnknownStateIsAnErrorLine) {
  Animator& a = animated(kUnit);
  Silent listener;
  const size_t mark = world.log().size();
  a.addStateListener(listener, "fly");
  EXPECT_THAT(errorsSince(mark), ElementsAre(HasSubstr("no state 'fly'")));
  a.play("idle");
  EXPECT_THAT(heard(), ElementsAre("file:idle"));
}

// Plays "idle" whenever it hears "attack".
struct Bouncer : StateBehaviour {
  void onStateEnter(Animator& a, std::string_view state) override {
    heard().push_back("bounce:" + std::string(state));
    a.play("idle");
  }
};

// The calls nest: attack reaches the file behaviour and `first`, whose play of idle runs to its
// end before `second` would have its turn.
TEST_F(AnimTest, ListenerMayPlayAnotherStateDuringAnEntry) {
  Animator& a = animated(kUnit);
  Bouncer first, second;
  a.addStateListener(first, "attack");
  a.addStateListener(second, "attack");
  a.play("attack");
  // The second listener is not told of an entry that is already over.
  EXPECT_THAT(heard(), ElementsAre("file:attack", "bounce:attack", "file:idle"));
  EXPECT_EQ(a.stateName(), "idle");
}

// At scale 0 frames still run, but neither the clock nor the transitions move. The trigger set
// meanwhile is not lost: the first frame at scale 1 uses it.
TEST_F(AnimTest, TimeScaleZeroStopsTheAnimator) {
  Animator& a = animated(kUnit);
  frames(3);
  const double before = a.normalizedTime();
  ASSERT_GT(before, 0.2);
  world.setTimeScale(0);
  a.setTrigger("attack");
  frames(5);
  EXPECT_EQ(a.normalizedTime(), before);
  EXPECT_EQ(a.stateName(), "idle");
  world.setTimeScale(1);
  frames(1);
  EXPECT_EQ(a.stateName(), "attack");
}

struct ClockCase {
  double length, speed;
  bool loop;
  double seconds;
  double normalized, clipTime;
};

class ClockTest : public AnimTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, NormalisedTimeKeepsGrowingAndClipTimeFollowsTheClip) {
  const ClockCase& c = GetParam();
  Animator& a = animated(R"({"states": [{"name": "s", "clip": {"length": )" +
                         std::to_string(c.length) + R"(, "speed": )" + std::to_string(c.speed) +
                         R"(, "loop": )" + (c.loop ? "true" : "false") + "}}]}");
  a.advance(c.seconds);
  EXPECT_NEAR(a.normalizedTime(), c.normalized, 1e-9);
  EXPECT_NEAR(a.clipTime(), c.clipTime, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClockTest,
                         ::testing::Values(ClockCase{1, 1, true, 2.5, 2.5, 0.5},
                                           ClockCase{2, 2, true, 1.5, 1.5, 1.0},
                                           ClockCase{1, 1, false, 2.5, 2.5, 1.0},
                                           ClockCase{4, 0.5, false, 2, 0.25, 1.0},
                                           ClockCase{1, 0, true, 3, 0, 0}));

// Assigning the field is enough: the next query answers from the new controller with no frame in
// between, and the old parameters are gone.
TEST_F(AnimTest, ChangingTheControllerRebinds) {
  Animator& a = animated(kUnit);
  frames(2);
  anim->addText("other", R"({"states": [{"name": "pose", "clip": {"length": 1}}]})");
  a.controller = "other";
  EXPECT_EQ(a.stateName(), "pose");
  EXPECT_FALSE(a.hasParameter("run"));
}

// Parameters beyond the few an animator holds in itself live elsewhere: every value is kept
// apart and read by the transitions, in either place, also after rebinding between the two.
TEST_F(AnimTest, ManyParametersKeepTheirValuesAcrossRebinds) {
  // More than the animator holds in itself, while the controller under "test" has four, so
  // switching crosses between both places.
  constexpr int kMany = 12;
  std::string params;
  for (int i = 0; i < kMany; ++i)
    params += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) +
              R"(", "type": "int", "default": )" + std::to_string(i * 10) + "}";
  const std::string many = R"({"parameters": [)" + params + R"(],
    "states": [{"name": "idle", "clip": {"length": 1, "loop": true}},
               {"name": "last", "clip": {"length": 1, "loop": true}}],
    "transitions": [{"from": "idle", "to": "last",
                     "conditions": [{"parameter": "p11", "mode": "equals", "value": 7}]}]})";
  anim->addText("many", many);
  Animator& a = animated(kUnit);
  // The third round returns to "many", whose parameters must read i * 10 again, not the values
  // written in the first.
  for (const char* controller : {"many", "test", "many"}) {
    a.controller = controller;
    EXPECT_EQ(a.stateName(), "idle") << controller;
    if (std::string_view(controller) == "test") {
      EXPECT_EQ(a.getInteger("kind"), 3);
      a.setBool("run", true);
      frames(1);
      EXPECT_EQ(a.stateName(), "walk");
      continue;
    }
    for (int i = 0; i < kMany; ++i)
      EXPECT_EQ(a.getInteger("p" + std::to_string(i)), i * 10) << controller << " p" << i;
    // Apart from p0, the values differ from the defaults, so a lost or misplaced write is noticed.
    // p11 gets the 7 that the transition waits for, in place of its default 110.
    for (int i = 0; i < kMany; ++i) a.setInteger("p" + std::to_string(i), i == 11 ? 7 : -i);
    for (int i = 0; i < kMany - 1; ++i) EXPECT_EQ(a.getInteger("p" + std::to_string(i)), -i);
    frames(1);
    EXPECT_EQ(a.stateName(), "last") << controller;
  }
}

// Calls on an animator whose controller cannot be found do not throw; play returns false and the
// state name stays empty.
TEST_F(AnimTest, MissingControllerIsAnErrorLineAndTheAnimatorStaysInert) {
  const size_t mark = world.log().size();
  SceneObject& o = world.createObject("unit");
  auto& a = o.addComponent<Animator>();
  a.controller = "nowhere";
  frames(2);
  EXPECT_EQ(a.stateName(), "");
  a.setTrigger("attack");
  EXPECT_FALSE(a.play("idle"));
  const auto errors = errorsSince(mark);
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0], HasSubstr("controller \"nowhere\""));
  EXPECT_THAT(errors[0], HasSubstr("no file"));
}

// Two copies of one template play the same controller but keep their own parameters and state, so
// setting `run` on one leaves the other in idle.
TEST_F(AnimTest, ScenesSetTheControllerAndCopiesRunOnTheirOwn) {
  anim->addText("unit", kUnit);
  SceneFiles files(AssetRoot(assets.path()), world.classes());
  SceneObject* templ = files.loadTemplateText(
      world, "zombie", "zombie.json",
      R"({"object": {"name": "zombie", "components": [{"type": "Animator", "controller": "unit"}]}})");
  ASSERT_NE(templ, nullptr);
  Animator& one = *world.instantiate(*templ).getComponent<Animator>();
  Animator& two = *world.instantiate(*templ).getComponent<Animator>();
  one.setBool("run", true);
  frames(2);
  EXPECT_EQ(one.stateName(), "walk");
  EXPECT_EQ(two.stateName(), "idle");
  // The driver reads the state through the reflected field.
  const FieldInfo* state = world.classes().find("Animator")->field("state");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->hidden);
  EXPECT_EQ(state->get(one).as<std::string>(), "walk");
  // ... and drives it through the registered operations.
  const ClassInfo& info = one.classInfo();
  // `info` describes the class, so it serves `two` although it was taken from `one`. An operation
  // returns its error text; empty means success.
  const Value attack[] = {Value("attack")};
  const Value walk[] = {Value("walk")};
  EXPECT_EQ(info.operation("play")->call(two, walk), "");
  EXPECT_EQ(two.stateName(), "walk");
  EXPECT_EQ(info.operation("setBool")->call(two, std::vector<Value>{"run", false}), "");
  frames(1);
  EXPECT_EQ(two.stateName(), "idle");
  EXPECT_EQ(info.operation("setTrigger")->call(two, attack), "");
  frames(1);
  EXPECT_EQ(two.stateName(), "attack");

  // The hidden `state` field can be read by name, but a scene file that tries to set it is
  // refused.
  EXPECT_THROW(files.loadTemplateText(world, "bad", "bad.json",
                                      R"({"object": {"name": "b", "components": [
                                        {"type": "Animator", "state": "walk"}]}})"),
               LoadError);
}

}  // namespace
}  // namespace horde::test
