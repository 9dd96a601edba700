// Scene and template files built into a world of the whole game: a file is either refused with
// a LoadError that names it, leaving the running scene exactly as it was, or it builds and runs.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/data/load_error.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "game/platform/ui_data.h"

namespace horde::fuzz {

namespace {

// Looked for anywhere in a LoadError's text, not just at its start, so an error may put other
// words before it.
constexpr const char* kSceneLabel = "scenes/fuzzed.json";

// The scene running when the fuzzed one is loaded.
constexpr const char* kOldScene = R"({"objects": [
  {"name": "Keep", "tag": "Old", "children": [{"name": "Inner"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}],
   "children": [{"name": "Label", "components": [{"type": "Text", "text": "before"}]}]}]})";

// Scene files from memory: "old", "fuzzed", and the templates "fz/1", "fz/2", ... (any other
// template path is looked up in the game's assets).
class MemoryFiles : public SceneFiles {
 public:
  MemoryFiles(const AssetRoot& root, const ClassRegistry& classes, std::string scene,
              std::map<std::string, std::string> templates)
      : SceneFiles(root, classes), scene_(std::move(scene)), templates_(std::move(templates)) {}

  std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                         std::atomic<float>* progress) override {
    if (progress) progress->store(1.0f);
    if (name == "old") return prepareText(name, "scenes/old.json", kOldScene);
    if (name == "fuzzed") return prepareText(name, kSceneLabel, scene_);
    return SceneFiles::prepare(name, progress);
  }
  SceneObject* loadTemplate(World& world, std::string_view path) override {
    // A template the world already has is returned as it is, so the text from memory is parsed
    // only when the world does not know the path yet.
    if (SceneObject* t = world.findTemplate(path)) return t;
    auto it = templates_.find(std::string(path));
    if (it == templates_.end()) return SceneFiles::loadTemplate(world, path);
    return loadTemplateText(world, it->first, "templates/" + it->first + ".json", it->second);
  }

 private:
  std::string scene_;
  std::map<std::string, std::string> templates_;
};

// Splits at lines that are exactly "===".
std::vector<std::string> sections(std::string_view text) {
  // Starts with one empty section, so parts[0] exists even for empty input and the scene text can
  // be read without a test.
  std::vector<std::string> out(1);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // The separator line and its newline belong to no section, while other lines keep theirs:
    // "a\n===\nb" becomes "a\n" and "b". A last line without a newline gets none added.
    if (line == "===")
      out.emplace_back();
    else
      out.back().append(line).append(end < text.size() ? "\n" : "");
    start = end + 1;
  }
  return out;
}

// The id is part of each entry, so an object replaced by another with the same path shows up as a
// change, and so does a different order.
std::vector<std::string> paths(World& w) {
  std::vector<std::string> out;
  for (SceneObject* o : w.objects()) out.push_back(o->path() + "#" + std::to_string(o->id()));
  return out;
}

}  // namespace

int feedSceneFiles(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts =
      sections(std::string_view(reinterpret_cast<const char*>(data), size));
  std::map<std::string, std::string> templates;
  // Section 0 is the scene; the numbering from 1 gives the second section the path "fz/1", which
  // scene files use to refer to it.
  for (size_t k = 1; k < parts.size(); ++k) templates["fz/" + std::to_string(k)] = parts[k];

  UIData::resetStatics();
  {
    // A new app for each input, with an in-memory store and a fixed date and locale, so that no
    // stored value or calendar day carries over. It is not booted; the scenes are loaded directly.
    GameApp app(GameOptions{
        .memoryStore = true, .today = CivilDate{2026, 3, 1}, .locale = "en_US", .echoLog = false});
    World& world = app.world();
    MemoryFiles files(app.scenes().root(), world.classes(), parts[0], templates);
    world.setSceneSource(&files);
    world.setTemplateSource(&files);
    world.loadSceneNow("old");
    app.frame();
    // Taken after a frame, so that changes the old scene makes in its first frame are not blamed
    // on the refused load.
    const std::vector<std::string> before = paths(world);
    const size_t count = world.objectCount();
    uint64_t lastOldId = 0;
    // The check after a successful load relies on ids that grow: whatever the new scene creates
    // must lie above the highest id seen here.
    for (SceneObject* o : world.objects()) lastOldId = std::max(lastOldId, o->id());

    bool loaded = false;
    try {
      world.loadSceneNow("fuzzed");
      // Reached only if the load did not throw, so a refusal leaves the flag false and leads to
      // the comparison with the old scene.
      loaded = true;
    } catch (const LoadError& e) {
      const std::string what = e.what();
      check(what.find(kSceneLabel) != std::string::npos, "an error not naming its file: " + what);
    } catch (const std::exception& e) {
      fail(std::string("not a LoadError: ") + e.what());
    }
    if (loaded) {
      check(world.sceneName() == "fuzzed", "the scene loaded under another name");
      for (SceneObject* o : world.objects())
        check(o->id() > lastOldId, "an object of the old scene survived the switch");
      // Building is not enough: the accepted scene also has to get through a few frames without
      // crashing or throwing.
      for (int i = 0; i < 3; ++i) app.frame();
    } else {
      check(world.sceneName() == "old", "a refused scene changed the scene name");
      check(world.objectCount() == count && paths(world) == before,
            "a refused scene left objects behind or removed old ones");
      // The old scene must still be able to run after the refusal, which comparing names and paths
      // alone would not show.
      app.frame();
    }
  }
  // Comes after the block, when the app and its world are gone, so that nothing their destruction
  // leaves in the statics reaches the next input.
  UIData::resetStatics();
  return 0;
}

}  // namespace horde::fuzz
