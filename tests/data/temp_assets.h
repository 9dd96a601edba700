#pragma once
// A throwaway assets root under the temp folder: scenes/build.json plus whatever scene and
// template files a test writes. Removed with everything in it (links are removed, not followed).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace horde::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `text` to the file at `relative`, creating its folders.
  std::filesystem::path write(const std::string& relative, const std::string& text) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

class TempAssets : public TempDir {
 public:
  explicit TempAssets(const std::vector<std::string>& buildOrder = {"boot"}) {
    std::string list = "[";
    for (size_t i = 0; i < buildOrder.size(); ++i)
      list += (i ? ", \"" : "\"") + buildOrder[i] + "\"";
    write("scenes/build.json", list + "]");
  }
  void scene(const std::string& name, const std::string& text) const {
    write("scenes/" + name + ".json", text);
  }
  void templ(const std::string& resourcePath, const std::string& text) const {
    write("templates/" + resourcePath + ".json", text);
  }
};

}  // namespace horde::test
