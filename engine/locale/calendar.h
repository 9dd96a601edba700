#pragma once
// The calendar the game sees: today's date and its long date text in the current culture.
#include <optional>
#include <string>

namespace horde {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  bool operator==(const CivilDate&) const = default;
};

// Parses "YYYY-MM-DD" (a real calendar day); nothing if malformed.
std::optional<CivilDate> parseIsoDate(std::string_view text);

class Calendar {
 public:
  // `locale` is an ICU/POSIX locale name ("zh_CN", "en_US"); empty means the process's locale.
  // `fixedToday` pins the date (tests, --today); otherwise the local date of the system clock.
  explicit Calendar(std::string locale = "", std::optional<CivilDate> fixedToday = std::nullopt);
  CivilDate today() const;
  // The culture's long date text of a day, one fixed text per calendar day.
  std::string longDate(const CivilDate& d) const;
  std::string todayLongDate() const { return longDate(today()); }
  const std::string& locale() const { return locale_; }

 private:
  std::string locale_;
  std::optional<CivilDate> fixed_;
};

}  // namespace horde
