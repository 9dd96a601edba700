#pragma once
// A picture by resource path (a file under assets/textures/, PNG). Headless runs need only its
// identity; the size is read from the file's header when the file is there, else it is 0 × 0
// (the desktop renderer reports missing pictures when it uploads them).
#include <string>

namespace horde {

struct Texture {
  std::string path;  // resource path under textures/
  std::string name;  // last segment of the path
  int width = 0;
  int height = 0;
  bool operator==(const Texture& o) const { return path == o.path; }
};

}  // namespace horde
