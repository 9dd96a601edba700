/*
 * Loads controllers by resource path and caches the outcome, so animators naming the same path
 * share one immutable object. A LoadError is cached too, as its message, and thrown again on the
 * next load without touching the file.
 */
#include "engine/anim/anim_library.h"

#include <fstream>
#include <sstream>

#include "engine/data/load_error.h"

namespace horde {

AnimControllerLibrary::AnimControllerLibrary(AssetRoot root) : root_(std::move(root)) {}

std::shared_ptr<const AnimController> AnimControllerLibrary::load(std::string_view path) {
  if (auto it = cache_.find(path); it != cache_.end()) {
    if (!it->second.controller) throw LoadError(it->second.error);
    return it->second.controller;
  }
  // The entry exists before the file is read, so the handler below can record the error in it.
  Entry& e = cache_[std::string(path)];
  try {
    const auto file = root_.file("anim", path, ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in)
      throw LoadError("animation controller " + quotedPath(path) + ": no file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    e.controller = std::make_shared<const AnimController>(
        parseAnimController(std::string(path), file.string(), text.str(), behaviours_));
  } catch (const LoadError& err) {
    e.error = err.what();
    throw;
  }
  return e.controller;
}

std::shared_ptr<const AnimController> AnimControllerLibrary::addText(const std::string& path,
                                                                     const std::string& text) {
  if (auto problem = resourcePathProblem(path))
    throw LoadError("animation controller path " + quotedPath(path) + " " + *problem);
  auto c = std::make_shared<const AnimController>(
      parseAnimController(path, "anim/" + path + ".json", text, behaviours_));
  // Reached only after successful parsing, so bad text leaves the old entry alone. Holders of a
  // replaced controller keep theirs.
  cache_[path] = Entry{c, {}};
  return c;
}

}  // namespace horde
