#pragma once
// The animation controllers of a game: read from assets/anim/<path>.json on first use and shared
// by every animator that names them, plus the behaviour classes their states may declare.
// Provided to the world as a service (installAnimation).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/anim/anim_controller.h"
#include "engine/anim/state_behaviour.h"
#include "engine/core/string_hash.h"
#include "engine/data/resource_path.h"

namespace horde {

class AnimControllerLibrary {
 public:
  explicit AnimControllerLibrary(AssetRoot root);

  // Register behaviour classes here before any controller that names them is loaded.
  AnimBehaviourRegistry& behaviours() { return behaviours_; }
  const AssetRoot& root() const { return root_; }

  // The controller at a resource path, read once; a file that failed fails again with the same
  // LoadError, naming the file and field.
  std::shared_ptr<const AnimController> load(std::string_view path);
  // Reads a controller from text and registers it under `path` (tests and tools); throws
  // LoadError.
  std::shared_ptr<const AnimController> addText(const std::string& path, const std::string& text);

 private:
  struct Entry {
    std::shared_ptr<const AnimController> controller;
    std::string error;
  };
  AssetRoot root_;
  AnimBehaviourRegistry behaviours_;
  std::unordered_map<std::string, Entry, StringHash, std::equal_to<>> cache_;
};

}  // namespace horde
