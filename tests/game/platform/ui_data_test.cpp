// The app services: creation, day history, host calls and their log lines, reward callbacks,
// the ad switch, debug keys and the duplicate object.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/data/scene_files.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/platform/register_platform.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

// Drives UIData on a World with an in-memory store, a scripted host and a calendar the test can
// set. Requests go out through UIData's methods and are read back from host.calls(). Answers come
// in by calling the callback methods directly, or through host.send(), whose sink posts them as
// world messages for the next frame. Results are read from the store, the log and UIData's fields.
// UIData keeps its instance and bridge in statics, so they are reset around each test, and an
// object must be destroyed before another can take its place.
constexpr const char* kEmptyScene = R"({"objects": []})";

class AppServices : public ::testing::Test {
 protected:
  AppServices() {
    UIData::resetStatics();
    assets.scene("boot", kEmptyScene);
    assets.scene("main", kEmptyScene);
    assets.scene("game", kEmptyScene);
    registerUiClasses(world.classes());
    registerPlatformClasses(world.classes());
    files = std::make_unique<SceneFiles>(AssetRoot(assets.path()), world.classes());
    world.setSceneSource(files.get());
    world.setTemplateSource(files.get());
    world.provide<PreferenceStore>(&store);
    world.provide<HostBridge>(&host);
    // A calendar must be in place before createApp(), because creating UIData already compares
    // today with the day history.
    setToday({2026, 3, 1});
    // The sink only posts the message, so a host answer has no effect until a frame delivers it.
    host.setCallbackSink([this](std::string o, std::string op, std::string arg) {
      world.postMessage(std::move(o), std::move(op), std::move(arg));
    });
  }
  ~AppServices() override { UIData::resetStatics(); }

  // The world holds a plain pointer to the calendar, so each replacement has to be provided again;
  // the previous Calendar is freed by the assignment.
  void setToday(CivilDate d) {
    calendar = std::make_unique<Calendar>("en_US", d);
    world.provide<Calendar>(calendar.get());
  }
  // A new app-services object named "UIData" that keeps itself.
  UIData& createApp() {
    // DontDestroyObject is set inside the batch, so the reference to the object itself is in place
    // by the time the batch is committed.
    world.beginBatch();
    SceneObject& o = world.createObject("UIData");
    UIData& u = o.addComponent<UIData>();
    u.DontDestroyObject = o.ref();
    world.commitBatch();
    return u;
  }
  void frame() { world.frame(0.02); }
  // Counts info lines equal to the whole text, unlike errorCount(), which accepts the needle
  // anywhere in an error line.
  int infoCount(std::string_view text) {
    int n = 0;
    for (const LogLine& l : world.log().lines())
      if (l.level == LogLevel::Info && l.text == text) ++n;
    return n;
  }
  int errorCount(std::string_view needle) {
    int n = 0;
    for (const LogLine& l : world.log().lines())
      if (l.level == LogLevel::Error && l.text.find(needle) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> infoLines() {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().lines())
      if (l.level == LogLevel::Info) out.push_back(l.text);
    return out;
  }
  std::string longDate(CivilDate d) const { return calendar->longDate(d); }

  TempAssets assets{{"boot", "main", "game"}};
  World world{{.seed = 3, .echoLog = false}};
  std::unique_ptr<SceneFiles> files;
  MemoryStore store;
  ScriptedHost host;
  std::unique_ptr<Calendar> calendar;
};

// ---- creation ------------------------------------------------------------------------------

TEST_F(AppServices, CreationRegistersKeepsAndOpensTheBridge) {
  UIData& u = createApp();
  EXPECT_EQ(UIData::_Instance, &u);
  EXPECT_TRUE(UIData::isExist);
  EXPECT_TRUE(UIData::s_jo.has_value());
  EXPECT_EQ(u.JiangShiNum, 2);
  EXPECT_EQ(u.Switch, 1);
  // The whole list is compared, so order counts and an extra info line fails too. The new-day line
  // is there because the store starts without a history.
  EXPECT_EQ(infoLines(),
            (std::vector<std::string>{"新的一天", "销毁这个物体", "jni init finish", "awake"}));
}

TEST_F(AppServices, KeptObjectSurvivesSceneChanges) {
  UIData& u = createApp();
  world.loadSceneNow("main");
  // The second load shows that the object is kept through repeated changes, not just the first.
  world.loadSceneNow("game");
  EXPECT_EQ(UIData::_Instance, &u);
  EXPECT_NE(world.find("UIData"), nullptr);
}

TEST_F(AppServices, DuplicateDestroysItselfAndTheFirstStaysTheInstance) {
  UIData& first = createApp();
  // References are taken while both objects exist, since the duplicate is gone after the frame and
  // may then be examined only through its ObjectRef.
  const ObjectRef firstObject = first.object().ref();
  UIData& second = createApp();
  const ObjectRef secondObject = second.object().ref();
  EXPECT_EQ(UIData::_Instance, &first);
  EXPECT_EQ(infoCount("删除了不销毁物体"), 1);
  frame();
  EXPECT_FALSE(secondObject.get());
  EXPECT_TRUE(firstObject.get());
  // Checked again after the frame because the duplicate's destruction must not clear the statics
  // that belong to the first object.
  EXPECT_EQ(UIData::_Instance, &first);
  EXPECT_TRUE(UIData::isExist);
}

TEST_F(AppServices, DestroyingTheKeptObjectClearsTheInstance) {
  UIData& u = createApp();
  world.destroy(u.object());
  frame();
  EXPECT_EQ(UIData::_Instance, nullptr);
  EXPECT_FALSE(UIData::isExist);
  // A later one becomes the kept instance again.
  UIData& again = createApp();
  EXPECT_EQ(UIData::_Instance, &again);
  // No duplicate line means the second creation found the instance cleared and was not turned
  // away.
  EXPECT_EQ(infoCount("删除了不销毁物体"), 0);
}

TEST_F(AppServices, MissingActivityIsAnErrorAndTheNextCreationTriesAgain) {
  // Must come before createApp(), since the activity is looked up during creation.
  host.setActivityAvailable(false);
  UIData& u = createApp();
  EXPECT_FALSE(UIData::s_jo.has_value());
  EXPECT_EQ(errorCount("get static object fail***"), 1);
  // Without the activity the request ends in one error: nothing reaches the host and the usual
  // line for a shown ad is not logged.
  u.ShowAd();
  EXPECT_TRUE(host.calls().empty());
  EXPECT_EQ(errorCount("TableScreenAd skipped"), 1);
  EXPECT_EQ(infoCount("显示广告0"), 0);

  // The first object has to go before the retry, or the new one would count as a duplicate.
  world.destroy(u.object());
  frame();
  host.setActivityAvailable(true);
  createApp();
  EXPECT_TRUE(UIData::s_jo.has_value());
  // The count covers both creations, so the failed one must not have logged the line.
  EXPECT_EQ(infoCount("jni init finish"), 1);
}

// ---- day history ---------------------------------------------------------------------------

TEST_F(AppServices, DayHistoryGrowsByOneEntryPerNewDay) {
  const std::string day1 = longDate({2026, 3, 1});
  const std::string day2 = longDate({2026, 3, 2});
  // First start on a fresh store.
  EXPECT_TRUE(UIData::isNewDay(world));
  // Each entry is led by a slash, the first one included, so one day gives "/day1" and two give
  // "/day1/day2".
  EXPECT_EQ(store.getString("AllDay"), "/" + day1);
  // Same day again.
  EXPECT_FALSE(UIData::isNewDay(world));
  EXPECT_EQ(store.getString("AllDay"), "/" + day1);
  // Next day.
  setToday({2026, 3, 2});
  EXPECT_TRUE(UIData::isNewDay(world));
  EXPECT_EQ(store.getString("AllDay"), "/" + day1 + "/" + day2);
  // The date set back to a day already in the history.
  setToday({2026, 3, 1});
  // Day 1 is found although day 2 is the last entry: the whole history is searched, and a known
  // day leaves the text as it was.
  EXPECT_FALSE(UIData::isNewDay(world));
  EXPECT_EQ(store.getString("AllDay"), "/" + day1 + "/" + day2);
}

TEST_F(AppServices, NewDayLineOnlyOnTheFirstCreationOfADay) {
  UIData& u = createApp();
  world.destroy(u.object());
  frame();
  createApp();
  // The history in the store outlives the destroyed object, so the second creation finds today
  // already recorded.
  EXPECT_EQ(infoCount("新的一天"), 1);
}

TEST_F(AppServices, DayHistoryComparesWholeEntries) {
  const std::string today = longDate({2026, 3, 1});
  struct Case {
    std::string history;
    bool newDay;
  } cases[] = {
      {"", true},
      {"/" + today, false},
      {"/x/" + today + "/y", false},
      {"/" + today + " (old)", true},  // today's text is only a prefix of the entry
      {"/old " + today, true},         // only a suffix
      {today, true},                   // not led by "/": no entry at all
  };
  for (const Case& c : cases) {
    store.setString("AllDay", c.history);
    EXPECT_EQ(UIData::isNewDay(world), c.newDay) << "history '" << c.history << "'";
    // A new day is appended to whatever text was there, even when it holds no valid entry. With D
    // for today's text, "/old D" becomes "/old D/D" and a bare "D" becomes "D/D".
    EXPECT_EQ(store.getString("AllDay"), c.newDay ? c.history + "/" + today : c.history);
  }
}

// ---- host calls ----------------------------------------------------------------------------

TEST_F(AppServices, EveryHostCallSendsItsMethodAndLogsItsLines) {
  // One row per request: the method and arguments the host must receive, and the line logged for
  // it. The flag announced tells whether the common line about calling the platform comes first;
  // KelvoStar is the row without it.
  struct Case {
    const char* what;
    void (*call)(UIData&);
    const char* method;
    std::vector<std::string> args;
    const char* after;
    bool announced;
  } cases[] = {
      {"ShowAd", [](UIData& u) { u.ShowAd(); }, "TableScreenAd", {}, "显示广告0", true},
      {"ShowAdA8", [](UIData& u) { u.ShowAdA8(); }, "TableScreenAdA", {}, "显示广告0", true},
      {"ShowAdMain",
       [](UIData& u) { u.ShowAdMain(); },
       "TableScreenAd",
       {"1"},
       "显示广告Main",
       true},
      {"ShowAdGame", [](UIData& u) { u.ShowAdGame(); }, "TableScreenAd", {"2"}, "显示广告2", true},
      {"ShowVideoAD",
       [](UIData& u) { u.ShowVideoAD("3"); },
       "ShowVideoAD",
       {"3"},
       "显示视频广告3",
       true},
      {"QuitGame", [](UIData& u) { u.QuitGame(); }, "QuitGame", {}, "退出游戏", true},
      {"KelvoStar",
       [](UIData& u) { u.KelvoStar(); },
       "JavaStar",
       {},
       "==========+++++++++==JavaStar",
       false},
  };
  UIData& u = createApp();
  for (const Case& c : cases) {
    host.clearCalls();
    // Marks the end of the log, so that since(from) returns this call's lines without those of
    // creation or of earlier rows.
    const size_t from = world.log().size();
    c.call(u);
    const auto calls = host.calls();
    // An assertion rather than an expectation, because calls[0] is read right after it.
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].method, c.method) << c.what;
    EXPECT_EQ(calls[0].args, c.args) << c.what;
    std::vector<std::string> lines;
    for (const LogLine& l : world.log().since(from)) lines.push_back(l.text);
    std::vector<std::string> expected;
    if (c.announced) expected.push_back("开始调用安卓");
    expected.push_back(c.after);
    // Lines of every level were collected, so an unexpected error fails the comparison as well.
    EXPECT_EQ(lines, expected) << c.what;
  }
}

TEST_F(AppServices, StartNoticeSetsTheSwitch) {
  UIData& u = createApp();
  // Creation already leaves the switch at 1, so it is cleared first to show that KelvoStar() sets
  // it.
  u.Switch = 0;
  u.KelvoStar();
  EXPECT_EQ(u.Switch, 1);
}

// ---- rewards -------------------------------------------------------------------------------

TEST_F(AppServices, CoinRewardsPayFiftyEachAgainstTheirRequest) {
  UIData& u = createApp();
  u.ShowVideoAD("1");
  u.MainAddCoinJava();
  EXPECT_EQ(store.getInt("coin"), 50);
  u.ShowVideoAD("2");
  u.GameAddCoinJava();
  EXPECT_EQ(store.getInt("coin"), 100);
  // Each callback uses up the request of its own offer, \"1\" for the menu and \"2\" for the
  // match, so both counts are back at zero.
  EXPECT_EQ(u.outstandingVideos(RewardOffer::MenuCoins), 0);
  EXPECT_EQ(u.outstandingVideos(RewardOffer::MatchCoins), 0);
}

TEST_F(AppServices, RewardWithoutAnOutstandingRequestPaysNothing) {
  UIData& u = createApp();
  struct Case {
    const char* callback;
    void (*call)(UIData&);
  } cases[] = {
      {"MainAddCoinJava", [](UIData& x) { x.MainAddCoinJava(); }},
      {"GameAddCoinJava", [](UIData& x) { x.GameAddCoinJava(); }},
      {"SucceedLoadgame", [](UIData& x) { x.SucceedLoadgame(); }},
      {"DefeatedLoadgame", [](UIData& x) { x.DefeatedLoadgame(); }},
  };
  // A request of another offer does not count for these.
  u.ShowVideoAD("7");
  for (const Case& c : cases) {
    c.call(u);
    EXPECT_EQ(errorCount(std::string(c.callback) + " without an outstanding"), 1) << c.callback;
  }
  // Gives a wrongly requested scene load the chance to happen; the empty scene name below then
  // shows that there was none.
  frame();
  EXPECT_EQ(store.getInt("coin"), 0);
  EXPECT_EQ(u.JiangShiNum, 2);
  EXPECT_EQ(world.sceneName(), "");
}

TEST_F(AppServices, RepeatedCallbackPaysOnceThenTwoRequestsPayTwice) {
  UIData& u = createApp();
  u.ShowVideoAD("1");
  u.MainAddCoinJava();
  u.MainAddCoinJava();
  // The first callback used up the only request, so the second pays nothing and logs an error.
  EXPECT_EQ(store.getInt("coin"), 50);
  EXPECT_EQ(errorCount("MainAddCoinJava without an outstanding"), 1);
  u.ShowVideoAD("1");
  u.ShowVideoAD("1");
  u.MainAddCoinJava();
  u.MainAddCoinJava();
  // Requests are counted, not just flagged: two open ones allow two payments, 50 + 2 * 50 = 150.
  EXPECT_EQ(store.getInt("coin"), 150);
}

TEST_F(AppServices, HostCallbacksArriveAsMessagesBetweenFrames) {
  UIData& u = createApp();
  u.ShowVideoAD("2");
  host.send("UIData", "GameAddCoinJava", "");
  // Still zero, because the answer waits as a message until the frame below.
  EXPECT_EQ(store.getInt("coin"), 0);
  frame();
  EXPECT_EQ(store.getInt("coin"), 50);
  host.send("UIData", "SwitchPay", "0");
  frame();
  EXPECT_EQ(infoCount("==========+++++++++==call set ad switchKelvo0"), 1);
}

// Stands in for a panel and counts how often it is told that the host has answered.
struct CountingNotice : RewardNotice {
  int calls = 0;
  void hostAnswered() override { ++calls; }
};

TEST_F(AppServices, RegisteredPanelGetsItsNoticeAfterThePayment) {
  UIData& u = createApp();
  CountingNotice menu, match;
  u.setRewardNotice(RewardOffer::MenuCoins, &menu);
  u.setRewardNotice(RewardOffer::MatchCoins, &match);
  u.ShowVideoAD("1");
  u.MainAddCoinJava();
  EXPECT_EQ(menu.calls, 1);
  // Notices are kept per offer, so a menu reward leaves the match panel alone.
  EXPECT_EQ(match.calls, 0);
  // The panel's scene has gone: the reward still pays, without a notice.
  u.setRewardNotice(RewardOffer::MenuCoins, nullptr);
  u.ShowVideoAD("1");
  u.MainAddCoinJava();
  EXPECT_EQ(menu.calls, 1);
  EXPECT_EQ(store.getInt("coin"), 100);
}

TEST_F(AppServices, ExtraZombieAnswersSetTheStartingSizeAndLoadTheMatch) {
  UIData& u = createApp();
  CountingNotice panel;
  u.setRewardNotice(RewardOffer::ExtraZombies, &panel);
  u.ShowVideoAD("3");
  u.SucceedLoadgame();
  frame();
  EXPECT_EQ(u.JiangShiNum, 4);
  EXPECT_EQ(world.sceneName(), "game");
  EXPECT_EQ(panel.calls, 1);

  // Leaves the match scene first, so that finding "game" again below proves a second load.
  world.loadSceneNow("main");
  u.ShowVideoAD("3");
  u.DefeatedLoadgame();
  frame();
  // The size was 4 after the first answer, so the 2 here was set by DefeatedLoadgame() and is not
  // just the starting value.
  EXPECT_EQ(u.JiangShiNum, 2);
  EXPECT_EQ(world.sceneName(), "game");
  EXPECT_EQ(panel.calls, 2);
}

TEST_F(AppServices, CoinAdditionsSaturateAndNegativeBalancesReadAsZero) {
  UIData& u = createApp();
  store.setInt("coin", INT_MAX - 10);
  u.AddCoin(100);
  // INT_MAX - 10 + 100 would pass the limit by 90, so the balance stops at INT_MAX and an error is
  // logged.
  EXPECT_EQ(store.getInt("coin"), INT_MAX);
  EXPECT_EQ(errorCount("overflow"), 1);
  store.setInt("coin", -30);
  u.AddCoin(50);
  // The negative balance counts as 0 before the addition, giving 50 and not -30 + 50 = 20.
  EXPECT_EQ(store.getInt("coin"), 50);
  EXPECT_EQ(errorCount("saved \"coin\" is -30"), 1);
}

// ---- ad switch -----------------------------------------------------------------------------

TEST_F(AppServices, SwitchPayTakesWholeDecimalIntegersOnly) {
  UIData& u = createApp();
  // Valid text is an optional minus sign followed by digits only, within the range of the integer.
  // Spaces, a plus sign, a fraction, trailing letters and too many digits are refused.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"0", true},      {"1", true},   {"-3", true},          {"12", true},
               {"abc", false},   {"", false},   {"1.5", false},        {" 1", false},
               {"12abc", false}, {"+1", false}, {"99999999999", false}};
  for (const Case& c : cases) {
    // 5 serves as a marker: accepted text replaces it with 1 whatever the number, and refused text
    // must leave it alone.
    u.Switch = 5;
    const size_t from = world.log().size();
    u.SwitchPay(c.text);
    const auto lines = world.log().since(from);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    if (c.valid) {
      EXPECT_EQ(u.Switch, 1) << c.text;
      EXPECT_EQ(lines[0].level, LogLevel::Info);
      EXPECT_EQ(lines[0].text,
                std::string("==========+++++++++==call set ad switchKelvo") + c.text);
    } else {
      EXPECT_EQ(u.Switch, 5) << c.text;
      EXPECT_EQ(lines[0].level, LogLevel::Error) << c.text;
    }
  }
}

// ---- debug keys ----------------------------------------------------------------------------

TEST_F(AppServices, KeyAAddsHundredCoinsAndEscapeQuitsOnEachPress) {
  createApp();
  frame();  // the object's first frame starts it
  // Drops any calls made during creation and start, so that only those caused by the keys are
  // counted.
  host.clearCalls();
  // Each round presses, runs a frame, releases and runs another. The release makes the second
  // round a new press, so the two rounds add 2 * 100 coins and quit twice.
  for (int i = 0; i < 2; ++i) {
    world.input().press(Key::A);
    world.input().press(Key::Escape);
    frame();
    world.input().release(Key::A);
    world.input().release(Key::Escape);
    frame();  // held keys do not repeat
  }
  EXPECT_EQ(store.getInt("coin"), 200);
  const auto calls = host.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "QuitGame");
  EXPECT_EQ(calls[1].method, "QuitGame");
  EXPECT_EQ(infoCount("退出游戏"), 2);
}

}  // namespace
}  // namespace horde::test
