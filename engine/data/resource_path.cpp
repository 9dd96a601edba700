#include "engine/data/resource_path.h"

#include <cstdlib>

#include "engine/data/load_error.h"

#ifndef HORDE_DEFAULT_ASSETS
#define HORDE_DEFAULT_ASSETS "assets"
#endif

namespace horde {

std::optional<std::string> resourcePathProblem(std::string_view path) {
  if (path.empty()) return "is empty";
  if (path.find('\0') != std::string_view::npos) return "contains a NUL character";
  if (path.find('\\') != std::string_view::npos) return "contains a backslash";
  if (path.front() == '/') return "is absolute";
  if (path.size() > 1 && path[1] == ':') return "is absolute (drive letter)";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty()) return "has an empty segment";
    if (part == "..") return "contains \"..\"";
    if (part == ".") return "contains \".\"";
    start = end + 1;
  }
  return std::nullopt;
}

AssetRoot::AssetRoot(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path AssetRoot::file(std::string_view folder, std::string_view path,
                                      std::string_view extension) const {
  if (auto problem = resourcePathProblem(path))
    throw LoadError("resource path \"" + std::string(path) + "\" " + *problem);
  std::filesystem::path f = root_ / folder / (std::string(path) + std::string(extension));
  // Links inside the assets tree must not lead out of it.
  std::error_code ec;
  const auto canonRoot = std::filesystem::weakly_canonical(root_, ec);
  const auto canonFile = std::filesystem::weakly_canonical(f, ec);
  if (!ec) {
    auto rel = canonFile.lexically_relative(canonRoot);
    if (rel.empty() || *rel.begin() == "..")
      throw LoadError("resource path \"" + std::string(path) + "\" leads outside the assets root");
  }
  return f;
}

std::filesystem::path AssetRoot::defaultRoot() {
  if (const char* env = std::getenv("HORDE_ASSETS"); env && *env) return env;
  return HORDE_DEFAULT_ASSETS;
}

}  // namespace horde
