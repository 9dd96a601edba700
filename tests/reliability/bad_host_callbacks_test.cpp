// Host callbacks to unknown objects or operations, with arguments of the wrong kind, of 1 MB or
// not UTF-8, delivered to the whole game: each gives one error line naming it, pays nothing and
// leaves the app services working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/match/pref_keys.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct BadCallback {
  const char* what;
  std::string object, op, arg;
  const char* error;  // part of the one error line
};

class BadHostCallbacks : public GameAppTest {
 protected:
  BadHostCallbacks() {
    app = makeApp();
    app->boot();
    app->frame();
    driver = std::make_unique<Driver>(*app);
  }
  std::unique_ptr<Driver> driver;
};

TEST_F(BadHostCallbacks, GiveOneErrorLineEachAndPayNothing) {
  const std::string mib(1u << 20, '7');
  const BadCallback cases[] = {
      {"unknown object", "Nobody", "MainAddCoinJava", "", "no active object named 'Nobody'"},
      {"path instead of a name", "UIData/child", "MainAddCoinJava", "", "no active object"},
      {"empty object name", "", "MainAddCoinJava", "", "no active object"},
      {"unknown operation", "UIData", "GiveAllCoins", "", "GiveAllCoins has no receiver"},
      {"operation wanting a number", "UIData", "AddCoin", "100000", "expected an integer"},
      {"reward never asked for", "UIData", "MainAddCoinJava", "", "without an outstanding"},
      {"1 MB argument", "UIData", "SwitchPay", mib, "not a whole decimal integer"},
      {"1 MB object name", mib, "SwitchPay", "1", "no active object"},
      {"1 MB operation name", "UIData", mib, "1", "has no receiver"},
      {"argument not UTF-8", "UIData", "SwitchPay", "\xff\xfe\xc0\xaf", "not a whole decimal"},
      {"object name not UTF-8", "UI\xc3(Data", "SwitchPay", "1", "no active object"},
      {"operation not UTF-8", "UIData", "Switch\xed\xa0\x80Pay", "1", "has no receiver"},
      {"NUL inside the argument", "UIData", "SwitchPay", std::string("1\0", 2), "not a whole"},
  };
  UIData* services = UIData::_Instance;
  ASSERT_NE(services, nullptr);
  const GameState before = GameState::of(*app);
  for (const BadCallback& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t mark = app->world().log().size();
    app->host().send(c.object, c.op, c.arg);
    app->frame();
    EXPECT_THAT(errorsSince(app->world().log(), mark), ElementsAre(HasSubstr(c.error)));
    EXPECT_EQ(UIData::_Instance, services);
    EXPECT_EQ(services->Switch, 1);
    const GameState now = GameState::of(*app);
    EXPECT_EQ(now.prefs, before.prefs);
    EXPECT_EQ(now.objects, before.objects);
  }
  // The log, bytes that are not UTF-8 included, still reads as JSON through the driver.
  const json log = answerOf(*driver, R"({"cmd":"log"})");
  EXPECT_EQ(log.value("ok", false), true);
  // Nothing was lost on the way: a reward that was asked for still pays.
  app->host().clearCalls();
  services->ShowVideoAD("1");
  app->host().send("UIData", "MainAddCoinJava", "");
  app->frame();
  EXPECT_EQ(app->store().getInt(prefs::kCoin), 50);
}

}  // namespace
}  // namespace horde::test
