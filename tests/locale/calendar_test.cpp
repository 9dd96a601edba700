// The calendar: ISO dates, a fixed today, and long date texts that tell every day apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/locale/calendar.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

TEST(IsoDate, RealDaysOnly) {
  // 2000 is a leap year because 400 divides it, while 1900 is not, being divisible by 100 only.
  // Year 0 is refused. The form must fit exactly: "+026-01-01" has the right length, but a sign is
  // no digit.
  const std::pair<const char*, std::optional<CivilDate>> cases[] = {
      {"2026-12-23", CivilDate{2026, 12, 23}},
      {"2028-02-29", CivilDate{2028, 2, 29}},
      {"2000-02-29", CivilDate{2000, 2, 29}},
      {"0001-01-01", CivilDate{1, 1, 1}},
      {"2026-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2026-06-31", std::nullopt},
      {"2026-12-32", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-00-01", std::nullopt},
      {"2026-01-00", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"2026-1-01", std::nullopt},
      {"2026-01-01T", std::nullopt},
      {"2026/01/01", std::nullopt},
      {"2026-0a-01", std::nullopt},
      {"+026-01-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseIsoDate(text), want);
  }
}

TEST(Calendar, FixedTodayIsUsed) {
  const Calendar c("en_US", CivilDate{2026, 12, 23});
  EXPECT_EQ(c.today(), (CivilDate{2026, 12, 23}));
  // The text for today follows the fixed day and not the system clock, so it is the same on every
  // run.
  EXPECT_EQ(c.todayLongDate(), c.longDate({2026, 12, 23}));
}

TEST(Calendar, LongDateIsOneTextPerDay) {
  for (const char* locale : {"en_US", "zh_CN"}) {
    SCOPED_TRACE(locale);
    const Calendar c(locale);
    // A second Calendar gives the same text, so a text kept from one instance can be compared with
    // that of another.
    EXPECT_EQ(c.longDate({2026, 12, 2}), Calendar(locale).longDate({2026, 12, 2}));
    // Each of the three lines changes one part only, first the day, then the year, then the month,
    // so a text that leaves one out is caught.
    EXPECT_NE(c.longDate({2026, 12, 2}), c.longDate({2026, 12, 3}));
    EXPECT_NE(c.longDate({2026, 12, 2}), c.longDate({2027, 12, 2}));
    EXPECT_NE(c.longDate({2026, 11, 2}), c.longDate({2026, 12, 2}));
  }
  EXPECT_NE(Calendar("en_US").longDate({2026, 12, 2}), Calendar("zh_CN").longDate({2026, 12, 2}));
}

TEST(Calendar, ChineseTextNamesYearInChinese) {
  // Only the parts are checked, which leaves their order and the characters between them open.
  const std::string text = Calendar("zh_CN").longDate({2026, 12, 23});
  EXPECT_THAT(text, HasSubstr("2026"));
  EXPECT_THAT(text, HasSubstr("年"));
  EXPECT_THAT(text, HasSubstr("12"));
  EXPECT_THAT(text, HasSubstr("23"));
}

// The game keeps a history of played days and tests a day with a substring search: no day's
// text may be found inside another day's.
TEST(Calendar, NoDayIsASubstringOfAnotherInTheSameMonth) {
  for (const char* locale : {"en_US", "zh_CN"}) {
    for (int month : {2, 12}) {
      SCOPED_TRACE(std::string(locale) + " month " + std::to_string(month));
      const Calendar c(locale);
      // The texts are for 2026, which is no leap year, so February has 28 days.
      const int days = month == 2 ? 28 : 31;
      std::vector<std::string> texts;
      for (int d = 1; d <= days; ++d) texts.push_back(c.longDate({2026, month, d}));
      for (int a = 0; a < days; ++a) {
        // Every pair is tried both ways round, since containing is not symmetric. A text that
        // began with an unpadded day would fail here: "2 December 2026" lies inside "12 December
        // 2026".
        for (int b = 0; b < days; ++b) {
          if (a == b) continue;
          EXPECT_EQ(texts[b].find(texts[a]), std::string::npos)
              << "\"" << texts[a] << "\" is inside \"" << texts[b] << "\"";
        }
      }
    }
  }
}

TEST(Calendar, UnknownLocaleStillGivesADateText) {
  // A locale that does not exist must neither throw nor give an empty text; the year and the day
  // still have to be there.
  const std::string text = Calendar("xx_YY").longDate({2026, 12, 23});
  EXPECT_THAT(text, HasSubstr("2026"));
  EXPECT_THAT(text, HasSubstr("23"));
}

}  // namespace
}  // namespace horde::test
