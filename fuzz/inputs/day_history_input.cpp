// The stored day history "AllDay": whatever it holds, a day counts as new exactly when it is
// not one whole entry yet, a new day is appended once, and asking again the same day is no
// longer new.
#include <string>

#include "engine/core/world.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "game/match/pref_keys.h"
#include "game/platform/ui_data.h"

namespace horde::fuzz {

namespace {

// The civil date `days` after 1970-01-01.
CivilDate dateFromDays(int days) {
  int z = days + 719468;
  const int era = z / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

}  // namespace

// Byte 0: the culture (low bits) and whether "AllDay" holds an integer instead (bit 7); bytes
// 1-2: the day; the rest: the stored history (or, for a culture of 0x7f, a culture name up to
// the first newline, then the history).
int feedDayHistory(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* kLocales[] = {"en_US", "zh_CN", "ja_JP", "de_DE", "ar_EG", "fa_IR",
                                   "th_TH", "he_IL", "ru_RU", "hi_IN", "",      "C"};
  constexpr size_t kLocaleCount = sizeof kLocales / sizeof *kLocales;
  const bool storedAsInt = data[0] & 0x80;
  std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string locale;
  if ((data[0] & 0x7f) == 0x7f) {
    const size_t nl = rest.find('\n');
    locale = rest.substr(0, nl);
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
  } else {
    locale = kLocales[(data[0] & 0x7f) % kLocaleCount];
  }
  const CivilDate day = dateFromDays(data[1] | (data[2] << 8));

  World world({.echoLog = false});
  MemoryStore store;
  Calendar calendar(locale, day);
  world.provide<PreferenceStore>(&store);
  world.provide<Calendar>(&calendar);
  if (storedAsInt)
    store.setInt(prefs::kAllDay, static_cast<int>(rest.size()));
  else
    store.setString(prefs::kAllDay, rest);
  store.setInt(prefs::kCoin, 77);

  const std::string today = calendar.todayLongDate();
  const std::string history = storedAsInt ? "" : rest;
  const bool known = (history + "/").find("/" + today + "/") != std::string::npos;

  const bool isNew = UIData::isNewDay(world);
  check(isNew == !known, "new day '" + today + "' misjudged against the stored history");
  check(store.getString(prefs::kAllDay, "<gone>") == (known ? history : history + "/" + today),
        "the history was not kept or not appended exactly once");
  check(!UIData::isNewDay(world), "the same day counted as new twice");
  check(store.getInt(prefs::kCoin) == 77, "another stored value changed");
  return 0;
}

}  // namespace horde::fuzz
