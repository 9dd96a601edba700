#pragma once
// Resource paths ("FX/Corpse_hit", "enemyTarget") and the assets root they are found under.
// A path never leaves the root: absolute paths, "..", backslashes and NULs are refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace horde {

// Why `path` is not a valid resource path, or nothing if it is.
std::optional<std::string> resourcePathProblem(std::string_view path);
// `path` in quotes for an error message; control bytes (a NUL would cut the message short)
// are written as \xNN.
std::string quotedPath(std::string_view path);

class AssetRoot {
 public:
  explicit AssetRoot(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }
  // The file of a resource: root/folder/path + extension. Throws LoadError for a bad path or a
  // file that resolves (through links) outside the root.
  std::filesystem::path file(std::string_view folder, std::string_view path,
                             std::string_view extension) const;
  // The assets folder: $HORDE_ASSETS, else the folder the build was made from.
  static std::filesystem::path defaultRoot();

 private:
  std::filesystem::path root_;
};

}  // namespace horde
