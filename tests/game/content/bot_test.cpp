// The autopilot: from the loading screen to a won first level and on to the next one through
// the win panel, one summary line per match; and its command-line flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "app/options.h"
#include "tests/game/content/content_support.h"

namespace horde::test {
namespace {

using nlohmann::json;

std::vector<json> lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(json::parse(l));
  return out;
}

TEST_F(ContentTest, BotWinsTheFirstLevelAndGoesOnThroughTheWinPanel) {
  std::ostringstream out;
  const int code = Bot(*app, BotOptions{.levels = 2}).run(out);
  EXPECT_EQ(code, 0);
  const auto summaries = lines(out.str());
  ASSERT_EQ(summaries.size(), 2u) << out.str();

  const json& first = summaries[0];
  EXPECT_EQ(first["level"], 1);
  EXPECT_EQ(first["result"], "win") << first.dump();
  EXPECT_GT(first["seconds"].get<double>(), 0);
  EXPECT_EQ(first["coinsBefore"], 0);
  EXPECT_GT(first["coinsAfter"].get<int>(), first["coinsBefore"].get<int>()) << "the reward";
  EXPECT_GE(first["peakHorde"].get<int>(), 2);

  // The second match is the next level, started from the win panel's button.
  const json& second = summaries[1];
  EXPECT_EQ(second["level"], 2);
  EXPECT_EQ(second["coinsBefore"], first["coinsAfter"]);
  EXPECT_THAT(second["result"].get<std::string>(), ::testing::AnyOf("win", "lose", "timeout"));
  EXPECT_EQ(app->store().getInt("level"), second["result"] == "win" ? 3 : 2);
}

// An undecided match is given up: it stores nothing, and the next one is a fresh match of the
// same level.
TEST_F(ContentTest, BotGivesUpAMatchThatRunsTooLong) {
  std::ostringstream out;
  Bot(*app, BotOptions{.levels = 2, .timeoutSeconds = 5}).run(out);
  const auto summaries = lines(out.str());
  ASSERT_EQ(summaries.size(), 2u);
  for (const json& s : summaries) {
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s["result"], "timeout");
    EXPECT_EQ(s["level"], 1);
    EXPECT_GE(s["seconds"].get<double>(), 5);
    EXPECT_LT(s["seconds"].get<double>(), 6) << "a fresh match, not the first one going on";
    EXPECT_EQ(s["coinsAfter"], s["coinsBefore"]) << "nothing was stored";
  }
}

TEST(BotOptions, FlagsAreCheckedWhenParsed) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // part of the message, or null when the flags are fine
    int levels;
  };
  const Case cases[] = {
      {{"--headless", "--bot"}, nullptr, 1},
      {{"--headless", "--bot", "--levels", "12"}, nullptr, 12},
      {{"--bot"}, "needs --headless", 0},
      {{"--headless", "--bot", "--driver"}, "--driver", 0},
      {{"--headless", "--bot", "--levels", "0"}, "--levels", 0},
      {{"--headless", "--bot", "--levels", "3x"}, "--levels", 0},
      {{"--headless", "--bot", "--levels"}, "needs a value", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    if (!c.error) {
      const CommandLine cl = parseCommandLine(c.args);
      EXPECT_TRUE(cl.bot);
      EXPECT_EQ(cl.levels, c.levels);
      continue;
    }
    try {
      parseCommandLine(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.error));
    }
  }
}

}  // namespace
}  // namespace horde::test
