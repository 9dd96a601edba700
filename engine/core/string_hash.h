#pragma once
// Transparent string hash, so maps keyed by std::string can be searched with a string_view.
#include <functional>
#include <string>
#include <string_view>

namespace horde {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace horde
