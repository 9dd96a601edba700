// Every command of the driver protocol, answered in-process against a small build of scenes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "engine/ui/button.h"
#include "tests/driver/driver_test_support.h"

namespace horde::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Whether a JSON [x, y, z] is within 1e-4 of `want`.
::testing::AssertionResult near(const json& v, glm::vec3 want) {
  // The shape check comes before the indexing below, since reading past the end of a const JSON
  // array is undefined. An object or a shorter or longer list is a plain failure that shows the
  // value.
  if (!v.is_array() || v.size() != 3) return ::testing::AssertionFailure() << v.dump();
  // The tolerance applies to each axis on its own, not to the distance. A non-number is caught
  // before get<double>, which would throw on it.
  for (int i = 0; i < 3; ++i)
    if (!v[i].is_number() || std::abs(v[i].get<double>() - want[i]) > 1e-4)
      return ::testing::AssertionFailure()
             << v.dump() << " is not [" << want.x << ", " << want.y << ", " << want.z << "]";
  return ::testing::AssertionSuccess();
}

// The same for Euler angles, which may come back shifted by whole turns.
::testing::AssertionResult nearAngles(const json& v, glm::vec3 want) {
  // Same guard as in near: the loop indexes three elements without further checks.
  if (!v.is_array() || v.size() != 3) return ::testing::AssertionFailure() << v.dump();
  for (int i = 0; i < 3; ++i) {
    // remainder brings the difference into [-180, 180], so 270 against -90 gives 360 and then 0,
    // and 359.9995 against 0 gives -0.0005. Axes are compared one by one: another Euler triple for
    // the same rotation, such as [180, 0, 180] for [0, 180, 0], does not match.
    const double d = std::remainder(v[i].get<double>() - want[i], 360.0);
    if (std::abs(d) > 1e-3)
      return ::testing::AssertionFailure() << v.dump() << " is not [" << want.x << ", " << want.y
                                           << ", " << want.z << "] in degrees";
  }
  return ::testing::AssertionSuccess();
}

// Keeps the order and the duplicates of the answer, so that ElementsAre on the result checks the
// listing order as well as the members.
std::vector<std::string> names(const json& objects) {
  std::vector<std::string> out;
  for (const auto& o : objects) out.push_back(o["name"].get<std::string>());
  return out;
}

TEST_F(DriverTest, SceneReportsTheBootSceneAndClock) {
  // Frame 0 means that booting alone runs no frame; the frame counts in the tests below start from
  // here.
  const json a = ok(R"({"cmd":"scene"})");
  EXPECT_EQ(a["scene"], "boot");
  EXPECT_EQ(a["frame"], 0);
  EXPECT_EQ(a["time"], 0.0);
  EXPECT_EQ(a["timeScale"], 1.0);
}

TEST_F(DriverTest, StepAndRunAdvanceByWholeFrames) {
  // A frame is a fixed 1/60 s, whatever the real time taken: three frames make 0.05 s.
  json a = ok(R"({"cmd":"step","frames":3})");
  EXPECT_EQ(a["frame"], 3);
  EXPECT_NEAR(a["time"].get<double>(), 3.0 / 60, 1e-9);
  EXPECT_EQ(a["scene"], "boot");
  // Without "frames" a step is one frame, 3 to 4. An explicit 0 is accepted and leaves the count
  // at 4, so it must not be taken for a missing value.
  EXPECT_EQ(ok(R"({"cmd":"step"})")["frame"], 4);
  EXPECT_EQ(ok(R"({"cmd":"step","frames":0})")["frame"], 4);
  // 0.5 s is 30 frames, and 4 + 30 = 34. The later 0.025 s is 1.5 frames, which rounds up to 2 and
  // gives 36.
  a = ok(R"({"cmd":"run","seconds":0.5})");
  EXPECT_EQ(a["frame"], 34);
  EXPECT_NEAR(a["time"].get<double>(), 34.0 / 60, 1e-9);
  EXPECT_EQ(ok(R"({"cmd":"run","seconds":0})")["frame"], 34);
  // A part of a frame runs as a whole one.
  EXPECT_EQ(ok(R"({"cmd":"run","seconds":0.025})")["frame"], 36);
  // Asking for the scene does not advance the clock.
  EXPECT_EQ(ok(R"({"cmd":"scene"})")["frame"], 36);
}

TEST_F(DriverTest, LoadSwitchesSceneAndRunsOneFrame) {
  // The answer already names the new scene, and the one frame has run by then: the count goes from
  // 0 to 1 with no step in between.
  EXPECT_EQ(ok(R"({"cmd":"load","scene":"menu"})")["scene"], "menu");
  json s = ok(R"({"cmd":"scene"})");
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_EQ(s["frame"], 1);
  std::vector<std::string> roots;
  // Looks at the world itself rather than at the driver's answer, so leftovers of the old scene
  // would show up as extra roots.
  for (SceneObject* o : app->world().roots()) roots.push_back(o->name());
  EXPECT_THAT(roots, ElementsAre("UIData", "Canvas")) << "the boot scene's objects are gone";

  // Written after the app has booted, so the refusal also shows that a scene file is read when it
  // is loaded. "count" is an integer field and gets a text; the message must lead to the file, the
  // object and the field.
  assets.scene("broken", R"({"objects": [{"name": "X", "components": [{"type": "Gadget",
    "count": "many"}]}]})");
  EXPECT_THAT(refused(R"({"cmd":"load","scene":"broken"})"),
              AllOf(HasSubstr("broken.json"), HasSubstr("'X'"), HasSubstr("Gadget.count")));
  EXPECT_THAT(refused(R"({"cmd":"load","scene":"nowhere"})"), HasSubstr("nowhere"));
  // The path would lead back to the existing menu scene, so it is the ".." that is refused, not a
  // missing file.
  EXPECT_THAT(refused(R"({"cmd":"load","scene":"../scenes/menu"})"), HasSubstr("\"..\""));
  // After three refused loads the menu is still current, no frame has run and its objects are
  // alive. A load therefore has to find its errors before it gives up the running scene.
  s = ok(R"({"cmd":"scene"})");
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_EQ(s["frame"], 1);
  EXPECT_NE(app->world().find("Canvas/Play"), nullptr);
}

// The base fixture is complete before this constructor runs, so the driver can already take
// commands. Since a load runs a frame, each of these tests starts with the arena one frame old.
class ArenaTest : public DriverTest {
 protected:
  ArenaTest() { ok(R"({"cmd":"load","scene":"arena"})"); }
};

TEST_F(ArenaTest, FindBySelectorsInListingOrder) {
  // Inactive objects are left out unless the command asks for them. The arena has two Zombies, one
  // of them inactive, which is why the same selector gives two names here and three with
  // "inactive".
  const json enemies = ok(R"({"cmd":"find","tag":"Enemy"})")["objects"];
  EXPECT_THAT(names(enemies), ElementsAre("Zombie", "Boss"));
  EXPECT_THAT(names(ok(R"({"cmd":"find","tag":"Enemy","inactive":true})")["objects"]),
              ElementsAre("Zombie", "Zombie", "Boss"));
  EXPECT_EQ(ok(R"({"cmd":"find","name":"Zombie"})")["objects"].size(), 1u);
  EXPECT_EQ(ok(R"({"cmd":"find","name":"Zombie","inactive":true})")["objects"].size(), 2u);
  EXPECT_THAT(names(ok(R"({"cmd":"find","component":"Gadget"})")["objects"]),
              ElementsAre("UIData", "Zombie"));
  // No selector lists all active objects. Hand comes right after its parent Boss and before the
  // next root, Civilian, so the order is depth first with parents before children.
  EXPECT_THAT(names(ok(R"({"cmd":"find"})")["objects"]),
              ElementsAre("UIData", "Zombie", "Boss", "Hand", "Civilian"));
  EXPECT_THAT(ok(R"({"cmd":"find","name":"Nobody"})")["objects"], IsEmpty());

  // No match is an empty list and not a refusal, so the size must be asserted before the first
  // element is read.
  const json hand = ok(R"({"cmd":"find","path":"Boss/Hand"})")["objects"];
  ASSERT_EQ(hand.size(), 1u);
  const json& h = hand[0];
  EXPECT_EQ(h["id"], idOf("Boss/Hand"));
  EXPECT_EQ(h["name"], "Hand");
  EXPECT_EQ(h["path"], "Boss/Hand");
  EXPECT_EQ(h["tag"], "Untagged");
  EXPECT_EQ(h["active"], true);
  // World values: the parent's yaw of 90 degrees and scale of 2 apply.
  EXPECT_TRUE(near(h["position"], {10, 0, -2}));
  // Hand has no turn of its own; the 90 degrees are all Boss's.
  EXPECT_TRUE(nearAngles(h["rotation"], {0, 90, 0}));
  EXPECT_TRUE(near(h["scale"], {2, 2, 2}));
  // Transform is left out of the component list, although get and set accept it by name.
  EXPECT_THAT(h["components"], IsEmpty());
  const json zombie = ok(R"({"cmd":"find","id":)" + std::to_string(idOf("Zombie")) + "}");
  EXPECT_EQ(zombie["objects"][0]["components"], json::array({"Gadget"}));
  // Index 1 is the inactive Zombie, as the active one is listed first.
  const json inactive = ok(R"({"cmd":"find","name":"Zombie","inactive":true})")["objects"][1];
  EXPECT_EQ(inactive["active"], false);
  EXPECT_TRUE(near(inactive["position"], {2, 0, 0}));
}

TEST_F(ArenaTest, GetAllFieldsOrOne) {
  // The name fits two objects, but the inactive one is not considered, so this reads the active
  // Zombie. References that are not set read as null.
  const json f = ok(R"({"cmd":"get","name":"Zombie","component":"Gadget"})")["fields"];
  EXPECT_EQ(f["count"], 1);
  EXPECT_EQ(f["speed"], 1.5);
  EXPECT_EQ(f["label"], "idle");
  EXPECT_TRUE(near(f["offset"], {0, 0, 0}));
  EXPECT_TRUE(f["target"].is_null());
  EXPECT_TRUE(f["peer"].is_null());
  EXPECT_EQ(f["rolling"], false);
  EXPECT_EQ(f["enabled"], true);
  // Fields only code writes are readable.
  EXPECT_EQ(f["spaceDowns"], 0);
  // An empty list field reads as [] and not as null.
  EXPECT_EQ(f["draws"], json::array());
  // Naming a field turns the "fields" object into a single "value". The counts tell the objects
  // apart in the next checks: UIData, listed first, holds 0 and Zombie holds 1.
  EXPECT_EQ(ok(R"({"cmd":"get","name":"Zombie","component":"Gadget","field":"count"})")["value"],
            1);
  // With no object selector, the first object that carries the component.
  EXPECT_EQ(ok(R"({"cmd":"get","component":"Gadget","field":"count"})")["value"], 0);
  // By tag: the first listed.
  EXPECT_EQ(ok(R"({"cmd":"get","tag":"Enemy","component":"Gadget","field":"count"})")["value"], 1);

  const json t = ok(R"({"cmd":"get","path":"Boss/Hand","component":"Transform"})")["fields"];
  // Boss stands at [10, 0, 0] with yaw 90 and scale 2. Hand's local [1, 0, 0] is scaled to [2, 0,
  // 0], turned to [0, 0, -2] and moved to [10, 0, -2].
  EXPECT_TRUE(near(t["position"], {10, 0, -2}));
  EXPECT_TRUE(nearAngles(t["rotation"], {0, 90, 0}));
  EXPECT_TRUE(near(t["scale"], {2, 2, 2}));
  EXPECT_TRUE(near(t["localPosition"], {1, 0, 0}));
  EXPECT_TRUE(nearAngles(t["localRotation"], {0, 0, 0}));
  EXPECT_TRUE(near(t["localScale"], {1, 1, 1}));
  EXPECT_TRUE(
      near(ok(R"({"cmd":"get","name":"Boss","component":"Transform","field":"position"})")["value"],
           {10, 0, 0}));
}

TEST_F(ArenaTest, SetDeclaredFieldsAndReferences) {
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"count","value":5})");
  // A whole number is accepted for a floating-point field.
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"speed","value":2})");
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"label","value":"大军"})");
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"offset","value":[1,2,3]})");
  // Reads the live component with no step in between: a set takes effect before its answer. The
  // reference stays usable below because no other scene is loaded.
  Gadget& g = gadget("Zombie");
  EXPECT_EQ(g.count, 5);
  EXPECT_EQ(g.speed, 2.0);
  EXPECT_EQ(g.label, "大军");
  EXPECT_EQ(g.offset, glm::vec3(1, 2, 3));

  // An object reference is written as a selector: by id here, then by path and by name. Whichever
  // was used, it reads back as id and name.
  const std::string boss = std::to_string(idOf("Boss"));
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"target","value":{"id":)" + boss +
     "}}");
  EXPECT_EQ(g.target.get(), app->world().find("Boss"));
  EXPECT_EQ(ok(R"({"cmd":"get","name":"Zombie","component":"Gadget","field":"target"})")["value"],
            json({{"id", idOf("Boss")}, {"name", "Boss"}}));
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"target",
         "value":{"path":"Boss/Hand"}})");
  EXPECT_EQ(g.target.get(), app->world().find("Boss/Hand"));
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"target",
         "value":{"name":"Civilian"}})");
  EXPECT_EQ(g.target.get(), app->world().find("Civilian"));
  // null clears a reference; it is a value of its own and not a failed lookup.
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"target","value":null})");
  EXPECT_TRUE(g.target.isUnset());

  // A component reference needs an object that carries the component.
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"peer","value":{"name":"UIData"}})");
  EXPECT_EQ(g.peer.get(), &gadget("UIData"));
  // Boss exists but carries no Gadget, so it cannot be a peer. The refusal must leave the earlier
  // peer in place, which the check after it confirms.
  EXPECT_THAT(refused(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"peer",
                          "value":{"id":)" +
                      boss + "}}"),
              HasSubstr("Gadget.peer"));
  EXPECT_EQ(g.peer.get(), &gadget("UIData"));

  // "enabled" is set like a declared field but acts on the component's own enabled state.
  ok(R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"enabled","value":false})");
  EXPECT_FALSE(g.enabled());
  EXPECT_EQ(ok(R"({"cmd":"get","name":"Zombie","component":"Gadget"})")["fields"]["enabled"],
            false);
}

TEST_F(ArenaTest, SetTransformInWorldAndLocalTerms) {
  Transform& hand = app->world().find("Boss/Hand")->transform();
  auto get = [&](const char* field) {
    return ok(R"({"cmd":"get","path":"Boss/Hand","component":"Transform","field":")" +
              std::string(field) + "\"}")["value"];
  };
  // The value is pasted in as raw JSON, so a text would have to bring its own quotes.
  auto set = [&](const char* field, const char* value) {
    ok(R"({"cmd":"set","path":"Boss/Hand","component":"Transform","field":")" + std::string(field) +
       "\",\"value\":" + value + "}");
  };
  set("position", "[10, 4, 0]");
  // World [10, 4, 0] is [0, 4, 0] away from Boss. The yaw leaves y alone and the parent's scale of
  // 2 halves it, hence local [0, 2, 0].
  EXPECT_TRUE(near(get("position"), {10, 4, 0}));
  EXPECT_TRUE(near(get("localPosition"), {0, 2, 0}));
  set("rotation", "[0, 0, 0]");
  EXPECT_TRUE(nearAngles(get("rotation"), {0, 0, 0}));
  // To face world zero under a parent turned by 90 degrees, the local yaw must be -90.
  EXPECT_TRUE(nearAngles(get("localRotation"), {0, -90, 0}));
  set("scale", "[1, 1, 1]");
  // World scale 1 under a parent scale of 2 needs 0.5 locally.
  EXPECT_TRUE(near(get("localScale"), {0.5f, 0.5f, 0.5f}));
  set("localPosition", "[0, 0, 3]");
  // Compared exactly, because a local value is stored with no conversion through the parent.
  EXPECT_EQ(hand.localPosition(), glm::vec3(0, 0, 3));
  set("localRotation", "[0, 45, 0]");
  EXPECT_NEAR(hand.localEulerAngles().y, 45, 1e-3);
  set("localScale", "[3, 3, 3]");
  EXPECT_EQ(hand.localScale(), glm::vec3(3));
  // Local 3 times the parent's 2.
  EXPECT_TRUE(near(get("scale"), {6, 6, 6}));

  EXPECT_THAT(refused(R"({"cmd":"set","path":"Boss/Hand","component":"Transform",
                          "field":"position","value":[1,2]})"),
              HasSubstr("Transform.position"));
  // An unknown field is named as such, whatever the value.
  for (const char* v : {"[1,2,3]", "\"up\""})
    EXPECT_THAT(refused(R"({"cmd":"set","path":"Boss/Hand","component":"Transform",
                            "field":"size","value":)" +
                        std::string(v) + "}"),
                HasSubstr("no field \"size\""));
  // None of the refused sets may have touched the transform.
  EXPECT_EQ(hand.localScale(), glm::vec3(3));
}

TEST_F(ArenaTest, CallRegisteredOperationsWithArguments) {
  // The Zombie's count starts at 1, so adding 3 gives 4. That 4 is checked again at the end, after
  // the refused calls.
  ok(R"({"cmd":"call","name":"Zombie","component":"Gadget","method":"add","args":[3]})");
  EXPECT_EQ(gadget("Zombie").count, 4);
  ok(R"({"cmd":"call","name":"Zombie","component":"Gadget","method":"rename",
         "args":["chief", {"id":)" +
     std::to_string(idOf("Civilian")) + "}]}");
  EXPECT_EQ(gadget("Zombie").label, "chief");
  EXPECT_EQ(gadget("Zombie").target.get(), app->world().find("Civilian"));

  // Arguments are checked for number and type before the operation runs, with no conversion: "3"
  // is not a number, 1.5 is not cut to 1, and 3000000000 is above the 32-bit limit of 2147483647.
  // Leaving out "args" counts as an empty list. Positions in messages start at 1.
  const std::pair<std::string, const char*> bad[] = {
      {R"("method":"add","args":[])", "takes 1 argument"},
      {R"("method":"add","args":[1,2])", "takes 1 argument"},
      {R"("method":"add")", "takes 1 argument"},
      {R"("method":"add","args":["3"])", "argument 1"},
      {R"("method":"add","args":[1.5])", "argument 1"},
      {R"("method":"add","args":[3000000000])", "argument 1"},
      {R"("method":"add","args":3)", "\"args\" must be a list"},
      {R"("method":"rename","args":["x", {"id":999999}])", "argument 2"},
      {R"("method":"explode","args":[])", "no operation \"explode\""},
      {R"("args":[])", "\"method\""},
  };
  for (const auto& [rest, needle] : bad) {
    SCOPED_TRACE(rest);
    EXPECT_THAT(refused(R"({"cmd":"call","name":"Zombie","component":"Gadget",)" + rest + "}"),
                HasSubstr(needle));
  }
  EXPECT_THAT(refused(R"({"cmd":"call","name":"Boss","component":"Gadget","method":"add",
                          "args":[1]})"),
              HasSubstr("no component \"Gadget\""));
  // Any refused add that had still run would show up here.
  EXPECT_EQ(gadget("Zombie").count, 4);
}

TEST_F(DriverTest, ClickActsAsAPlayerWould) {
  ok(R"({"cmd":"load","scene":"menu"})");
  ok(R"({"cmd":"click","path":"Canvas/Play"})");
  // No step lies between the click and this check, so the button's action runs within the command.
  EXPECT_EQ(gadget("UIData").count, 5);
  // Hidden, not interactable, or no button: refused, and nothing is called.
  EXPECT_THAT(refused(R"({"cmd":"click","name":"Secret"})"), HasSubstr("no object"));
  // With "inactive" the hidden object is found, so the reason changes from "no object" to
  // "hidden": the flag widens the search but does not make the button clickable.
  EXPECT_THAT(refused(R"({"cmd":"click","name":"Secret","inactive":true})"), HasSubstr("hidden"));
  EXPECT_THAT(refused(R"({"cmd":"click","name":"Locked"})"), HasSubstr("not interactable"));
  EXPECT_THAT(refused(R"({"cmd":"click","path":"Canvas/Title"})"), HasSubstr("no Button"));
  EXPECT_EQ(gadget("UIData").count, 5);
  // A disabled button is not clickable either.
  app->world().find("Canvas/Play")->getComponent<Button>()->setEnabled(false);
  // Only the refusal matters here, not its wording; the count then shows that the action did not
  // run.
  refused(R"({"cmd":"click","path":"Canvas/Play"})");
  EXPECT_EQ(gadget("UIData").count, 5);
}

TEST_F(DriverTest, ScreenListsWhatAPlayerSees) {
  ok(R"({"cmd":"load","scene":"menu"})");
  const json s = ok(R"({"cmd":"screen"})");
  // Joining path and text lets one matcher check both, in any order.
  std::vector<std::string> texts;
  for (const auto& t : s["texts"])
    texts.push_back(t["path"].get<std::string>() + "=" + t["text"].get<std::string>());
  EXPECT_THAT(texts, UnorderedElementsAre("Canvas/Title=Menu", "Canvas/Play/Label=Go"));
  // Secret and Locked, which click refuses, are not listed as buttons.
  EXPECT_EQ(s["buttons"], json::array({{{"path", "Canvas/Play"}, {"label", "Go"}}}));
}

TEST_F(DriverTest, KeyIsDownInTheNextFrameOnly) {
  ok(R"({"cmd":"step"})");  // the component has started
  ok(R"({"cmd":"key","key":"Space"})");
  // The key waits for the next frame; sending it changes nothing yet.
  EXPECT_EQ(gadget("UIData").spaceDowns, 0);
  ok(R"({"cmd":"step"})");
  EXPECT_EQ(gadget("UIData").spaceDowns, 1);
  // Three more frames add no further press. The keyHeld check below adds that the key is also up
  // again, not merely no longer new.
  ok(R"({"cmd":"step","frames":3})");
  EXPECT_EQ(gadget("UIData").spaceDowns, 1);
  EXPECT_FALSE(app->world().input().keyHeld(Key::Space));
  EXPECT_THAT(refused(R"({"cmd":"key","key":"Banana"})"), HasSubstr("Banana"));
  EXPECT_THAT(refused(R"({"cmd":"key"})"), HasSubstr("\"key\""));
}

TEST_F(DriverTest, JoystickHoldsADeflectionOfAtMostOne) {
  // 0.36 + 0.64 = 1, so this deflection lies right at the limit, which is allowed. It applies at
  // once and, unlike a key, lasts over the following frames.
  ok(R"({"cmd":"joystick","x":0.6,"y":-0.8})");
  EXPECT_FLOAT_EQ(app->world().input().joystick().x, 0.6f);
  EXPECT_FLOAT_EQ(app->world().input().joystick().y, -0.8f);
  ok(R"({"cmd":"step","frames":2})");
  EXPECT_FLOAT_EQ(app->world().input().joystick().x, 0.6f);
  // The limit is on the length, not on each axis: [1, 1] has length 1.41 and is refused. Both axes
  // are required and must be numbers.
  for (const char* bad :
       {R"({"cmd":"joystick","x":1,"y":1})", R"({"cmd":"joystick","x":-1.01,"y":0})",
        R"({"cmd":"joystick","x":"left","y":0})", R"({"cmd":"joystick","x":0})"})
    refused(bad);
  // A refused command keeps the earlier deflection; only an explicit [0, 0] lets the stick go.
  EXPECT_FLOAT_EQ(app->world().input().joystick().x, 0.6f);
  ok(R"({"cmd":"joystick","x":0,"y":0})");
  EXPECT_EQ(app->world().input().joystick().x, 0.0f);
  EXPECT_EQ(app->world().input().joystick().y, 0.0f);
}

TEST_F(DriverTest, PrefsSetListAndDelete) {
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"], json::object());
  // The largest and the smallest 32-bit integers must both pass; the table below refuses the
  // values one step beyond.
  ok(R"({"cmd":"prefs.set","key":"coins","int":2147483647})");
  ok(R"({"cmd":"prefs.set","key":"debt","int":-2147483648})");
  ok(R"({"cmd":"prefs.set","key":"name","text":"僵尸"})");
  // Each entry wraps its value in its type, "int" or "text". The LL keeps the literal a signed
  // 64-bit value, as 2147483648 does not fit an int.
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"], json({{"coins", {{"int", 2147483647}}},
                                                     {"debt", {{"int", -2147483648LL}}},
                                                     {"name", {{"text", "僵尸"}}}}));
  // The game's own store holds the value, so the driver works on the same preferences.
  EXPECT_EQ(app->store().getInt("coins"), 2147483647);
  // A write replaces the type too.
  ok(R"({"cmd":"prefs.set","key":"coins","text":"many"})");
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"]["coins"], json({{"text", "many"}}));

  // 18446744073709551615 would turn into -1 if it were read as a signed 64-bit integer and would
  // then pass a range check, so the unsigned case has to be told apart first.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"cmd":"prefs.set","key":"coins","int":2147483648})", "32-bit"},
      {R"({"cmd":"prefs.set","key":"coins","int":-2147483649})", "32-bit"},
      {R"({"cmd":"prefs.set","key":"coins","int":18446744073709551615})", "32-bit"},
      {R"({"cmd":"prefs.set","key":"coins","int":1.5})", "\"int\" must be an integer"},
      {R"({"cmd":"prefs.set","key":"coins","text":5})", "\"text\" must be a text"},
      {R"({"cmd":"prefs.set","key":"coins"})", "\"int\" or \"text\""},
      {R"({"cmd":"prefs.set","int":1})", "\"key\""},
  };
  for (const auto& [line, needle] : bad) {
    SCOPED_TRACE(line);
    EXPECT_THAT(refused(line), HasSubstr(needle));
  }
  // Still the text written before the table: a refused write does not alter the entry.
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"]["coins"], json({{"text", "many"}}));
  // Without a key, the command removes all three entries.
  ok(R"({"cmd":"prefs.delete"})");
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"], json::object());
}

TEST_F(DriverTest, HostCallsAreListedInOrder) {
  EXPECT_EQ(ok(R"({"cmd":"host.calls"})")["calls"], json::array());
  // callHost passes its first argument on as the method and its second as the only argument. An
  // empty argument must stay in the list as [""] and not vanish.
  ok(R"({"cmd":"call","name":"UIData","component":"Gadget","method":"callHost",
         "args":["ShowVideoAD","reward"]})");
  ok(R"({"cmd":"call","name":"UIData","component":"Gadget","method":"callHost",
         "args":["TableScreenAd",""]})");
  EXPECT_EQ(ok(R"({"cmd":"host.calls"})")["calls"],
            json::parse(R"([{"method":"ShowVideoAD","args":["reward"]},
                            {"method":"TableScreenAd","args":[""]}])"));
}

TEST_F(DriverTest, HostSendIsDeliveredBetweenFrames) {
  // Without "object" the message goes to UIData, and without "arg" the method receives an empty
  // text. Both wait for the step and arrive in the order sent.
  ok(R"({"cmd":"host.send","method":"onHost","arg":"granted"})");
  ok(R"({"cmd":"host.send","method":"onHost"})");
  EXPECT_THAT(gadget("UIData").heard, IsEmpty()) << "delivered before the next frame";
  ok(R"({"cmd":"step"})");
  EXPECT_THAT(gadget("UIData").heard, ElementsAre("granted", ""));

  // To a named object; to an unknown one it is an error line, and the driver goes on.
  ok(R"({"cmd":"load","scene":"arena"})");
  ok(R"({"cmd":"host.send","object":"Zombie","method":"onHost","arg":"bitten"})");
  ok(R"({"cmd":"host.send","object":"Nobody","method":"onHost","arg":"x"})");
  // Taken after the sends and before the step, so the lines read later are just those the delivery
  // wrote.
  const size_t next = ok(R"({"cmd":"log"})")["next"].get<size_t>();
  ok(R"({"cmd":"step"})");
  EXPECT_THAT(gadget("Zombie").heard, ElementsAre("bitten"));
  // The load made a new UIData, so its list starts empty, and a message with a named target must
  // not reach it as well.
  EXPECT_THAT(gadget("UIData").heard, IsEmpty());
  const json lines = ok(R"({"cmd":"log","since":)" + std::to_string(next) + "}")["lines"];
  // One line exactly: the unknown object is reported when the message is delivered, not when it is
  // sent, and the message to Zombie logs nothing. The assert also guards the access to the first
  // element.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["level"], "error");
  EXPECT_THAT(lines[0]["text"].get<std::string>(), HasSubstr("Nobody"));
  EXPECT_THAT(refused(R"({"cmd":"host.send","method":"onHost","arg":5})"), HasSubstr("\"arg\""));
  EXPECT_THAT(refused(R"({"cmd":"host.send","arg":"x"})"), HasSubstr("\"method\""));
}

TEST_F(DriverTest, LogSinceAndNext) {
  const json all = ok(R"({"cmd":"log"})");
  const size_t next = all["next"].get<size_t>();
  // "next" is the index the next line will get, so with the whole log listed it equals the number
  // of lines.
  EXPECT_EQ(all["lines"].size(), next);
  // back() on an empty array is undefined, so an empty log has to end the test here.
  ASSERT_GE(next, 1u);
  EXPECT_EQ(all["lines"].back()["level"], "info");
  EXPECT_THAT(all["lines"].back()["text"].get<std::string>(), HasSubstr("boot"));

  app->world().log().error("first");
  app->world().log().info("second");
  // "since" is inclusive: starting at the old "next" returns the two new lines and nothing older.
  const json more = ok(R"({"cmd":"log","since":)" + std::to_string(next) + "}");
  EXPECT_EQ(more["lines"], json::parse(R"([{"level":"error","text":"first"},
                                           {"level":"info","text":"second"}])"));
  EXPECT_EQ(more["next"], next + 2);
  // Asking from the end, or far past it, is an empty list and not an error, so a client can keep
  // polling with the last "next". Negative and fractional positions are refused.
  const json none = ok(R"({"cmd":"log","since":)" + std::to_string(next + 2) + "}");
  EXPECT_THAT(none["lines"], IsEmpty());
  EXPECT_EQ(none["next"], next + 2);
  EXPECT_THAT(ok(R"({"cmd":"log","since":1000000})")["lines"], IsEmpty());
  EXPECT_THAT(refused(R"({"cmd":"log","since":-1})"), HasSubstr("\"since\""));
  EXPECT_THAT(refused(R"({"cmd":"log","since":1.5})"), HasSubstr("\"since\""));
}

TEST_F(DriverTest, QuitIsAnsweredAndRequested) {
  // Quit only raises a flag after which the command is still answered; whoever runs the driver has
  // to look at quitRequested and stop.
  EXPECT_FALSE(driver->quitRequested());
  ok(R"({"cmd":"quit"})");
  EXPECT_TRUE(driver->quitRequested());
}

// Uses the repository's real assets and no fixture, so the answers are parsed by hand here.
TEST(DriverOnRepoAssets, BootsTheBuildsFirstScene) {
  GameApp app(
      GameOptions{.memoryStore = true, .assets = AssetRoot::defaultRoot(), .echoLog = false});
  app.boot();
  Driver driver(app);
  const json a = json::parse(driver.handleLine(R"({"cmd":"scene"})"));
  EXPECT_EQ(a["ok"], true);
  // Compared with the build list rather than a fixed name, so reordering the scenes does not break
  // the test.
  EXPECT_EQ(a["scene"], app.scenes().buildOrder().front());
  EXPECT_EQ(json::parse(driver.handleLine(R"({"cmd":"step","frames":5})"))["frame"], 5);
}

TEST(GameAppSetUp, UnusableAssetsAreLoadErrors) {
  struct Case {
    const char* what;
    const char* build;  // scenes/build.json, or null for none
    const char* boot;   // scenes/boot.json, or null for none
  };
  // Each case gets one stage further than the one before: no list, a list without scenes, a listed
  // scene without a file, and a scene file with the unknown key "colour".
  const Case cases[] = {
      {"no build list", nullptr, nullptr},
      {"empty build", "[]", nullptr},
      {"first scene missing", R"(["boot"])", nullptr},
      {"first scene broken", R"(["boot"])", R"({"objects": [{"name": "A", "colour": 1}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no file of an earlier case can satisfy a later one.
    TempDir dir;
    if (c.build) dir.write("scenes/build.json", c.build);
    if (c.boot) dir.write("scenes/boot.json", c.boot);
    // Construction and boot are both inside, so either may throw. The commas between the options
    // do not split the macro's arguments because the constructor's parentheses enclose them;
    // braces alone would not help.
    EXPECT_THROW(
        {
          GameApp app(GameOptions{.memoryStore = true, .assets = dir.path(), .echoLog = false});
          app.boot();
        },
        LoadError);
  }
}

TEST(GameAppSetUp, CalendarAndHostAreWiredToTheWorld) {
  TempAssets assets({"boot", "menu", "arena"});
  writeDriverScenes(assets);
  // boot is not called: the services must be in place once the constructor returns. The fixed date
  // keeps the result independent of the day the test runs.
  auto app = std::make_unique<GameApp>(GameOptions{.memoryStore = true,
                                                   .assets = assets.path(),
                                                   .today = CivilDate{2026, 12, 23},
                                                   .locale = "zh_CN",
                                                   .echoLog = false});
  // Compares addresses, so the world must hand out the app's own object and not a second one.
  EXPECT_EQ(app->world().service<Calendar>(), &app->calendar());
  // The extra parentheses keep the commas of the date from splitting the macro's arguments.
  EXPECT_EQ(app->calendar().today(), (CivilDate{2026, 12, 23}));
  EXPECT_EQ(app->calendar().locale(), "zh_CN");
  EXPECT_EQ(app->world().service<HostBridge>(), &app->host());
  EXPECT_EQ(app->world().service<PreferenceStore>(), &app->store());
}

}  // namespace
}  // namespace horde::test
