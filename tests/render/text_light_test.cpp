// Text meshes and lights: their named settings are checked when a field is set, so a scene
// file with a wrong name is refused naming the object and field; rich text stays as written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "engine/render/light.h"
#include "engine/render/text_mesh.h"
#include "tests/render/render_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Drives text-named component settings by two routes: straight through the FieldInfo looked up in
// the world's class table, and through SceneFiles reading JSON. Setting a field answers with an
// empty string when the value is taken and with a message when it is refused; the loader passes
// that message on inside a LoadError. The lookups depend on the fixture having registered the
// render classes before a test body runs.
TEST_F(RenderTest, AnchorNamesAreCheckedWhenTheFieldIsSet) {
  const FieldInfo* anchor = world.classes().find("TextMesh")->field("anchor");
  ASSERT_NE(anchor, nullptr);
  auto& t = world.createObject("label").addComponent<TextMesh>();
  for (const char* name : {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}) {
    EXPECT_EQ(anchor->set(t, Value(name)), "") << name;
    EXPECT_EQ(anchor->get(t).as<std::string>(), name);
  }
  // Start from a value that none of the refused inputs names, so a setter that wrote before
  // checking would show up. "middlecenter" differs from an accepted name in case alone, so
  // matching is case-sensitive, and the number 4 is not taken as an enum index.
  t.anchor = TextAnchor::LowerLeft;
  for (const Value& bad : {Value("Center"), Value("middlecenter"), Value(""), Value(4)}) {
    EXPECT_NE(anchor->set(t, bad), "");
    EXPECT_EQ(t.anchor, TextAnchor::LowerLeft);  // unchanged
  }
  EXPECT_THAT(anchor->set(t, Value("Middle")), HasSubstr("unknown anchor 'Middle' (one of "));
}

TEST_F(RenderTest, SceneFilesRefuseUnknownAnchorsAndLightTypes) {
  SceneFiles files(AssetRoot(assets.path()), world.classes());
  SceneObject* ok = files.loadTemplateText(world, "name", "name.json", R"({"object": {
    "name": "name", "children": [{"name": "nameText", "components": [{"type": "TextMesh",
      "text": "<color=#81C194FF><size=10>Rex</size></color>", "color": [1, 0.5, 0, 1],
      "fontSize": 24, "anchor": "LowerCenter"}]}]}})");
  // An assertion rather than an expectation, because the next line dereferences the result.
  ASSERT_NE(ok, nullptr);
  const auto* text = ok->findChild("nameText")->getComponent<TextMesh>();
  EXPECT_EQ(text->text, "<color=#81C194FF><size=10>Rex</size></color>");
  EXPECT_EQ(text->anchor, TextAnchor::LowerCenter);
  EXPECT_EQ(text->fontSize, 24);

  struct Case {
    const char* component;
    const char* error;
  };
  // Each component is spliced into the same one-object scene, so the refused field is the one
  // thing that differs between the cases.
  for (const Case& c :
       {Case{R"({"type": "TextMesh", "anchor": "Centre"})", "TextMesh.anchor: unknown anchor"},
        Case{R"({"type": "Light", "lightType": "point"})",
             "Light.lightType: unknown light type"}}) {
    try {
      files.loadTemplateText(
          world, "bad", "bad.json",
          std::string(R"({"object": {"name": "thing", "components": [)") + c.component + "]}}");
      FAIL() << c.component << " loaded";
    } catch (const LoadError& e) {
      // Three separate substring checks: the message must give the file, the object and the field,
      // but their order and the words between them stay free.
      EXPECT_THAT(e.what(), HasSubstr("bad.json")) << c.component;
      EXPECT_THAT(e.what(), HasSubstr("thing")) << c.component;
      EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.component;
    }
  }
}

TEST_F(RenderTest, LightTypeIsAText) {
  const FieldInfo* type = world.classes().find("Light")->field("lightType");
  ASSERT_NE(type, nullptr);
  auto& light = world.createObject("sun").addComponent<Light>();
  // Read before any set, so this pins the default of a new light.
  EXPECT_EQ(type->get(light).as<std::string>(), "directional");
  EXPECT_EQ(type->set(light, Value("directional")), "");
  EXPECT_THAT(type->set(light, Value("point")), HasSubstr("unknown light type 'point'"));
}

}  // namespace
}  // namespace horde::test
