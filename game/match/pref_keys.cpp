#include "game/match/pref_keys.h"

#include <cassert>
#include <charconv>
#include <cstring>

#include "engine/store/preference_store.h"

namespace horde::prefs {

namespace {
constexpr std::string_view kLifePrefix = "zombieLifeLevel";
constexpr std::string_view kAtkPrefix = "zombieAtkLevel";
}  // namespace

KindKey::KindKey(std::string_view prefix, int kind) {
  assert(prefix.size() + 12 <= sizeof text_);  // room for any int
  std::memcpy(text_, prefix.data(), prefix.size());
  const auto end = std::to_chars(text_ + prefix.size(), text_ + sizeof text_, kind).ptr;
  size_ = static_cast<std::size_t>(end - text_);
}

KindKey zombieLifeLevelKeyText(int kind) {
  return KindKey(kLifePrefix, kind);
}

KindKey zombieAtkLevelKeyText(int kind) {
  return KindKey(kAtkPrefix, kind);
}

std::string zombieLifeLevelKey(int kind) {
  return std::string(zombieLifeLevelKeyText(kind).view());
}

std::string zombieAtkLevelKey(int kind) {
  return std::string(zombieAtkLevelKeyText(kind).view());
}

int readLevel(PreferenceStore& store) {
  const int level = store.getInt(kLevel);
  if (level > 0) return level;
  // Absent reads as 0. A negative level only comes from a tampered or broken save; it restarts at
  // level 1 like a fresh one rather than leaving the game on a level that does not exist.
  store.setInt(kLevel, 1);
  return 1;
}

}  // namespace horde::prefs
