// Command-line options of the executable: accepted values land, bad ones name the flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/options.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Calls parseCommandLine directly with argument lists, without starting a process. Accepted lists
// are checked through the fields of the returned CommandLine, or just for not throwing; refused
// ones must throw std::invalid_argument with a message that contains the offending argument. The
// table at the end pins down where each flag's accepted range or format stops.
TEST(Options, DefaultsWithoutArguments) {
  const CommandLine cl = parseCommandLine({});
  EXPECT_FALSE(cl.headless);
  EXPECT_FALSE(cl.driver);
  // Compared with a default GameOptions rather than with literals, so changing a default there
  // does not break this test.
  EXPECT_EQ(cl.game.seed, GameOptions{}.seed);
  EXPECT_EQ(cl.game.frameSeconds, GameOptions{}.frameSeconds);
  EXPECT_FALSE(cl.game.today.has_value());
}

TEST(Options, AcceptedValuesLand) {
  const CommandLine cl =
      parseCommandLine({"--headless", "--driver", "--seed", "18446744073709551615", "--frame-dt",
                        "0.05", "--seconds", "12.5", "--data-dir", "/tmp/x", "--assets", "/a",
                        "--today", "2028-02-29", "--locale", "zh_CN"});
  EXPECT_TRUE(cl.headless);
  EXPECT_TRUE(cl.driver);
  // This is 2^64 - 1, the largest uint64_t; parsing through a signed integer or a double would not
  // keep it.
  EXPECT_EQ(cl.game.seed, 18446744073709551615ull);
  EXPECT_EQ(cl.game.frameSeconds, 0.05);
  EXPECT_EQ(cl.seconds, 12.5);
  EXPECT_EQ(cl.game.dataDir, "/tmp/x");
  EXPECT_EQ(cl.game.assets, "/a");
  // Must stop the test when empty, because the next line dereferences the optional.
  ASSERT_TRUE(cl.game.today.has_value());
  EXPECT_EQ(*cl.game.today, (CivilDate{2028, 2, 29}));
  EXPECT_EQ(cl.game.locale, "zh_CN");
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
  const Screen s = parseCommandLine({"--screen", "1920x1080"}).game.screen;
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.height, 1080);
}

TEST(Options, BoundsAndFormatsPerFlag) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // Rows pair values on both sides of a limit: a width of 64 passes and 63 fails, a frame-dt of 1
  // passes and 1.5 fails, and a seed of 2^64 is one too many. Century years are leap years only
  // when divisible by 400, so February 29 exists in 2000 but not in 1900. Trailing text, as in
  // 12abc or 0.1s, refuses the whole value, and --driver is accepted only along with --headless.
  const Case cases[] = {
      {{"--seed", "0"}, true},
      {{"--seed", "-1"}, false},
      {{"--seed", "12abc"}, false},
      {{"--seed", ""}, false},
      {{"--seed", "18446744073709551616"}, false},
      {{"--screen", "1920x1080"}, true},
      {{"--screen", "64x64"}, true},
      {{"--screen", "63x720"}, false},
      {{"--screen", "1280"}, false},
      {{"--screen", "1280x"}, false},
      {{"--screen", "x720"}, false},
      {{"--screen", "1280x720x3"}, false},
      {{"--frame-dt", "1"}, true},
      {{"--frame-dt", "0.0001"}, true},
      {{"--frame-dt", "0"}, false},
      {{"--frame-dt", "-0.01"}, false},
      {{"--frame-dt", "1.5"}, false},
      {{"--frame-dt", "nan"}, false},
      {{"--frame-dt", "inf"}, false},
      {{"--frame-dt", "0.1s"}, false},
      {{"--seconds", "0"}, true},
      {{"--seconds", "-1"}, false},
      {{"--seconds", "1e9"}, false},
      {{"--today", "2026-12-23"}, true},
      {{"--today", "2028-02-29"}, true},
      {{"--today", "2000-02-29"}, true},
      {{"--today", "2026-02-29"}, false},
      {{"--today", "1900-02-29"}, false},
      {{"--today", "2026-04-31"}, false},
      {{"--today", "2026-13-01"}, false},
      {{"--today", "2026-00-10"}, false},
      {{"--today", "2026-1-01"}, false},
      {{"--today", "2026/01/01"}, false},
      {{"--today", "0000-01-01"}, false},
      {{"--today", "tomorrow"}, false},
      {{"--locale", "en_US"}, true},
      {{"--locale", "en_US.UTF-8@euro"}, true},
      {{"--locale", "zh-Hans-CN"}, true},
      {{"--locale", "en US"}, false},
      {{"--locale", "zh_CN;rm"}, false},
      {{"--locale", "../../etc"}, false},
      {{"--locale", ".."}, false},
      {{"--locale", "-en"}, false},
      {{"--locale", "中文"}, false},
      {{"--locale", ""}, false},
      {{"--locale", std::string(65, 'a')}, false},
      {{"--data-dir", ""}, false},
      {{"--assets", ""}, false},
      {{"--driver"}, false},
      {{"--driver", "--headless"}, true},
      {{"--bogus"}, false},
      {{"headless"}, false},
      {{"--seed"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The rows carry no label, so the joined arguments identify a failing one.
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    if (c.ok) {
      EXPECT_NO_THROW(parseCommandLine(c.args));
      continue;
    }
    try {
      parseCommandLine(c.args);
      // Reached only when parsing returned normally. It records the failure without throwing, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // The message starts with the flag that is wrong.
      const std::string flag = c.args[0] == "--headless" ? c.args[1] : c.args[0];
      // For a bad or empty value the message must name the flag in front of it, not just the
      // value; for a stray word such as headless it must contain that word.
      EXPECT_THAT(e.what(), HasSubstr(flag));
    }
  }
}

}  // namespace
}  // namespace horde::test
