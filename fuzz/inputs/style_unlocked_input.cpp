// The stored unlocked-skins list "StyleUnlocked": whatever it holds, loading keeps exactly the
// pieces that are 32-bit decimal integers, in order, with one error line per other piece, and
// the list saved from it loads back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "game/match/pref_keys.h"
#include "game/menu/modules.h"

namespace horde::fuzz {

namespace {

// The list a stored text should load as, worked out independently of the game's reader.
std::vector<int> expectedList(const std::string& text, size_t& badPieces) {
  std::vector<int> out;
  badPieces = 0;
  if (text.empty()) return {0};
  size_t begin = 0;
  while (true) {
    const size_t end = std::min(text.find(';', begin), text.size());
    const std::string piece = text.substr(begin, end - begin);
    size_t i = piece.starts_with('-') ? 1 : 0;
    bool good = i < piece.size();
    int64_t value = 0;
    for (; good && i < piece.size(); ++i) {
      if (piece[i] < '0' || piece[i] > '9')
        good = false;
      else if ((value = value * 10 + (piece[i] - '0')) > int64_t{1} << 32)
        good = false;
    }
    if (piece.starts_with('-')) value = -value;
    if (good && value >= INT32_MIN && value <= INT32_MAX)
      out.push_back(static_cast<int>(value));
    else
      ++badPieces;
    if (end == text.size()) break;
    begin = end + 1;
  }
  return out;
}

}  // namespace

// Byte 0, bit 0: the key holds an integer instead of a text; the rest is the stored text.
int feedStyleUnlocked(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool storedAsInt = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  MemoryStore store;
  Log log;
  log.setEcho(false);
  if (storedAsInt)
    store.setInt(prefs::kStyleUnlocked, static_cast<int>(text.size()));
  else
    store.setString(prefs::kStyleUnlocked, text);

  Modules::resetStatics();
  Modules::listStyleUnlocked = {7, 8, 9};  // a load replaces whatever the list held
  Modules::LoadStyleUnlocked(store, log);
  size_t bad = 0;
  const std::vector<int> expected = storedAsInt ? std::vector<int>{0} : expectedList(text, bad);
  check(Modules::listStyleUnlocked == expected, "the stored list loaded as another list");
  check(log.size() == bad && (bad == 0 || log.lines().back().level == LogLevel::Error),
        "not one error line per piece that is not an integer");

  Modules::SaveStyleUnlocked(store);
  const std::string saved = store.getString(prefs::kStyleUnlocked, "<gone>");
  check(saved == Modules::formatStyleList(expected), "the saved text is not the list's form");
  Modules::LoadStyleUnlocked(store, log);
  check(
      Modules::listStyleUnlocked == expected ||
          (expected.empty() && saved.empty() && Modules::listStyleUnlocked == std::vector<int>{0}),
      "the saved list does not load back the same");
  check(log.size() == bad, "a saved list gave error lines when loaded again");
  Modules::resetStatics();
  return 0;
}

}  // namespace horde::fuzz
