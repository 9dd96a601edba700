/*
 * Checks and supplies calendar days and turns them into text through ICU. A date fixed at
 * construction takes precedence over the system clock, and longDate() falls back to plain digits
 * when ICU cannot format.
 */
#include "engine/locale/calendar.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace horde {

std::optional<CivilDate> parseIsoDate(std::string_view t) {
  // The length test comes first and keeps every index below in range.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  // Accepts digits only, so signs and spaces fail.
  auto num = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  CivilDate d;
  if (!num(0, 4, d.year) || !num(5, 2, d.month) || !num(8, 2, d.day)) return std::nullopt;
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year, 1900 is not; February 2024 thus allows 28 + 1 days.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int maxDay = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
  if (d.day > maxDay) return std::nullopt;
  return d;
}

Calendar::Calendar(std::string locale, std::optional<CivilDate> fixedToday)
    : locale_(std::move(locale)), fixed_(fixedToday) {}

CivilDate Calendar::today() const {
  if (fixed_) return *fixed_;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string Calendar::longDate(const CivilDate& d) const {
  const icu::Locale loc = locale_.empty() ? icu::Locale::getDefault() : icu::Locale(locale_.c_str());
  UErrorCode status = U_ZERO_ERROR;
  // The day is formatted at noon UTC in UTC, so no time zone can move it to another day.
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  icu::GregorianCalendar cal(*utc, loc, status);
  // A new calendar holds the current time; clearing it keeps leftover fields such as milliseconds
  // out of the result.
  cal.clear();
  // ICU counts months from 0, CivilDate from 1.
  cal.set(d.year, d.month - 1, d.day, 12, 0, 0);
  const UDate when = cal.getTime(status);
  std::unique_ptr<icu::DateFormat> fmt(
      icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
  if (U_FAILURE(status) || !fmt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
  }
  // The formatter starts with the default zone; at UTC+13, noon UTC would already print as the
  // next day.
  fmt->setTimeZone(*utc);
  icu::UnicodeString out;
  fmt->format(when, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace horde
