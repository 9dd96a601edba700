/*
 * Checks resource paths and turns them into files under the assets root. AssetRoot::file first
 * judges the text of the path through resourcePathProblem, then resolves links on disk and checks
 * where the result lies, throwing LoadError if either step fails. The problem texts are sentence
 * endings, worded to follow the quoted path in a message.
 */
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
  // Joining an absolute path to the root with operator/ would replace the root instead of
  // extending it.
  if (path.front() == '/') return "is absolute";
  if (path.size() > 1 && path[1] == ':') return "is absolute (drive letter)";
  size_t start = 0;
  // The <= lets a trailing slash yield a last, empty segment: "a/" is refused on the second round,
  // with start at 2.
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

std::string quotedPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : path) {
    // Unsigned, because a negative char would index before kHex. A newline comes out as \x0a.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '"') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

AssetRoot::AssetRoot(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path AssetRoot::file(std::string_view folder, std::string_view path,
                                      std::string_view extension) const {
  if (auto problem = resourcePathProblem(path))
    throw LoadError("resource path " + quotedPath(path) + " " + *problem);
  // The extension is appended to the text, as replace_extension would turn "a.b" into "a.json".
  std::filesystem::path f = root_ / folder / (std::string(path) + std::string(extension));
  // Links inside the assets tree must not lead out of it; a path that cannot be resolved (a
  // link loop) is refused rather than left unchecked.
  std::error_code ec;
  // weakly_canonical accepts a path whose tail does not exist, so a missing file gets through here
  // and is left to the caller to report.
  const auto canonRoot = std::filesystem::weakly_canonical(root_, ec);
  if (ec) throw LoadError("assets root " + root_.string() + " cannot be resolved: " + ec.message());
  const auto canonFile = std::filesystem::weakly_canonical(f, ec);
  if (ec)
    throw LoadError("resource path " + quotedPath(path) + " cannot be resolved: " + ec.message());
  // Whole components are compared, not characters: from /x/assets, the file /x/assets2/f gives
  // "../assets2/f" and is refused. An empty result means there is no relative path, as between two
  // drives.
  const auto rel = canonFile.lexically_relative(canonRoot);
  if (rel.empty() || *rel.begin() == "..")
    throw LoadError("resource path " + quotedPath(path) + " leads outside the assets root");
  return f;
}

std::filesystem::path AssetRoot::defaultRoot() {
  if (const char* env = std::getenv("HORDE_ASSETS"); env && *env) return env;
  return HORDE_DEFAULT_ASSETS;
}

}  // namespace horde
