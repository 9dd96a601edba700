#pragma once
// Checked reads and writes of the saved progress. A stored value out of its range (a tampered
// or broken save) is brought back into range with an error line, so a match never runs on a
// level, balance or upgrade that cannot exist.
#include <string_view>

namespace horde {

class Log;
class PreferenceStore;

namespace prefs {

// Highest upgrade level the shop sells (speed and per-kind health and attack).
inline constexpr int kMaxUpgradeLevel = 10;

// "level": absent (0) writes 1 and plays 1; below 0 also writes 1, with an error line.
int readLevelChecked(PreferenceStore& store, Log& log);
// The level after `level`; at the largest integer it stays there, with an error line.
int nextLevel(int level, Log& log);
// "coin": a negative balance reads as 0, with an error line.
int readCoin(PreferenceStore& store, Log& log);
// a + b held to the integer range; an addition that overflows writes an error line.
int addCoins(int a, int b, Log& log);
// Stored "coin" = stored "coin" + num (read as readCoin, added as addCoins).
void addStoredCoin(PreferenceStore& store, int num, Log& log);
// "speedLevel", clamped to 0..kMaxUpgradeLevel (an error line when it was outside).
int readSpeedLevel(PreferenceStore& store, Log& log);
// Per-kind upgrade levels, clamped to 0..kMaxUpgradeLevel (an error line when outside).
int readLifeLevel(PreferenceStore& store, int kind, Log& log);
int readAtkLevel(PreferenceStore& store, int kind, Log& log);

}  // namespace prefs
}  // namespace horde
