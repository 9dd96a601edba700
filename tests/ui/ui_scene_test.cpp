// UI components in scene and template files: fields by name, a bad value refused with the file,
// the object and the field, and buttons that do several things as the file wires them.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "engine/ui/click_handler.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/slider.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes down what the scene's calls ask of it.
class Recorder : public Component {
 public:
  // Both operations append to this one list in call order, so a test can compare the whole
  // sequence of a press at once.
  std::vector<std::string> notes;
  void note(std::string what) { notes.push_back(std::move(what)); }
  // The int parameter makes the loader convert the file's argument text: "7" arrives as 7 and is
  // noted as "7" again, while "many" is refused when the file loads.
  void count(int n) { notes.push_back(std::to_string(n)); }
  static void describe(ClassBuilder<Recorder>& b) {
    // Files refer to the operations by these strings. A name without an entry here, such as
    // "shout", is refused at load.
    b.op("note", &Recorder::note).op("count", &Recorder::count);
  }
};

// The error a load that must be refused gives (a test failure, and empty, when it loads).
template <class Load>
std::string loadError(Load&& load) {
  // Only a LoadError counts as a refusal. Another kind of exception passes through and fails the
  // test that called.
  try {
    load();
  } catch (const LoadError& e) {
    return e.what();
  }
  // ADD_FAILURE records the failure without leaving the function, so the caller gets an empty
  // string and can go on to its next case.
  ADD_FAILURE() << "loaded";
  return {};
}

// Fixture that loads templates from text against a throwaway asset directory. The base fixture
// supplies the world, screen and UI system; this one adds the Recorder class and the SceneFiles
// that the tests load through.
class UiFiles : public UiTest {
 protected:
  UiFiles() {
    // The base constructor has already registered the UI classes. Recorder has to join them before
    // a template names it as a component type.
    world.classes().add<Recorder>("Recorder");
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-ui-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and `pattern` holds the real directory name only after this call.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    dir = pattern;
    std::filesystem::create_directories(dir / "scenes");
    // The temporary stream closes at the end of this statement, so the scene list is fully on disk
    // before SceneFiles is built on the directory.
    std::ofstream(dir / "scenes" / "build.json") << R"(["boot"])";
    files = std::make_unique<SceneFiles>(AssetRoot(dir), world.classes());
  }
  ~UiFiles() override {
    // With an error_code remove_all reports trouble instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A template holding a canvas with one child that carries `component`.
  SceneObject* load(const std::string& component) {
    // `component` is pasted unchanged into the JSON array, so it may hold several objects
    // separated by commas. The path given here is the one that error messages must quote, and the
    // nesting makes the object's path 'HUD/Bar'.
    return files->loadTemplateText(world, "UI/hud", "templates/UI/hud.json", R"({"object": {
      "name": "HUD", "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
        "matchWidthOrHeight": 1, "sortOrder": 2}],
      "children": [{"name": "Bar", "components": [)" + component + "]}]}}");
  }

  std::filesystem::path dir;
  // Held by pointer because it can be built only once the constructor body knows the directory's
  // name.
  std::unique_ptr<SceneFiles> files;
};

// Besides plain reads, two values lie outside their range on purpose, to show that they are
// clamped and not refused: fillAmount 1.5 and a slider value of 12 with a maximum of 10.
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
  // ASSERT, not EXPECT: the next line dereferences the pointer, so the test must stop here on
  // null.
  ASSERT_NE(t, nullptr);
  SceneObject& hud = world.instantiate(*t);
  SceneObject& bar = *hud.findChild("Bar");
  auto* cv = hud.getComponent<Canvas>();
  EXPECT_EQ(cv->matchWidthOrHeight, 1);
  EXPECT_EQ(cv->sortOrder, 2);
  auto* rt = bar.getComponent<RectTransform>();
  EXPECT_EQ(rt->anchorMin, glm::vec2(0, 1));
  EXPECT_EQ(rt->sizeDelta, glm::vec2(-40, 30));
  // The canvas reference equals the 1280 x 720 screen, so the scale is 1. The anchors span the top
  // edge: width 1280 - 40 = 1240, height 0 + 30. The pivot is the middle of the top side, so x =
  // 640 - 620 = 20, and the offset of -10 puts the top 10 below the screen's top.
  EXPECT_THAT(rt->screenRect(), RectNear(20, 10, 1240, 30));
  auto* img = bar.getComponent<Image>();
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_EQ(img->fillOrigin, FillOrigin::Top);
  // 1.5 in the file is cut to the full amount, 1.
  EXPECT_EQ(img->fillAmount, 1);
  EXPECT_EQ(bar.getComponent<Text>()->alignment, Alignment::MiddleCenter);
  EXPECT_FALSE(bar.getComponent<Text>()->richText);
  EXPECT_EQ(bar.getComponent<Slider>()->value(), 10);
  EXPECT_EQ(bar.getComponent<VerticalLayoutGroup>()->childAlignment, Alignment::UpperCenter);
  // The literal has to be a float as well: 0.2f and the double 0.2 are different numbers and would
  // not compare equal.
  EXPECT_EQ(bar.getComponent<Joystick>()->deadZone, 0.2f);
  // Names come back out as written (the driver's "get").
  EXPECT_EQ(img->classInfo().field("fillMethod")->get(*img).as<std::string>(), "radial360");
  EXPECT_EQ(rt->classInfo().field("pivot")->get(*rt).as<glm::vec2>(), glm::vec2(0.5f, 1));
}

TEST_F(UiFiles, BadValuesNameTheFileObjectAndField) {
  // `field` and `problem` are looked for as separate pieces of the message, so a case may give
  // just a part of the wording, such as "is not one of".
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
    // Adds the case's JSON to any failure in this round of the loop, which otherwise would not
    // tell which case it was.
    SCOPED_TRACE(k.component);
    const std::string what = loadError([&] { load(k.component); });
    // loadError has already recorded the failure; checking an empty message would only add four
    // more.
    if (what.empty()) continue;
    EXPECT_THAT(what, HasSubstr("templates/UI/hud.json"));
    EXPECT_THAT(what, HasSubstr("object 'HUD/Bar'"));
    EXPECT_THAT(what, HasSubstr(k.field));
    EXPECT_THAT(what, HasSubstr(k.problem));
  }
}

// ---- buttons that do several things -------------------------------------------------------

// A pause button and its panel as a file wires them: the button's own handler, then handlers
// beside it that show the panel and tell the recorder; the panel's resume button hides it.
std::string pauseTemplate(const std::string& pauseExtra = "") {
  // `pauseExtra` lands right after the last component of Pause, so it must be empty or start with
  // a comma. References are paths from the template's root, "HUD". Panel starts inactive, so that
  // a working "show" makes a visible difference.
  return R"({"object": {"name": "HUD", "components": [{"type": "Canvas"}, {"type": "Recorder"}],
    "children": [
      {"name": "Pause", "components": [
        {"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"},
        {"type": "Button", "onClickObject": {"ref": "HUD"}, "onClickComponent": "Recorder",
         "onClickOperation": "note", "onClickArgument": "paused"},
        {"type": "ShowHide", "target": {"ref": "HUD/Panel"}},
        {"type": "ClickHandler", "target": {"ref": "HUD/Pause"}, "component": "ShowHide",
         "operation": "show"},
        {"type": "ClickHandler", "target": {"ref": "HUD"}, "component": "Recorder",
         "operation": "count", "argument": "7"})" +
         pauseExtra + R"(]},
      {"name": "Panel", "active": false, "children": [
        {"name": "Resume", "components": [
          {"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"},
          {"type": "Button", "onClickObject": {"ref": "HUD"}, "onClickComponent": "Recorder",
           "onClickOperation": "note", "onClickArgument": "resumed"},
          {"type": "ShowHide", "target": {"ref": "HUD/Panel"}},
          {"type": "ClickHandler", "target": {"ref": "HUD/Panel/Resume"},
           "component": "ShowHide", "operation": "hide"}]}]}]}})";
}

TEST_F(UiFiles, OnePressRunsEveryHandlerInOrder) {
  // The extra handler is switched off in the file, so its "switched off" note must not turn up in
  // the list below.
  SceneObject* t = files->loadTemplateText(
      world, "UI/pause", "templates/UI/pause.json",
      pauseTemplate(R"(, {"type": "ClickHandler", "enabled": false, "target": {"ref": "HUD"},
         "component": "Recorder", "operation": "note", "argument": "switched off"})"));
  ASSERT_NE(t, nullptr);
  SceneObject& hud = world.instantiate(*t);
  Recorder& rec = *hud.getComponent<Recorder>();
  SceneObject& panel = *hud.findChild("Panel");
  Button& pause = *hud.findChild("Pause")->getComponent<Button>();
  // Added from code to the instance after loading. The expected order puts it behind the handlers
  // that the file wires.
  pause.addListener([&] { rec.note("listener"); });

  EXPECT_TRUE(pause.click());
  // "paused" comes from the button's own handler and "7" from the second ClickHandler. The "show"
  // between them leaves no note; its effect is the panel being active.
  EXPECT_THAT(rec.notes, ElementsAre("paused", "7", "listener"));
  EXPECT_TRUE(panel.activeSelf());

  // The panel's button hides its own panel; a hidden button does nothing.
  Button& resume = *panel.findChild("Resume")->getComponent<Button>();
  EXPECT_TRUE(resume.click());
  EXPECT_FALSE(panel.activeSelf());
  // The press before this made Panel inactive, and Resume sits under Panel. The click therefore
  // returns false, and the list below holds "resumed" just once.
  EXPECT_FALSE(resume.click());
  EXPECT_THAT(rec.notes, ElementsAre("paused", "7", "listener", "resumed"));
  EXPECT_FALSE(world.log().hasError(""));
}

TEST_F(UiFiles, AHandlerWhoseTargetWentAwayIsAnErrorLineAndTheOthersStillRun) {
  SceneObject* t =
      files->loadTemplateText(world, "UI/pause", "templates/UI/pause.json", pauseTemplate());
  ASSERT_NE(t, nullptr);
  SceneObject& hud = world.instantiate(*t);
  SceneObject& pause = *hud.findChild("Pause");
  // A ShowHide without a target is refused at load, so the test clears it on the live instance;
  // the problem can then come up only when the button is pressed.
  pause.getComponent<ShowHide>()->target = {};
  EXPECT_TRUE(pause.getComponent<Button>()->click());
  // "7" belongs to the handler wired after the broken ShowHide, so finding it proves that the
  // press carried on past the error.
  EXPECT_THAT(hud.getComponent<Recorder>()->notes, ElementsAre("paused", "7"));
  EXPECT_TRUE(world.log().hasError("ShowHide on 'HUD/Pause': its target is gone"));
}

TEST_F(UiFiles, BadlyWiredPressesNameTheFileObjectAndField) {
  // Here the two parts are checked joined as "field: problem", for example "ClickHandler.target:
  // not set", so `problem` must be the start of the text that follows the field.
  const struct {
    std::string component, field, problem;
  } cases[] = {
      {R"({"type": "ClickHandler", "component": "Recorder", "operation": "note"})",
       "ClickHandler.target", "not set"},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD"}, "operation": "note"})",
       "ClickHandler.component", "not set"},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD"}, "component": "Recorder"})",
       "ClickHandler.operation", "not set"},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD"}, "component": "Recorder",
          "operation": "shout"})",
       "ClickHandler.operation", "Recorder has no operation \"shout\""},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD"}, "component": "Recorderr",
          "operation": "note"})",
       "ClickHandler.component", "no component class \"Recorderr\""},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD/Bar"}, "component": "Recorder",
          "operation": "note"})",
       "ClickHandler.component", "object 'Bar' has no Recorder"},
      {R"({"type": "ClickHandler", "target": {"ref": "HUD"}, "component": "Recorder",
          "operation": "count", "argument": "many"})",
       "ClickHandler.argument", "\"many\" is not a valid integer for count"},
      {R"({"type": "ShowHide", "target": {"ref": "HUD"}},
          {"type": "ClickHandler", "target": {"ref": "HUD/Bar"}, "component": "ShowHide",
           "operation": "show", "argument": "now"})",
       "ClickHandler.argument", "show takes no argument"},
      {R"({"type": "ShowHide"})", "ShowHide.target", "not set"},
      {R"({"type": "Button", "onClickComponent": "Recorder", "onClickOperation": "note"})",
       "Button.onClickObject", "not set"},
      {R"({"type": "Button", "onClickObject": {"ref": "HUD"}, "onClickComponent": "Recorder"})",
       "Button.onClickOperation", "not set"},
      {R"({"type": "Button", "onClickObject": {"ref": "HUD"}, "onClickComponent": "Recorder",
          "onClickOperation": "nott"})",
       "Button.onClickOperation", "Recorder has no operation \"nott\""},
  };
  // The file that every case goes into: the canvas carries the recorder.
  auto load = [&](const std::string& component) {
    // This local `load` hides the fixture's one: the cases point at a Recorder on HUD, which the
    // fixture's template does not have. Bar has none, which the "has no Recorder" case relies on.
    return files->loadTemplateText(world, "UI/hud", "templates/UI/hud.json", R"({"object": {
      "name": "HUD", "components": [{"type": "Canvas"}, {"type": "Recorder"}],
      "children": [{"name": "Bar", "components": [)" + component + "]}]}}");
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.component);
    const std::string what = loadError([&] { load(k.component); });
    if (what.empty()) continue;
    EXPECT_THAT(what, HasSubstr("templates/UI/hud.json"));
    EXPECT_THAT(what, HasSubstr("object 'HUD/Bar'"));
    EXPECT_THAT(what, HasSubstr(k.field + ": " + k.problem));
  }
  // A button with no scene-wired handler (code gives it listeners) is fine.
  EXPECT_NE(load(R"({"type": "Button", "interactable": false})"), nullptr);
}

}  // namespace
}  // namespace horde::test
