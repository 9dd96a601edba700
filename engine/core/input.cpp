/*
 * Turns a key's text name into its code by searching a fixed table.
 */
#include "engine/core/input.h"

#include <array>
#include <utility>

namespace horde {

std::optional<Key> keyFromName(std::string_view name) {
  // Keep the count equal to the entries: a larger one would leave blank names that match an empty
  // string as Key::A.
  static constexpr std::array<std::pair<std::string_view, Key>, 14> kNames{{
      {"A", Key::A}, {"D", Key::D}, {"S", Key::S}, {"W", Key::W}, {"Escape", Key::Escape},
      {"Delete", Key::Delete}, {"Insert", Key::Insert}, {"Space", Key::Space},
      {"Enter", Key::Enter}, {"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left},
      {"Right", Key::Right}, {"F11", Key::F11},
  }};
  for (const auto& [n, k] : kNames)
    if (n == name) return k;
  return std::nullopt;
}

}  // namespace horde
