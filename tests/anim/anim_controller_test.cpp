// Controller files: a malformed file is refused with a message naming the file, the object
// (state, transition, parameter, behaviour) and the field; a good one resolves its names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "tests/anim/anim_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// One malformed controller file and the message it must produce. `what` only labels failures;
// `expected` lists fragments in no particular order, so a case can pin the object and the field
// without fixing the whole wording.
struct BadFile {
  const char* what;
  const char* text;
  std::vector<const char*> expected;  // all in the message
};

// Each case runs on a fresh AnimTest with its own assets and controller library, so all of them
// can write the same file name without meeting an earlier result.
class MalformedController : public AnimTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(MalformedController, IsRefusedNamingTheFileAndField) {
  const BadFile& c = GetParam();
  assets.write("anim/bad.json", c.text);
  // A plain try block instead of EXPECT_THROW keeps the exception at hand, since its message is
  // what the case checks.
  try {
    anim->load("bad");
    // Reached only when load returns normally. By default FAIL returns from the test instead of
    // throwing, so the handler below does not see it.
    FAIL() << c.what << ": loaded";
  } catch (const LoadError& e) {
    const std::string msg = e.what();
    // The file name is required in every case, so `expected` does not repeat it.
    EXPECT_THAT(msg, HasSubstr("anim/bad.json")) << c.what;
    // A missing fragment does not stop the loop, so one run shows all that are absent. The unknown
    // target state, for example, needs both "transitions[0]" and "to: unknown state 'b'".
    for (const char* part : c.expected) EXPECT_THAT(msg, HasSubstr(part)) << c.what;
  }
}

// One state "a" (clip 1 s) unless the case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedController,
    ::testing::Values(
        BadFile{"unknown target state",
                R"({"states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "b", "hasExitTime": true}]})",
                {"transitions[0]", "to: unknown state 'b'"}},
        BadFile{"unknown source state",
                R"({"states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "x", "to": "a", "hasExitTime": true}]})",
                {"transitions[0]", "from: unknown state 'x'"}},
        BadFile{"zero clip length",
                R"({"states": [{"name": "a", "clip": {"length": 0}}]})",
                {"state 'a': clip: length: must be greater than 0"}},
        BadFile{"negative clip length",
                R"({"states": [{"name": "a", "clip": {"length": -1.5}}]})",
                {"state 'a': clip: length: must be greater than 0", "-1.5"}},
        BadFile{"clip without length",
                R"({"states": [{"name": "a", "clip": {"loop": true}}]})",
                {"state 'a': clip: length: is missing"}},
        BadFile{"negative speed",
                R"({"states": [{"name": "a", "clip": {"length": 1, "speed": -1}}]})",
                {"state 'a': clip: speed"}},
        BadFile{"unknown parameter type",
                R"({"parameters": [{"name": "p", "type": "float"}],
                    "states": [{"name": "a", "clip": {"length": 1}}]})",
                {"parameters[0] 'p': type: unknown parameter type 'float'"}},
        BadFile{"duplicate parameter",
                R"({"parameters": [{"name": "p", "type": "bool"}, {"name": "p", "type": "int"}],
                    "states": [{"name": "a", "clip": {"length": 1}}]})",
                {"parameters[1] 'p': name"}},
        BadFile{"int default that is not an integer",
                R"({"parameters": [{"name": "p", "type": "int", "default": 1.5}],
                    "states": [{"name": "a", "clip": {"length": 1}}]})",
                {"parameters[0] 'p': default: must be an integer"}},
        BadFile{"condition on an unknown parameter",
                R"({"states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "a",
                                     "conditions": [{"parameter": "q", "mode": "set"}]}]})",
                {"conditions[0]: parameter: unknown parameter 'q'"}},
        BadFile{"mode of another type",
                R"({"parameters": [{"name": "p", "type": "bool"}],
                    "states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "a", "conditions": [
                      {"parameter": "p", "mode": "greater", "value": 1}]}]})",
                {"conditions[0]: mode: 'greater' does not apply to bool parameter 'p'"}},
        BadFile{"int condition without a value",
                R"({"parameters": [{"name": "n", "type": "int"}],
                    "states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "a", "conditions": [
                      {"parameter": "n", "mode": "equals"}]}]})",
                {"conditions[0]: value: is missing"}},
        BadFile{
            "transition that would fire every frame",
            R"({"states": [{"name": "a", "clip": {"length": 1}}, {"name": "b", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "b"}]})",
            {"transitions[0] (a -> b): conditions"}},
        BadFile{"from and anyState together",
                R"({"states": [{"name": "a", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "anyState": true, "to": "a", "hasExitTime": true}]})",
                {"transitions[0]: from"}},
        BadFile{
            "exit time without the flag",
            R"({"states": [{"name": "a", "clip": {"length": 1}}, {"name": "b", "clip": {"length": 1}}],
                    "transitions": [{"from": "a", "to": "b", "exitTime": 0.5}]})",
            {"exitTime: is given but \"hasExitTime\" is not true"}},
        BadFile{"unknown behaviour class",
                R"({"states": [{"name": "a", "clip": {"length": 1},
                                "behaviours": [{"type": "sond"}]}]})",
                {"state 'a': behaviours[0]: type: unknown behaviour class 'sond'"}},
        BadFile{"behaviour field of the wrong type",
                R"({"states": [{"name": "a", "clip": {"length": 1},
                                "behaviours": [{"type": "probe", "weight": "heavy"}]}]})",
                {"state 'a': behaviours[0]: weight:"}},
        BadFile{"unknown behaviour field",
                R"({"states": [{"name": "a", "clip": {"length": 1},
                                "behaviours": [{"type": "probe", "colour": 1}]}]})",
                {"behaviours[0]: colour: unknown field"}},
        BadFile{"unknown default state",
                R"({"defaultState": "b", "states": [{"name": "a", "clip": {"length": 1}}]})",
                {"defaultState: unknown state 'b'"}},
        BadFile{"duplicate state",
                R"({"states": [{"name": "a", "clip": {"length": 1}},
                                                  {"name": "a", "clip": {"length": 2}}]})",
                {"states[1] 'a': name: is used by another state"}},
        BadFile{
            "no states", R"({"states": []})", {"states: a controller needs at least one state"}},
        BadFile{"misspelt top-level field",
                R"({"states": [{"name": "a", "clip": {"length": 1}}], "transition": []})",
                {"transition: unknown field"}},
        BadFile{"not JSON", R"({"states": [)", {"not valid JSON"}}));

// A bad file met through a component: the load error must end up in the world's log instead of
// escaping from setTrigger or the frame, and the animator is left without a state.
TEST_F(AnimTest, AnimatorOfAMalformedFileLogsTheFileAndField) {
  assets.write("anim/bad.json", R"({"states": [{"name": "a", "clip": {"length": 0}}]})");
  // Remembers the log's length so that errorsSince returns just the lines written from here on.
  const size_t mark = world.log().size();
  SceneObject& o = world.createObject("unit");
  auto& a = o.addComponent<Animator>();
  a.controller = "bad";
  a.setTrigger("go");
  world.frame(0.1);
  const auto errors = errorsSince(mark);
  // Stops the test when no error was logged, because errors[0] below would index an empty list.
  // Later lines are not checked, so their number is left open.
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0], HasSubstr("Animator on 'unit'"));
  EXPECT_THAT(errors[0], HasSubstr("anim/bad.json"));
  EXPECT_THAT(errors[0], HasSubstr("clip: length"));
  // An animator with no usable controller reports the empty state name.
  EXPECT_EQ(a.stateName(), "");
}

// Loads a well-formed file and checks the result, in which states and transitions are referred to
// by their index in the file instead of by name. The default state is listed second and the two
// transitions have different origins, so a wrong index shows.
TEST_F(AnimTest, ControllerFileIsReadOnceAndResolvesNames) {
  assets.write("anim/units/walker.json", R"({
    "parameters": [{"name": "go", "type": "trigger"}],
    "defaultState": "b",
    "states": [{"name": "a", "clip": {"name": "Walk_A", "length": 1.5, "loop": true}},
               {"name": "b", "clip": {"length": 2}, "behaviours": [{"type": "probe", "weight": 4}]}],
    "transitions": [{"from": "b", "to": "a", "conditions": [{"parameter": "go", "mode": "set"}]},
                    {"anyState": true, "to": "b", "hasExitTime": true, "exitTime": 3}]})");
  const auto c = anim->load("units/walker");
  // A second load of the same path yields an equal handle: the library keeps the first result and
  // hands it out again.
  EXPECT_EQ(anim->load("units/walker"), c);
  // "b" is the second entry of `states`, hence index 1; falling back to the first state would give
  // 0.
  EXPECT_EQ(c->defaultState, 1);
  EXPECT_EQ(c->states[0].clip.name, "Walk_A");
  EXPECT_EQ(c->states[1].clip.name, "b");  // defaults to the state's name
  EXPECT_DOUBLE_EQ(c->states[0].clip.length, 1.5);
  EXPECT_TRUE(c->states[0].clip.loop);
  ASSERT_EQ(c->states[1].behaviours.size(), 1u);
  // The stored entry works as a recipe: instantiate makes an object with the file's fields
  // applied, here weight 4 in place of the class default 0.
  auto probe = c->states[1].behaviours[0].instantiate();
  EXPECT_EQ(static_cast<ProbeBehaviour&>(*probe).weight, 4);
  // Transition 0 leaves "b", so it is listed with that state. Transition 1 names no source state
  // and is kept in the separate any-state list.
  EXPECT_EQ(c->states[1].transitions, std::vector<int>{0});
  EXPECT_EQ(c->anyStateTransitions, std::vector<int>{1});
  EXPECT_TRUE(c->transitions[1].hasExitTime);
  EXPECT_DOUBLE_EQ(c->transitions[1].exitTime, 3);

  // A bad resource path never reaches the file system.
  EXPECT_THROW(anim->load("../outside"), LoadError);
}

}  // namespace
}  // namespace horde::test
