#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace horde {

class PreferenceStore;

namespace prefs {

// Names of the keys the game saves. They are the save format: renaming one orphans old saves.

// The level the player is on (integer, starts at 1).
inline constexpr std::string_view kLevel = "level";
// Coins the player holds (integer).
inline constexpr std::string_view kCoin = "coin";
// Upgrade level of the horde's speed (integer).
inline constexpr std::string_view kSpeedLevel = "speedLevel";
// First-run marker of the menu (integer, set to 1 on the first visit).
inline constexpr std::string_view kZombie0 = "zombie0";
// Indexes of the unlocked skins joined by ";" (text, "0" when absent).
inline constexpr std::string_view kStyleUnlocked = "StyleUnlocked";
// History of the days the app was started: "/" before each day's long date (text).
inline constexpr std::string_view kAllDay = "AllDay";

// Key of the life upgrade level of zombie kind `kind` (>= 0), e.g. "zombieLifeLevel12".
std::string zombieLifeLevelKey(int kind);
// Key of the attack upgrade level of zombie kind `kind` (>= 0), e.g. "zombieAtkLevel12".
std::string zombieAtkLevelKey(int kind);

// A per-kind key spelled in place, without the heap: every zombie reads its kind's levels when
// it starts.
class KindKey {
 public:
  KindKey(std::string_view prefix, int kind);
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[48];
  std::size_t size_ = 0;
};
KindKey zombieLifeLevelKeyText(int kind);
KindKey zombieAtkLevelKeyText(int kind);

// The saved level; a fresh or broken save is set to level 1 and reads as 1.
int readLevel(PreferenceStore& store);

}  // namespace prefs
}  // namespace horde
