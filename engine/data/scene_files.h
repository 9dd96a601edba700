#pragma once
// Scenes and templates as JSON files under the assets root:
//   scenes/build.json           ["boot", "main", "game"]: the build's scenes in order
//   scenes/<name>.json          {"objects": [object, ...]}
//   templates/<path>.json       {"object": object}
// An object: {"name", "tag", "active", "position", "rotation" (Euler degrees), "scale",
//   "components": [{"type": Class, "enabled": b, field: value, ...}], "children": [...]}
// or a copy of a template: {"template": path, ...overrides; listed components set fields on the
// copy's component of that class, or are added}.
// References: {"ref": "root/child"} names an object of the same file by its path of names;
// {"template": "FX/hit"} names a template. Everything is checked; on any error nothing stays.
// A file whose lists and objects nest deeper than 200 levels is refused before it is parsed.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/data/resource_path.h"

namespace horde {

class SceneFiles : public SceneSource, public TemplateSource {
 public:
  // Reads the build order; throws LoadError if scenes/build.json is missing or malformed.
  SceneFiles(AssetRoot root, const ClassRegistry& classes);

  std::vector<std::string> buildOrder() const override { return buildOrder_; }
  std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                         std::atomic<float>* progress) override;
  std::vector<SceneObject*> build(World& world, PreparedScene& scene) override;
  SceneObject* loadTemplate(World& world, std::string_view resourcePath) override;

  // A scene from JSON text (`label` names it in errors); for tests and tools.
  std::unique_ptr<PreparedScene> prepareText(const std::string& name, const std::string& label,
                                             const std::string& text) const;
  // A template from JSON text, registered under `resourcePath`.
  SceneObject* loadTemplateText(World& world, const std::string& resourcePath,
                                const std::string& label, const std::string& text);

  const AssetRoot& root() const { return root_; }

 private:
  SceneObject* buildTemplate(World& world, const std::string& path, const std::string& label,
                             const nlohmann::json& doc);
  AssetRoot root_;
  const ClassRegistry& classes_;
  std::vector<std::string> buildOrder_;
  int depth_ = 0;                   // templates being built, one inside another
  std::vector<std::string> built_;  // templates finished inside the outermost one being built
};

}  // namespace horde
