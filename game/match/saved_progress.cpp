/*
 * Turns raw integers from the preference store into values the game can run on. Every read passes
 * through storedInt, which reports a text held where a number belongs, and the caller then applies
 * its own range: levels start at 1, coins at 0, upgrades lie in 0..10. Only readLevelChecked and
 * addStoredCoin write to the store; the other reads correct just the returned value, so a bad
 * entry is reported again on the next read.
 */
#include "game/match/saved_progress.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/store/preference_store.h"
#include "game/match/pref_keys.h"

namespace horde::prefs {

namespace {
// The integer under `key`. A text there (a broken or tampered save) reads as absent, with an
// error line: the store alone would read it as 0 without a word.
int storedInt(PreferenceStore& store, std::string_view key, Log& log) {
  const int v = store.getInt(key);
  if (v != 0 || !store.hasKey(key)) return v;
  // An integer 0 reads both fallbacks back; a text reads itself twice.
  if (store.getString(key, "a") == store.getString(key, "b"))
    log.error("saved \"" + std::string(key) + "\" holds a text instead of a number; reading it " +
              "as absent");
  return 0;
}

int clampUpgrade(PreferenceStore& store, std::string_view key, Log& log) {
  const int v = storedInt(store, key, log);
  if (v >= 0 && v <= kMaxUpgradeLevel) return v;
  // 14 becomes 10 and -3 becomes 0; a value inside the range has already returned without a
  // message.
  const int clamped = std::clamp(v, 0, kMaxUpgradeLevel);
  log.error("saved \"" + std::string(key) + "\" is " + std::to_string(v) + ", outside 0.." +
            std::to_string(kMaxUpgradeLevel) + "; using " + std::to_string(clamped));
  return clamped;
}
}  // namespace

int readLevelChecked(PreferenceStore& store, Log& log) {
  const int v = storedInt(store, kLevel, log);
  if (v > 0) return v;
  if (v < 0) log.error("saved \"level\" is " + std::to_string(v) + "; playing level 1");
  // Replaces 0 and negative levels in the store too, so the next read finds 1 and stays quiet.
  store.setInt(kLevel, 1);
  return 1;
}

int nextLevel(int level, Log& log) {
  if (level == std::numeric_limits<int>::max()) {
    log.error("level " + std::to_string(level) + " is the last one; it stays");
    return level;
  }
  return level + 1;
}

int readCoin(PreferenceStore& store, Log& log) {
  const int v = storedInt(store, kCoin, log);
  if (v >= 0) return v;
  log.error("saved \"coin\" is " + std::to_string(v) + "; reading it as 0");
  return 0;
}

int addCoins(int a, int b, Log& log) {
  // Widened before adding, since signed int overflow is undefined: with 32-bit ints 2147483647 +
  // 1000 yields 2147483647 and an error line.
  const int64_t sum = int64_t{a} + int64_t{b};
  constexpr int64_t lo = std::numeric_limits<int>::min();
  constexpr int64_t hi = std::numeric_limits<int>::max();
  if (sum >= lo && sum <= hi) return static_cast<int>(sum);
  log.error("coins " + std::to_string(a) + " + " + std::to_string(b) +
            " overflow; holding the balance at the limit");
  return static_cast<int>(std::clamp(sum, lo, hi));
}

void addStoredCoin(PreferenceStore& store, int num, Log& log) {
  store.setInt(kCoin, addCoins(readCoin(store, log), num, log));
}

int readSpeedLevel(PreferenceStore& store, Log& log) {
  return clampUpgrade(store, kSpeedLevel, log);
}

int readLifeLevel(PreferenceStore& store, int kind, Log& log) {
  return clampUpgrade(store, zombieLifeLevelKeyText(kind).view(), log);
}

int readAtkLevel(PreferenceStore& store, int kind, Log& log) {
  return clampUpgrade(store, zombieAtkLevelKeyText(kind).view(), log);
}

}  // namespace horde::prefs
