#pragma once
// A throwaway assets root under the temp folder: scenes/build.json plus whatever scene and
// template files a test writes.
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace horde::test {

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
