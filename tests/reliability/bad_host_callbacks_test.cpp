// Host callbacks to unknown objects or operations, to operations the host may not call, with
// arguments of the wrong kind, of 1 MB or not UTF-8, delivered to the whole game: each gives one
// error line naming it, pays nothing and leaves the app services working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/match/pref_keys.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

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
      {"unknown operation", "UIData", "GiveAllCoins", "", "'GiveAllCoins' refused"},
      // Operations of the app services that are not callbacks: the host may not pay itself,
      // ask for a reward of its own or make the game call it back.
      {"coins added directly", "UIData", "AddCoin", "100", "'AddCoin' refused"},
      {"reward requested by the host", "UIData", "ShowVideoAD", "1", "'ShowVideoAD' refused"},
      {"quit sent back to the host", "UIData", "QuitGame", "", "'QuitGame' refused"},
      {"start notice", "UIData", "KelvoStar", "", "'KelvoStar' refused"},
      {"callback name in another case", "UIData", "switchpay", "1", "'switchpay' refused"},
      {"reward never asked for", "UIData", "MainAddCoinJava", "", "without an outstanding"},
      {"1 MB argument", "UIData", "SwitchPay", mib, "not a whole decimal integer"},
      {"1 MB object name", mib, "SwitchPay", "1", "no active object"},
      {"1 MB operation name", "UIData", mib, "1", "7777...' refused"},
      {"argument not UTF-8", "UIData", "SwitchPay", "\xff\xfe\xc0\xaf", "not a whole decimal"},
      {"object name not UTF-8", "UI\xc3(Data", "SwitchPay", "1", "no active object"},
      {"operation not UTF-8", "UIData", "Switch\xed\xa0\x80Pay", "1", "refused"},
      {"NUL inside the argument", "UIData", "SwitchPay", std::string("1\0", 2), "not a whole"},
  };
  UIData* services = UIData::_Instance;
  ASSERT_NE(services, nullptr);
  const GameState before = GameState::of(*app);
  app->host().clearCalls();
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
    EXPECT_THAT(app->host().calls(), IsEmpty()) << "nothing was asked of the host";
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

// A host flooding the game with refused callbacks gets a bounded number of error lines, the rest
// summed up; the callbacks it may make still arrive.
TEST_F(BadHostCallbacks, AFloodOfRefusedCallbacksWritesABoundedNumberOfLines) {
  constexpr int kFlood = 2000;
  for (int i = 0; i < kFlood; ++i) app->host().send("UIData", "AddCoin", "100");
  app->host().send("UIData", "SwitchPay", "0");
  const size_t mark = app->world().log().size();
  app->frame();
  const auto errors = errorsSince(app->world().log(), mark);
  constexpr size_t kShown = HostBridge::kMaxPendingRefusals;
  ASSERT_EQ(errors.size(), kShown + 1);
  EXPECT_THAT(errors.back(), HasSubstr(std::to_string(kFlood - kShown) + " more"));
  EXPECT_TRUE(app->world().log().hasLine("call set ad switchKelvo0")) << "SwitchPay arrived";
  EXPECT_EQ(app->store().getInt(prefs::kCoin), 0);
  // Told once: the next frame writes nothing more.
  const size_t after = app->world().log().size();
  app->frame();
  EXPECT_THAT(errorsSince(app->world().log(), after), IsEmpty());
}

}  // namespace
}  // namespace horde::test
