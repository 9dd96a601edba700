// The presentation fields as template and controller files write them, and bad files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "game/presentation/exist_time.h"
#include "game/presentation/hp_show.h"
#include "game/presentation/name.h"
#include "game/presentation/sound_resources.h"
#include "tests/game/presentation/presentation_test_support.h"
#include "tests/support/template_text.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Feeds small JSON texts to the template and controller loaders and checks both outcomes: good
// text sets the component's fields, and bad text is refused with an error that says where the
// trouble is. Templates go through load() and the fixture's SceneFiles, which uses the world's
// registered classes, while controllers go through anim->addText(), which throws LoadError. The
// refusal tests look for fragments of the message, not its full wording.
class PresentationData : public PresentationTest {
 protected:
  SceneObject* load(const std::string& path, const std::string& text) {
    return loadTemplateText(world, files, path, text);
  }
  SceneFiles files{AssetRoot(assets.path()), world.classes()};
};

TEST_F(PresentationData, TemplatesSetTheSceneFields) {
  SceneObject* label = load("name", R"({"object": {"name": "name", "components": [
      {"type": "name", "colorList": [[1, 0, 0, 1], [0, 0.5, 1, 1]]}],
      "children": [{"name": "nameText", "components": [{"type": "TextMesh"}]}]}})");
  ASSERT_NE(label, nullptr);
  // Each colour is written as four numbers, and the list keeps the order of the file.
  EXPECT_EQ(label->getComponent<name>()->colorList,
            (std::vector<Color>{Color(1, 0, 0, 1), Color(0, 0.5f, 1, 1)}));

  SceneObject* fx = load("FX/people_hit", R"({"object": {"name": "people_hit",
      "components": [{"type": "existTime", "eTime": 1.5}]}})");
  ASSERT_NE(fx, nullptr);
  EXPECT_FLOAT_EQ(fx->getComponent<existTime>()->eTime, 1.5f);

  SceneObject* z = load("zombie0", R"({"object": {"name": "zombie0", "components": [
      {"type": "HPshow", "blood_red": "ui/blood_red", "blood_green": "ui/blood_green",
       "blood_black": "ui/blood_black"}]}})");
  ASSERT_NE(z, nullptr);
  const HPshow& bar = *z->getComponent<HPshow>();
  EXPECT_EQ(bar.blood_red, "ui/blood_red");
  EXPECT_EQ(bar.blood_green, "ui/blood_green");
  EXPECT_EQ(bar.blood_black, "ui/blood_black");
  // The template above gives no HP, so this is the component's own value.
  EXPECT_FLOAT_EQ(bar.HP, 100);  // the default, hidden from files
}

TEST_F(PresentationData, BadTemplatesNameTheFileObjectAndField) {
  // A component that must be refused, and the field name its error must contain. The rows cover
  // keys that files may not set and values of the wrong type, such as a word for a number or for a
  // colour.
  struct Case {
    const char* component;
    const char* needle;
  };
  for (const Case& c : {
           Case{R"({"type": "HPshow", "HP": 50})", "HP"},
           Case{R"({"type": "HPshow", "bloodPlayDO": true})", "bloodPlayDO"},
           Case{R"({"type": "soundResources", "clip": "sounds/x"})", "clip"},
           Case{R"({"type": "existTime", "eTime": "soon"})", "eTime"},
           Case{R"({"type": "name", "colorList": ["red"]})", "colorList"},
       })
    expectComponentRefused(world, files, c.component, c.needle);
}

TEST_F(PresentationData, ControllerFilesDeclareSounds) {
  // The good text has the same frame as the bad ones below, so their refusal comes from the
  // behaviour alone.
  EXPECT_NO_THROW(anim->addText("good", R"({"states": [{"name": "bite", "clip": {"length": 1},
      "behaviours": [{"type": "sound", "str": "bite", "gl": 30.5}]}]})"));
  // Two rows give a known field a value of the wrong type; the third uses a key that the sound
  // behaviour does not take.
  struct Case {
    const char* behaviour;
    const char* field;
  };
  for (const Case& c : {Case{R"({"type": "sound", "gl": "often"})", "gl"},
                        Case{R"({"type": "sound", "str": 3})", "str"},
                        Case{R"({"type": "sound", "volume": 1})", "volume"}}) {
    // All rows share the same checks, so the trace tells which behaviour failed.
    SCOPED_TRACE(c.behaviour);
    try {
      anim->addText("bad", std::string(R"({"states": [{"name": "bite", "clip": {"length": 1},
          "behaviours": [)") + c.behaviour +
                               "]}]}");
      // Reached only when nothing was thrown. The failure is recorded and the loop goes on to the
      // remaining rows.
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr("anim/bad.json"));
      // The name of the state that holds the behaviour, so the message leads from the file through
      // the state to the field.
      EXPECT_THAT(e.what(), HasSubstr("bite"));
      EXPECT_THAT(e.what(), HasSubstr(c.field));
    }
  }
}

}  // namespace
}  // namespace horde::test
