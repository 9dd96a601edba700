#include "game/match/pref_keys.h"

#include "engine/store/preference_store.h"

namespace horde::prefs {

std::string zombieLifeLevelKey(int kind) {
  return "zombieLifeLevel" + std::to_string(kind);
}

std::string zombieAtkLevelKey(int kind) {
  return "zombieAtkLevel" + std::to_string(kind);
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
