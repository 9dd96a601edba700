// Scene and template files with faults, loaded into the whole game: each is refused with an
// error naming the file, the object and the field, and the running scene stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Writes faulty scene texts into one scene file and loads each over a running scene. The
// BadSceneFiles fixture prepares a healthy boot scene and two templates, then boots the app and
// runs a frame. For each BadFile, loadError overwrites scenes/bad.json, loads it and hands back
// the LoadError text, which must contain all the needles while the game state equals the first
// snapshot. At the end a valid text under the same name must load and replace the boot scene.
struct BadFile {
  const char* what;
  std::string scene;                 // scenes/bad.json
  std::vector<const char*> needles;  // each must appear in the error
};

// `object` as the only child of a root "Root".
std::string inRoot(const std::string& object) {
  // The parent gives faulty objects a path of two parts, so an object "Z" must be reported as
  // Root/Z and not by its bare name.
  return R"({"objects": [{"name": "Root", "children": [)" + object + "]}]}";
}

// Objects nested `depth` deep through "children".
std::string nestedObjects(int depth) {
  // Each level opens an object and a list, so 10,000 levels nest about 20,000 deep as JSON. Depth
  // 1 gives one object "n" with "leaf" as its child.
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
  s += R"({"name": "leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return R"({"objects": [)" + s + "]}";
}

class BadSceneFiles : public GameAppTest {
 protected:
  BadSceneFiles() {
    assets.scene("boot", R"({"objects": [
      {"name": "Keep", "tag": "Old", "children": [{"name": "Inner"}]},
      {"name": "Label", "components": [{"type": "Text", "text": "still here"}]}]})");
    // A valid template, used for the load that must succeed at the end.
    assets.templ("fx/hit", R"({"object": {"components": [{"type": "existTime", "eTime": 1}]}})");
    // This template has itself as a child, so copying it would never end unless the loader stops
    // it.
    assets.templ("fx/self", R"({"object": {"children": [{"template": "fx/self"}]}})");
    app = makeApp(assets.path());
    app->boot();
    app->frame();
  }
  // Returns the refusal's text. A scene that loads is recorded as a failure without ending the
  // test, and the empty text returned then fails the caller's checks too, under the trace of the
  // same case.
  std::string loadError(const std::string& text) {
    assets.scene("bad", text);
    try {
      app->world().loadSceneNow("bad");
    } catch (const LoadError& e) {
      return e.what();
    }
    ADD_FAILURE() << "the scene loaded";
    return "";
  }

  TempAssets assets{{"boot", "bad"}};
};

TEST_F(BadSceneFiles, EveryFaultIsNamedAndTheRunningSceneStays) {
  // How far a file gets decides what its error can name. 1e999 fits no double and fails while the
  // text is parsed, so only the file is named; 1e39 parses but is too large for a float, so the
  // object and field are named as well. Names are matched by case: "Zombie" and "hp" are unknown
  // although "zombie" and "HP" exist. HP_player is a known field that a scene file may not set,
  // hence its different error.
  const BadFile cases[] = {
      // wrong types
      {"text for a number",
       inRoot(R"({"name": "Z", "components": [{"type": "zombie",
         "HP": "lots"}]})"),
       {"Root/Z", "zombie.HP", "expected a number"}},
      {"list for a number",
       inRoot(R"({"name": "T", "components": [{"type": "existTime",
         "eTime": [1]}]})"),
       {"Root/T", "existTime.eTime"}},
      {"fraction for an integer",
       inRoot(R"({"name": "L", "components": [{"type": "Text",
         "fontSize": 1.5}]})"),
       {"Root/L", "Text.fontSize", "expected an integer"}},
      {"number beyond a float",
       inRoot(R"({"name": "T", "components": [{"type": "existTime",
         "eTime": 1e39}]})"),
       {"Root/T", "existTime.eTime", "not finite"}},
      {"number beyond a double",
       inRoot(R"({"name": "P", "position": [1e999, 0, 0]})"),
       {"bad.json", "not valid JSON"}},
      {"text for a position",
       inRoot(R"({"name": "P", "position": "here"})"),
       {"Root/P", "\"position\""}},
      {"number for a reference",
       inRoot(R"({"name": "B", "components": [{"type": "Button",
         "onClickObject": 3}]})"),
       {"Root/B", "Button.onClickObject"}},
      // unknown names
      {"unknown field",
       inRoot(R"({"name": "Z", "components": [{"type": "zombie", "hp": 1}]})"),
       {"Root/Z", "zombie.hp", "unknown field"}},
      {"field only code sets",
       inRoot(R"({"name": "Z", "components": [{"type": "zombie",
         "HP_player": 1}]})"),
       {"Root/Z", "zombie.HP_player", "code only"}},
      {"unknown component",
       inRoot(R"({"name": "Z", "components": [{"type": "Zombie"}]})"),
       {"Root/Z", "unknown component \"Zombie\""}},
      {"unknown object key",
       inRoot(R"({"name": "Z", "colour": "green"})"),
       {"Root/Z", "unknown key \"colour\""}},
      // missing references
      {"reference to a missing object",
       inRoot(R"({"name": "U", "components": [{"type":
         "UIData", "DontDestroyObject": {"ref": "Root/Gone"}}]})"),
       {"Root/U", "UIData.DontDestroyObject", "Root/Gone"}},
      {"reference to an object without the component",
       inRoot(R"({"name": "Z", "components":
         [{"type": "zombie", "cpz": {"ref": "Root"}}]})"),
       {"Root/Z", "zombie.cpz", "no component"}},
      {"copy of a missing template",
       inRoot(R"({"name": "C", "template": "fx/none"})"),
       {"Root/C", "fx/none"}},
      {"reference to a missing template",
       inRoot(R"({"name": "B", "components": [{"type":
         "Button", "onClickObject": {"template": "fx/none"}}]})"),
       {"Root/B", "Button.onClickObject", "fx/none"}},
      // cycles
      {"object naming its own parent",
       inRoot(R"({"name": "A", "parent": {"ref": "Root/A"}})"),
       {"Root/A", "unknown key \"parent\""}},
      {"template holding a copy of itself",
       inRoot(R"({"name": "C", "template": "fx/self"})"),
       {"Root/C", "fx/self", "copies of templates"}},
      // size
      {"objects nested 10,000 deep", nestedObjects(10'000), {"bad.json", "nested deeper"}},
  };
  // The snapshot is never renewed, so the boot scene has to survive the whole table and not just
  // one load.
  const GameState before = GameState::of(*app);
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = loadError(c.scene);
    EXPECT_THAT(error, HasSubstr("bad.json"));
    for (const char* n : c.needles) EXPECT_THAT(error, HasSubstr(n));
    EXPECT_EQ(GameState::of(*app), before);
  }
  // The template that failed while being copied must not be left registered.
  EXPECT_EQ(app->world().findTemplate("fx/self"), nullptr);
  // The old scene still runs, and a sound scene still loads.
  app->frame();
  EXPECT_NE(app->world().find("Keep/Inner"), nullptr);
  // Reuses the name that was refused throughout the table, so an earlier failure must not block a
  // later load of the same scene.
  assets.scene("bad", inRoot(R"({"name": "C", "template": "fx/hit"})"));
  app->world().loadSceneNow("bad");
  EXPECT_NE(app->world().find("Root/C"), nullptr);
  // A successful load replaces the running scene instead of adding to it, so the old root is gone.
  EXPECT_EQ(app->world().find("Keep"), nullptr);
}

}  // namespace
}  // namespace horde::test
