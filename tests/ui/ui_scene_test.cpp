// UI components in scene and template files: fields by name, and a bad value refused with the
// file, the object and the field.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/slider.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

class UiFiles : public UiTest {
 protected:
  UiFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-ui-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    dir = pattern;
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "build.json") << R"(["boot"])";
    files = std::make_unique<SceneFiles>(AssetRoot(dir), world.classes());
  }
  ~UiFiles() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A template holding a canvas with one child that carries `component`.
  SceneObject* load(const std::string& component) {
    return files->loadTemplateText(world, "UI/hud", "templates/UI/hud.json", R"({"object": {
      "name": "HUD", "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
        "matchWidthOrHeight": 1, "sortOrder": 2}],
      "children": [{"name": "Bar", "components": [)" + component + "]}]}}");
  }

  std::filesystem::path dir;
  std::unique_ptr<SceneFiles> files;
};

TEST_F(UiFiles, FieldsAreReadByName) {
  SceneObject* t = load(R"(
    {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
     "pivot": [0.5, 1], "anchoredPosition": [0, -10], "sizeDelta": [-40, 30]},
    {"type": "Image", "imageType": "filled", "fillMethod": "radial360", "fillOrigin": "top",
     "fillAmount": 1.5, "sprite": "UI/cooldown"},
    {"type": "Text", "text": "<size=10>x</size>", "alignment": "middleCenter", "richText": false},
    {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 12},
    {"type": "VerticalLayoutGroup", "spacing": 4, "childAlignment": "upperCenter",
     "childControlWidth": true},
    {"type": "Joystick", "moveSpeed": 7, "deadZone": 0.2, "radius": 60})");
  ASSERT_NE(t, nullptr);
  SceneObject& hud = world.instantiate(*t);
  SceneObject& bar = *hud.findChild("Bar");
  auto* cv = hud.getComponent<Canvas>();
  EXPECT_EQ(cv->matchWidthOrHeight, 1);
  EXPECT_EQ(cv->sortOrder, 2);
  auto* rt = bar.getComponent<RectTransform>();
  EXPECT_EQ(rt->anchorMin, glm::vec2(0, 1));
  EXPECT_EQ(rt->sizeDelta, glm::vec2(-40, 30));
  EXPECT_THAT(rt->screenRect(), RectNear(20, 10, 1240, 30));
  auto* img = bar.getComponent<Image>();
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_EQ(img->fillOrigin, FillOrigin::Top);
  EXPECT_EQ(img->fillAmount, 1);
  EXPECT_EQ(bar.getComponent<Text>()->alignment, Alignment::MiddleCenter);
  EXPECT_FALSE(bar.getComponent<Text>()->richText);
  EXPECT_EQ(bar.getComponent<Slider>()->value(), 10);
  EXPECT_EQ(bar.getComponent<VerticalLayoutGroup>()->childAlignment, Alignment::UpperCenter);
  EXPECT_EQ(bar.getComponent<Joystick>()->deadZone, 0.2f);
  // Names come back out as written (the driver's "get").
  EXPECT_EQ(img->classInfo().field("fillMethod")->get(*img).as<std::string>(), "radial360");
  EXPECT_EQ(rt->classInfo().field("pivot")->get(*rt).as<glm::vec2>(), glm::vec2(0.5f, 1));
}

TEST_F(UiFiles, BadValuesNameTheFileObjectAndField) {
  const struct {
    std::string component, field, problem;
  } cases[] = {
      {R"({"type": "Image", "fillMethod": "diagonal"})", "Image.fillMethod",
       "\"diagonal\" is not one of \"horizontal\", \"vertical\", \"radial360\""},
      {R"({"type": "Image", "imageType": "tiled"})", "Image.imageType", "is not one of"},
      {R"({"type": "Text", "alignment": 4})", "Text.alignment", "a text"},
      {R"({"type": "RectTransform", "anchorMin": [0, 1, 2]})", "RectTransform.anchorMin",
       "2 finite numbers"},
      {R"({"type": "RectTransform", "pivot": [0]})", "RectTransform.pivot", "2 finite numbers"},
      {R"({"type": "Canvas", "referenceResolution": [0, 720]})", "Canvas.referenceResolution",
       "above 0"},
      {R"({"type": "Canvas", "scaleMode": "stretch"})", "Canvas.scaleMode", "is not one of"},
      {R"({"type": "Joystick", "deadZone": "small"})", "Joystick.deadZone", "a number"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.component);
    try {
      load(k.component);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr("templates/UI/hud.json"));
      EXPECT_THAT(e.what(), HasSubstr("object 'HUD/Bar'"));
      EXPECT_THAT(e.what(), HasSubstr(k.field));
      EXPECT_THAT(e.what(), HasSubstr(k.problem));
    }
  }
}

}  // namespace
}  // namespace horde::test
