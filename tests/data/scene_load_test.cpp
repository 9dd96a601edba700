// Scene and template files: every malformed file is refused with a message naming the file,
// the object and the field, leaving the running scene untouched; good files resolve their
// references and templates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A component with a field of every kind; counts its created and start hooks.
struct Probe : Component {
  int count = 0;
  float speed = 0;
  std::string label;
  bool flag = false;
  glm::vec3 offset{0};
  Color tint{1, 1, 1, 1};
  ObjectRef target;
  // Has the same type as target: the field doesn't say whether it holds a scene object or a
  // template, the file does, with "ref" or "template".
  ObjectRef prefab;
  CompRef<Probe> peer;
  std::vector<ObjectRef> crowd;
  std::vector<int> numbers;
  // Registered as hidden, so a file that sets it is refused with "code only" rather than "unknown
  // field".
  int secret = 0;

  // Shared by every Probe, in scenes and copies alike, so the counts cover a whole test. The
  // fixture sets both back to zero, because statics outlive a single test.
  inline static int created = 0;
  inline static int started = 0;
  void onCreated() override { ++created; }
  void onStart() override { ++started; }

  // The names given here are the keys that scene files use and that error messages quote, as in
  // "Probe.count".
  static void describe(ClassBuilder<Probe>& b) {
    b.field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("label", &Probe::label)
        .field("flag", &Probe::flag)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("target", &Probe::target)
        .field("prefab", &Probe::prefab)
        .field("peer", &Probe::peer)
        .field("crowd", &Probe::crowd)
        .field("numbers", &Probe::numbers)
        .hidden("secret", &Probe::secret);
  }
};

// The scene that is running when a bad one is loaded.
constexpr const char* kOldScene = R"({"objects": [
  {"name": "Keep", "components": [{"type": "Probe", "count": 1}]},
  {"name": "Also", "tag": "Old", "children": [{"name": "Inner"}]}
]})";

// Joins a world, a temporary assets folder and the loader that reads from it. A test writes its
// files first, then loads through the world or straight through the loader, and judges the result
// by paths, messages and the Probe counters.
class SceneLoad : public ::testing::Test {
 protected:
  SceneLoad() {
    registerUiClasses(world.classes());
    // Component types are looked up by this name when a file is read, so they have to be
    // registered before the first load.
    world.classes().add<Probe>("Probe");
    Probe::created = 0;
    Probe::started = 0;
    files = std::make_unique<SceneFiles>(AssetRoot(assets.path()), world.classes());
    // The world gets a plain pointer, while the fixture keeps ownership of the loader.
    world.setSceneSource(files.get());
    world.setTemplateSource(files.get());
  }

  // Paths of every live object, in creation order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (SceneObject* o : world.objects()) out.push_back(o->path());
    return out;
  }
  // The message of the LoadError that loading `scene` throws, or a failure.
  std::string loadError(const std::string& scene) {
    // The exception type is part of the check: another exception still gives its message back but
    // fails the test, and so does a scene that loads.
    try {
      world.loadSceneNow(scene);
    } catch (const LoadError& e) {
      return e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a LoadError: " << e.what();
      return e.what();
    }
    ADD_FAILURE() << "scene " << scene << " loaded";
    // The empty text lets the caller go on, and its own search for a part of the message then
    // fails too.
    return {};
  }
  // The path must name an object that world.find can reach, which leaves out inactive ones, and
  // the object must have a Probe.
  Probe& probe(std::string_view path) {
    SceneObject* o = world.find(path);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // has to return one.
    EXPECT_NE(o, nullptr) << path;
    Probe* p = o ? o->getComponent<Probe>() : nullptr;
    EXPECT_NE(p, nullptr) << path;
    return *p;
  }

  TempAssets assets{{"old"}};
  World world{{.echoLog = false}};
  std::unique_ptr<SceneFiles> files;
};

struct BadScene {
  const char* what;
  std::string text;  // one object (wrapped into a scene) or a whole file
  bool wholeFile;
  // May be empty. Then only the name of the scene file is looked for in the message.
  std::vector<const char*> needles;  // each must appear in the message
};

// For a fault inside one object. The text goes through wrap(), so messages are expected to give
// the path from "Root" down.
BadScene obj(const char* what, std::string object, std::vector<const char*> needles) {
  return {what, std::move(object), false, std::move(needles)};
}
// For a fault in the file as a whole, whose text must reach the parser unchanged.
BadScene file(const char* what, std::string text, std::vector<const char*> needles) {
  return {what, std::move(text), true, std::move(needles)};
}

// Wraps `object` as the child of a root that comes after a valid object with a Probe, so a
// created hook that ran too early would show.
std::string wrap(const std::string& object) {
  // The text is pasted in without being parsed, so a case can also put something there that is no
  // object, such as a list.
  return R"({"objects": [{"name": "Early", "components": [{"type": "Probe"}]},
    {"name": "Root", "components": [{"type": "Probe"}], "children": [)" +
         object + "]}]}";
}

// Loads a good scene, then tries every bad one against it. After each refusal the name, the object
// count, the paths and the created counter must be what they were, so a scene has to be checked in
// full before it replaces the running one.
TEST_F(SceneLoad, MalformedScenesAreRefusedAndTheOldSceneStays) {
  // The number cases sit just past different limits. 3000000000 exceeds the 32-bit maximum of
  // 2147483647, -9223372036854775809 is one below the smallest int64, and 18446744073709551615 is
  // the largest uint64. For the second, only the place of the error is checked, not its reason.
  const BadScene cases[] = {
      obj("unknown component", R"({"name": "Child", "components": [{"type": "Nope"}]})",
          {"Root/Child", "unknown component \"Nope\""}),
      obj("unknown field", R"({"name": "Child", "components": [{"type": "Probe", "bogus": 1}]})",
          {"Root/Child", "Probe.bogus", "unknown field"}),
      obj("hidden field", R"({"name": "Child", "components": [{"type": "Probe", "secret": 1}]})",
          {"Root/Child", "Probe.secret", "code only"}),
      obj("text for int", R"({"name": "Child", "components": [{"type": "Probe", "count": "3"}]})",
          {"Root/Child", "Probe.count", "expected an integer", "text"}),
      obj("float for int", R"({"name": "Child", "components": [{"type": "Probe", "count": 1.5}]})",
          {"Root/Child", "Probe.count", "expected an integer"}),
      obj("int out of 32 bits",
          R"({"name": "Child", "components": [{"type": "Probe", "count": 3000000000}]})",
          {"Root/Child", "Probe.count", "out of range"}),
      obj("int far out of range",
          R"({"name": "Child", "components": [{"type": "Probe", "count": -9223372036854775809}]})",
          {"Root/Child", "Probe.count"}),
      obj("huge unsigned int",
          R"({"name": "Child", "components": [{"type": "Probe", "count": 18446744073709551615}]})",
          {"Root/Child", "Probe.count", "out of range"}),
      obj("float out of float range",
          R"({"name": "Child", "components": [{"type": "Probe", "speed": 1e39}]})",
          {"Root/Child", "Probe.speed"}),
      obj("number for text", R"({"name": "Child", "components": [{"type": "Probe", "label": 7}]})",
          {"Root/Child", "Probe.label", "expected a text"}),
      obj("int for bool", R"({"name": "Child", "components": [{"type": "Probe", "flag": 1}]})",
          {"Root/Child", "Probe.flag", "expected a boolean"}),
      obj("vector of two",
          R"({"name": "Child", "components": [{"type": "Probe", "offset": [1, 2]}]})",
          {"Root/Child", "Probe.offset", "3 finite numbers"}),
      obj("bad hex colour",
          R"({"name": "Child", "components": [{"type": "Probe", "tint": "#GG0000"}]})",
          {"Root/Child", "Probe.tint"}),
      obj("list element of the wrong type",
          R"({"name": "Child", "components": [{"type": "Probe", "numbers": [1, "x"]}]})",
          {"Root/Child", "Probe.numbers", "element 1"}),
      obj("position of two", R"({"name": "Child", "position": [1, 2]})",
          {"Root/Child", "\"position\""}),
      obj("rotation with a text", R"({"name": "Child", "rotation": [0, "x", 0]})",
          {"Root/Child", "\"rotation\""}),
      obj("scale not a list", R"({"name": "Child", "scale": 2})", {"Root/Child", "\"scale\""}),
      obj("reference to a missing path",
          R"({"name": "Child", "components": [{"type": "Probe", "target": {"ref": "Nowhere"}}]})",
          {"Root/Child", "Probe.target", "Nowhere"}),
      obj("component reference to an object without it",
          R"({"name": "Child", "children": [{"name": "Bare"}],
              "components": [{"type": "Probe", "peer": {"ref": "Root/Child/Bare"}}]})",
          {"Root/Child", "Probe.peer", "no component"}),
      obj("reference of the wrong shape",
          R"({"name": "Child", "components": [{"type": "Probe", "target": {"id": 1}}]})",
          {"Root/Child", "Probe.target", "a reference is"}),
      obj("reference in a list to a missing path",
          R"({"name": "Child", "components": [{"type": "Probe", "crowd": [{"ref": "Early"},
              {"ref": "Root/Gone"}]}]})",
          {"Root/Child", "Probe.crowd", "element 1", "Root/Gone"}),
      obj("missing template reference",
          R"({"name": "Child", "components": [{"type": "Probe", "prefab": {"template": "FX/none"}}]})",
          {"Root/Child", "Probe.prefab", "FX/none"}),
      obj("template reference leaving the root",
          R"({"name": "Child", "components": [{"type": "Probe", "prefab": {"template": "FX/../x"}}]})",
          {"Root/Child", "Probe.prefab", "\"..\""}),
      obj("copy of a missing template", R"({"name": "Child", "template": "FX/none"})",
          {"Root/Child", "FX/none"}),
      obj("copy of a template with ..", R"({"name": "Child", "template": "../outside"})",
          {"Root/Child", "\"..\""}),
      obj("copy of an absolute template", R"({"name": "Child", "template": "/etc/passwd"})",
          {"Root/Child", "absolute"}),
      obj("copy of a broken template", R"({"name": "Child", "template": "FX/broken"})",
          {"Root/Child", "FX/broken", "broken.json", "Probe.bogus"}),
      obj("unknown object key", R"({"name": "Child", "colour": "red"})",
          {"Root/Child", "unknown key \"colour\""}),
      obj("name not a text", R"({"name": 5})", {"Root", "\"name\""}),
      obj("object without a name", R"({"tag": "Enemy"})", {"Root", "\"name\""}),
      obj("object not an object", R"(["Child"])", {"Root", "JSON object"}),
      obj("active not a boolean", R"({"name": "Child", "active": "yes"})",
          {"Root/Child", "\"active\""}),
      obj("tag not a text", R"({"name": "Child", "tag": 3})", {"Root/Child", "\"tag\""}),
      obj("components not a list", R"({"name": "Child", "components": {"type": "Probe"}})",
          {"Root/Child", "\"components\""}),
      obj("children not a list", R"({"name": "Child", "children": {}})",
          {"Root/Child", "\"children\""}),
      obj("component without a type", R"({"name": "Child", "components": [{"count": 1}]})",
          {"Root/Child", "\"type\""}),
      obj("enabled not a boolean",
          R"({"name": "Child", "components": [{"type": "Probe", "enabled": 0}]})",
          {"Root/Child", "Probe.enabled"}),
      obj("error deep in the tree",
          R"({"name": "Child", "children": [{"name": "Grand", "components": [{"type": "Probe",
              "speed": "fast"}]}]})",
          {"Root/Child/Grand", "Probe.speed"}),
      file("not JSON", "{objects: [", {"not valid JSON"}),
      file("empty file", "", {"not valid JSON"}),
      file("number overflowing a double",
           R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1e400}]}]})",
           {}),
      file("top level is a list", "[]", {"{\"objects\": [...]}"}),
      file("objects not a list", R"({"objects": {}})", {"{\"objects\": [...]}"}),
      file("unknown top-level key", R"({"objects": [], "version": 2})",
           {"unknown key \"version\""}),
  };
  assets.scene("old", kOldScene);
  // Broken on purpose, for the case that copies it: the message has to name the scene file, the
  // object in it, the template file and the field.
  assets.templ("FX/broken", R"({"object": {"components": [{"type": "Probe", "bogus": 1}]}})");
  world.loadSceneNow("old");
  // Recorded after the good scene has loaded, as the state each refusal has to leave behind.
  const auto before = paths();
  const size_t count = world.objectCount();
  const int created = Probe::created;
  // Keep has the one Probe of the old scene. If this count were off, the comparisons in the loop
  // would mean little.
  ASSERT_EQ(created, 1);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, so the loader has to read it again at every load.
    assets.scene("bad", c.wholeFile ? c.text : wrap(c.text));
    const std::string message = loadError("bad");
    EXPECT_THAT(message, HasSubstr("bad.json"));
    for (const char* n : c.needles) EXPECT_THAT(message, HasSubstr(n));
    EXPECT_EQ(world.sceneName(), "old");
    EXPECT_EQ(world.objectCount(), count);
    EXPECT_EQ(paths(), before);
    // Wrapped cases put valid Probes in front of the bad object. Running hooks while objects are
    // still being built would raise this count.
    EXPECT_EQ(Probe::created, created) << "a created hook of the refused scene ran";
  }
  // The template failed while a scene was loading, and no part of it may stay registered.
  EXPECT_EQ(world.findTemplate("FX/broken"), nullptr);
  EXPECT_EQ(probe("Keep").count, 1);
  EXPECT_EQ(world.findFirstWithTag("Old"), world.find("Also"));
  // The old scene still runs, and only its own component starts.
  world.frame(1.0 / 60);
  // Start hooks wait for a frame, so this also shows that no component of a refused scene was left
  // waiting for its start.
  EXPECT_EQ(Probe::started, 1);
}

// Puts each broken file through both entries: the loader throws, while the world catches the
// error, logs it and returns null.
TEST_F(SceneLoad, BrokenTemplateFileNamesItsOwnFileObjectAndField) {
  // The path "hit/Arm" starts with the file's own name, because the top object of a template needs
  // no name of its own.
  const BadScene cases[] = {
      file("not JSON", "{", {"not valid JSON"}),
      file("wrong shape", R"({"objects": []})", {"{\"object\": {...}}"}),
      file("extra key", R"({"object": {}, "more": 1})", {"{\"object\": {...}}"}),
      file("error in a child",
           R"({"object": {"children": [{"name": "Arm", "components": [{"type": "Probe",
               "offset": [0, 0]}]}]}})",
           {"hit/Arm", "Probe.offset"}),
      file("copy inside a template", R"({"object": {"children": [{"template": "FX/other"}]}})",
           {"copies of templates"}),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    assets.templ("FX/hit", c.text);
    try {
      files->loadTemplate(world, "FX/hit");
      ADD_FAILURE() << "the template loaded";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr("hit.json"));
      for (const char* n : c.needles) EXPECT_THAT(e.what(), HasSubstr(n));
    }
    // A failed load leaves no entry behind, so the next request reads the file again. The reload
    // at the end depends on this.
    EXPECT_EQ(world.findTemplate("FX/hit"), nullptr);
    // The world's own entry logs the error and answers null.
    const size_t mark = world.log().size();
    EXPECT_EQ(world.loadTemplate("FX/hit"), nullptr);
    const auto lines = world.log().since(mark);
    // One failure gives one line. The index below also needs it to be there.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_THAT(lines[0].text, HasSubstr("hit.json"));
  }
  // Once fixed, the same path loads.
  assets.templ("FX/hit", R"({"object": {"components": [{"type": "Probe", "count": 4}]}})");
  // The path has failed in every round so far, and an earlier failure must not be remembered
  // against it.
  SceneObject* t = world.loadTemplate("FX/hit");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getComponent<Probe>()->count, 4);
}

TEST_F(SceneLoad, FailedTemplateTakesTheTemplatesOfItsCycleWithIt) {
  // b is built while a resolves its references and points back at a; then a fails.
  assets.templ("Cycle/a", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "Cycle/b"}, "target": {"ref": "Missing"}}]}})");
  assets.templ("Cycle/b", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "Cycle/a"}}]}})");
  // Loading a starts b, and b gets its reference to the unfinished a. Then "Missing" can't be
  // found and a is thrown away. Keeping b would leave it holding a reference to a discarded
  // object.
  EXPECT_THROW(files->loadTemplate(world, "Cycle/a"), LoadError);
  EXPECT_EQ(world.findTemplate("Cycle/a"), nullptr);
  EXPECT_EQ(world.findTemplate("Cycle/b"), nullptr) << "b kept a reference to the discarded a";

  assets.templ("Cycle/a", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "Cycle/b"}}]}})");
  // Only the file of a was rewritten. b was dropped along with it, so b is built again and points
  // at the new a.
  SceneObject* a = files->loadTemplate(world, "Cycle/a");
  ASSERT_NE(a, nullptr);
  SceneObject* b = world.findTemplate("Cycle/b");
  ASSERT_NE(b, nullptr);
  // Both directions are checked against the registered objects, so neither side may hold a second
  // copy.
  EXPECT_EQ(a->getComponent<Probe>()->prefab.get(), b);
  EXPECT_EQ(b->getComponent<Probe>()->prefab.get(), a);
}

TEST_F(SceneLoad, MissingSceneFileIsALoadError) {
  assets.scene("old", kOldScene);
  world.loadSceneNow("old");
  EXPECT_THAT(loadError("absent"), HasSubstr("absent"));
  // This path leads back to a scene file that does exist, so the refusal comes from the ".." and
  // not from a missing file.
  EXPECT_THAT(loadError("../scenes/old"), HasSubstr("\"..\""));
  EXPECT_EQ(world.sceneName(), "old");
}

// Template copies are complete objects with components before the failure comes, so their hooks
// have to wait until the whole file has resolved.
TEST_F(SceneLoad, FailureAfterTemplateCopiesRunsNoHookOfTheCopies) {
  assets.templ("Units/enemy", R"({"object": {"components": [{"type": "Probe"}],
    "children": [{"name": "Head", "components": [{"type": "Probe"}]}]}})");
  // The copies are made, then a reference at the end of the file fails to resolve.
  assets.scene("bad", R"({"objects": [
    {"template": "Units/enemy"}, {"name": "Boss", "template": "Units/enemy"},
    {"name": "Last", "components": [{"type": "Probe", "target": {"ref": "Missing"}}]}]})");
  assets.scene("old", kOldScene);
  world.loadSceneNow("old");
  const auto before = paths();
  // The last object holds the bad reference, so both copies above it have been built by then.
  EXPECT_THAT(loadError("bad"), HasSubstr("Missing"));
  EXPECT_EQ(paths(), before);
  // This one is the Probe in the old scene. Each copy of the template would have added two.
  EXPECT_EQ(Probe::created, 1);
  world.frame(1.0 / 60);
  EXPECT_EQ(Probe::started, 1);
}

TEST_F(SceneLoad, ReferencesResolveForwardAndToComponents) {
  // A refers to B, which comes later in the file. References can therefore be resolved only once
  // every object has been built.
  assets.scene("s", R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "target": {"ref": "B/Inner"},
      "peer": {"ref": "B"}, "crowd": [{"ref": "B"}, {"ref": "A"}, {"ref": "B/Inner"}]}]},
    {"name": "B", "components": [{"type": "Probe", "target": {"ref": "A"}, "peer": null}],
      "children": [{"name": "Inner"}]}
  ]})");
  world.loadSceneNow("s");
  SceneObject* a = world.find("A");
  SceneObject* b = world.find("B");
  SceneObject* inner = world.find("B/Inner");
  // The checks below compare with these pointers, and a null would match an unresolved reference.
  ASSERT_TRUE(a && b && inner);
  EXPECT_EQ(probe("A").target.get(), inner);
  // The file names an object, but the field holds its component of the field's type, here the
  // Probe on B.
  EXPECT_EQ(probe("A").peer.get(), b->getComponent<Probe>());
  std::vector<SceneObject*> crowd;
  for (const auto& r : probe("A").crowd) crowd.push_back(r.get());
  // A list keeps the order of the file and may name the object it belongs to.
  EXPECT_THAT(crowd, ElementsAre(b, a, inner));
  EXPECT_EQ(probe("B").target.get(), a);
  // A null in the file is accepted and leaves the reference empty.
  EXPECT_FALSE(probe("B").peer);
  EXPECT_EQ(Probe::created, 2);
}

TEST_F(SceneLoad, ValuesOfEveryKindLand) {
  assets.scene("s", R"({"objects": [
    {"name": "P", "tag": "Player", "active": true, "position": [1, 2, 3], "scale": [2, 2, 2],
     "components": [{"type": "Probe", "count": -7, "speed": 2.5, "label": "僵尸", "flag": true,
       "offset": [0.5, -1, 1e3], "tint": "#FF000080", "numbers": [3, 1, 2], "enabled": false}]},
    {"name": "Q", "components": [{"type": "Probe", "tint": [0, 1, 0], "speed": 4}]}
  ]})");
  world.loadSceneNow("s");
  SceneObject* p = world.find("P");
  ASSERT_NE(p, nullptr);
  const Probe& pr = probe("P");
  EXPECT_EQ(p->tag(), "Player");
  // Exact comparison is fine here, since small whole numbers have an exact float form.
  EXPECT_EQ(p->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(p->transform().localScale(), glm::vec3(2));
  EXPECT_EQ(pr.count, -7);
  EXPECT_FLOAT_EQ(pr.speed, 2.5f);
  EXPECT_EQ(pr.label, "僵尸");
  EXPECT_TRUE(pr.flag);
  EXPECT_EQ(pr.offset, glm::vec3(0.5f, -1, 1000));
  // The hex pair 80 is 128, so alpha is 128 / 255 and not exactly one half.
  EXPECT_EQ(pr.tint, Color(1, 0, 0, 128 / 255.0f));
  EXPECT_THAT(pr.numbers, ElementsAre(3, 1, 2));
  // "enabled" is a key of the component itself. Probe doesn't register it, yet it is accepted
  // beside the fields.
  EXPECT_FALSE(pr.enabled());
  // A colour of three numbers gets an alpha of 1.
  EXPECT_EQ(probe("Q").tint, Color(0, 1, 0, 1));
  // Written as a whole number in the file, which a float field accepts.
  EXPECT_FLOAT_EQ(probe("Q").speed, 4.0f);
}

TEST_F(SceneLoad, RotationIsEulerDegrees) {
  assets.scene("s", R"({"objects": [
    {"name": "Yaw", "rotation": [0, 90, 0]},
    {"name": "Pitch", "rotation": [90, 0, 0]},
    {"name": "Camera", "rotation": [55, 0, 0]}
  ]})");
  world.loadSceneNow("s");
  auto forward = [&](const char* n) { return world.find(n)->transform().forward(); };
  // Comparing the forward vector fixes the sense of the turn as well as its size: a positive yaw
  // takes +z to +x, and a positive pitch tips it down.
  EXPECT_NEAR(glm::distance(forward("Yaw"), glm::vec3(1, 0, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(forward("Pitch"), glm::vec3(0, -1, 0)), 0, 1e-5);
  // A camera pitched 55 degrees looks down and ahead.
  const glm::vec3 cam = forward("Camera");
  // Pitching +z down by 55 degrees gives (0, -sin 55, cos 55), about (0, -0.82, 0.57).
  EXPECT_NEAR(cam.y, -std::sin(glm::radians(55.0f)), 1e-5);
  EXPECT_NEAR(cam.z, std::cos(glm::radians(55.0f)), 1e-5);
  const glm::vec3 e = world.find("Camera")->transform().localEulerAngles();
  // The angles are in degrees and have been through a quaternion and back, so they get a wider
  // tolerance than the unit vectors above.
  EXPECT_NEAR(e.x, 55, 1e-3);
  EXPECT_NEAR(e.y, 0, 1e-3);
  EXPECT_NEAR(e.z, 0, 1e-3);
}

// Loading one scene pulls in four templates, one that refers to itself and two that refer to each
// other. A template has to be findable before its references are resolved, or loading these would
// never end.
TEST_F(SceneLoad, TemplateReferencesResolveAndSelfReferenceEnds) {
  assets.templ("FX/hit", R"({"object": {"components": [{"type": "Probe", "count": 2}]}})");
  assets.templ("FX/loop", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "FX/loop"}}]}})");
  assets.templ("Cycle/a", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "Cycle/b"}}]}})");
  assets.templ("Cycle/b", R"({"object": {"components": [{"type": "Probe",
    "prefab": {"template": "Cycle/a"}}]}})");
  assets.scene("s", R"({"objects": [{"name": "Spawner", "components": [
    {"type": "Probe", "prefab": {"template": "FX/hit"}},
    {"type": "Button"}]},
    {"name": "Looper", "components": [{"type": "Probe", "prefab": {"template": "FX/loop"},
      "target": {"template": "Cycle/a"}}]}]})");
  world.loadSceneNow("s");
  // No test code asked for this template. It is registered because a reference in the scene named
  // it.
  SceneObject* hit = world.findTemplate("FX/hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->isTemplate());
  EXPECT_EQ(hit->name(), "hit");
  EXPECT_EQ(probe("Spawner").prefab.get(), hit);
  EXPECT_EQ(hit->getComponent<Probe>()->count, 2);

  SceneObject* loop = world.findTemplate("FX/loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(probe("Looper").prefab.get(), loop);
  // The reference leads to the registered object itself and not to a second copy.
  EXPECT_EQ(loop->getComponent<Probe>()->prefab.get(), loop);

  SceneObject* a = world.findTemplate("Cycle/a");
  SceneObject* b = world.findTemplate("Cycle/b");
  ASSERT_TRUE(a && b);
  // A template can be put in this field as well as in prefab, since both have the same type.
  EXPECT_EQ(probe("Looper").target.get(), a);
  EXPECT_EQ(a->getComponent<Probe>()->prefab.get(), b);
  EXPECT_EQ(b->getComponent<Probe>()->prefab.get(), a);
  // Templates are not scene objects and run no hooks.
  EXPECT_EQ(world.objectCount(), 2u);
  EXPECT_EQ(Probe::created, 2);
}

TEST_F(SceneLoad, CopyOfATemplateTakesOverrides) {
  // The values here differ from the overrides below, so each check shows which of the two files a
  // value came from.
  assets.templ("Units/enemy", R"({"object": {"tag": "Enemy", "position": [0, 0, 1],
    "components": [{"type": "Probe", "count": 3, "label": "grunt"}],
    "children": [{"name": "Head", "position": [0, 2, 0], "components": [{"type": "Probe"}]}]}})");
  // References use the final names: the first copy is renamed, so its child is "Boss/Head", while
  // the second keeps the template's name and its child is "enemy/Head".
  assets.scene("s", R"({"objects": [
    {"name": "Boss", "template": "Units/enemy", "position": [5, 0, 0], "tag": "Boss",
     "components": [{"type": "Probe", "count": 9, "target": {"ref": "Boss/Head"}},
                    {"type": "Text", "text": "boss"}]},
    {"template": "Units/enemy"},
    {"name": "Watcher", "components": [{"type": "Probe", "target": {"ref": "enemy/Head"}}]}
  ]})");
  world.loadSceneNow("s");
  SceneObject* boss = world.find("Boss");
  ASSERT_NE(boss, nullptr);
  EXPECT_FALSE(boss->isTemplate());
  EXPECT_EQ(boss->tag(), "Boss");
  EXPECT_EQ(boss->transform().localPosition(), glm::vec3(5, 0, 0));
  // A listed component whose type the copy already has changes that component. Adding a second one
  // would give 2 here.
  ASSERT_EQ(boss->getComponents<Probe>().size(), 1u);
  EXPECT_EQ(probe("Boss").count, 9);
  // Not mentioned among the overrides, so the template's value stays.
  EXPECT_EQ(probe("Boss").label, "grunt");
  // The template has no Text, so this entry adds a component instead of changing one.
  ASSERT_NE(boss->getComponent<Text>(), nullptr);
  EXPECT_EQ(boss->getComponent<Text>()->text, "boss");
  SceneObject* head = world.find("Boss/Head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->transform().localPosition(), glm::vec3(0, 2, 0));
  // Has to be the copy's own child, not the Head inside the template.
  EXPECT_EQ(probe("Boss").target.get(), head);

  SceneObject* plain = world.find("enemy");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->tag(), "Enemy");
  // Without a position in the scene, the copy keeps the one from the template.
  EXPECT_EQ(plain->transform().localPosition(), glm::vec3(0, 0, 1));
  EXPECT_EQ(probe("enemy").count, 3);
  EXPECT_EQ(probe("Watcher").target.get(), world.find("enemy/Head"));
  // The template itself is unchanged by the overrides.
  SceneObject* t = world.findTemplate("Units/enemy");
  ASSERT_NE(t, nullptr);
  // Would be 9 if the override had been written to the template instead of the copy.
  EXPECT_EQ(t->getComponent<Probe>()->count, 3);
  EXPECT_EQ(t->getComponent<Text>(), nullptr);
  // Every copied Probe ran its created hook once: 2 copies x 2 objects, plus Watcher.
  EXPECT_EQ(Probe::created, 5);
}

// The counterpart of the copy test above: without a template, an entry of a type already present
// adds another component instead of changing the first.
TEST_F(SceneLoad, PlainObjectKeepsEveryListedComponent) {
  assets.scene("s", R"({"objects": [{"name": "Two", "components": [
    {"type": "Probe", "count": 1}, {"type": "Probe", "count": 2}]}]})");
  world.loadSceneNow("s");
  std::vector<int> counts;
  for (Probe* p : world.find("Two")->getComponents<Probe>()) counts.push_back(p->count);
  EXPECT_THAT(counts, ElementsAre(1, 2));
}

TEST_F(SceneLoad, InactiveObjectsLoadWithoutHooksUntilActivated) {
  assets.scene("s", R"({"objects": [{"name": "Off", "active": false,
    "components": [{"type": "Probe"}], "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]}]})");
  world.loadSceneNow("s");
  // A search by path skips inactive objects, so the test has to reach this one through the object
  // list.
  EXPECT_EQ(world.find("Off"), nullptr);
  ASSERT_EQ(world.objects().size(), 2u);
  // The child is active itself but has an inactive parent, which is enough to hold its hook back.
  EXPECT_EQ(Probe::created, 0);
  // The list is in creation order and a parent comes before its child, so index 0 is "Off".
  // Activating it runs the held hooks of both objects at once, without a frame.
  world.objects()[0]->setActive(true);
  EXPECT_EQ(Probe::created, 2);
}

TEST_F(SceneLoad, PrepareTextChecksTheShapeWithoutAFile) {
  // The second argument takes the place of a file name in messages, as the failing call below
  // shows.
  EXPECT_NO_THROW(files->prepareText("t", "inline", R"({"objects": []})"));
  try {
    files->prepareText("t", "inline-label", R"({"objects": 1})");
    ADD_FAILURE() << "accepted";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.what(), HasSubstr("inline-label"));
  }
}

// The build list is read when the loader is constructed, so a bad one fails there, before a scene
// is asked for.
TEST(SceneFilesBuildOrder, MalformedBuildListsAreLoadErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"not a list", R"({"scenes": []})"},
      {"not JSON", "[boot"},
      {"name not a text", R"(["boot", 2])"},
      {"name leaving the root", R"(["../boot"])"},
  };
  // Needed only for its class registry, which doesn't change, so one world serves all rounds.
  World world({.echoLog = false});
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // A new folder for each case, so that every loader sees nothing but its own build list.
    TempAssets assets;
    assets.write("scenes/build.json", text);
    EXPECT_THROW(SceneFiles(AssetRoot(assets.path()), world.classes()), LoadError);
  }
  // This root has no scenes folder at all. A missing build list is an error, not an empty list.
  TempDir empty;
  EXPECT_THROW(SceneFiles(AssetRoot(empty.path()), world.classes()), LoadError);
}

}  // namespace
}  // namespace horde::test
