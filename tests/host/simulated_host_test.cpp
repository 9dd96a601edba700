// The desktop game's simulated host: its overlays count down on real time, block the game
// below them, and closing answers with the callback a real host would send, once.
#include "engine/host/simulated_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/host/host_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Each test gets a world with the UI installed, a simulated host and a Receiver on the object
// "UIData" that collects the answers. Time moves only when a test moves it: the host reads `now`
// through its clock. The members are destroyed in reverse order, so the host goes before the UI
// and the world it works in.
class SimulatedHostTest : public ::testing::Test {
 protected:
  SimulatedHostTest() {
    // The UI classes must be registered before the host is made, since its constructor throws
    // std::logic_error without them.
    registerUiClasses(world.classes());
    world.classes().add<Receiver>("Receiver");
    world.provide<Screen>(&screen);
    ui = installUi(world);
    app = &world.createObject("UIData").addComponent<Receiver>();
    host = makeSimulatedHost(world, {.clock = [this] { return now; }});
    // The sink posts a message instead of calling the Receiver directly, so an answer reaches
    // `app` only while a later frame runs.
    host->setCallbackSink([this](std::string object, std::string op, std::string arg) {
      world.postMessage(std::move(object), std::move(op), std::move(arg));
    });
    activity = *host->currentActivity();
  }

  // `n` frames, each `seconds` of real time.
  void frames(int n, double seconds = 0.25) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the frame runs, so the host's work inside that frame already sees
      // the new time.
      now += seconds;
      world.frame(seconds);
    }
  }
  void call(std::string_view method, std::vector<std::string> args = {}) {
    host->callStatic(activity, method, args);
  }
  SimulatedHost::Overlay newest() const {
    const auto all = host->overlays();
    EXPECT_FALSE(all.empty());
    // EXPECT_FALSE does not leave the function, so the empty case needs its own result: calling
    // back() on an empty list is undefined.
    return all.empty() ? SimulatedHost::Overlay{} : all.back();
  }
  static std::string textOf(const SimulatedHost::Overlay& o, std::string_view child) {
    SceneObject* root = o.root.get();
    // A missing root, child or Text ends in "<missing>", which turns a changed overlay layout into
    // a readable mismatch instead of a crash.
    SceneObject* c = root ? root->findChild("Shade/Panel/" + std::string(child)) : nullptr;
    Text* t = c ? c->getComponentInChildren<Text>() : nullptr;
    return t ? t->text : "<missing>";
  }
  static bool close(const SimulatedHost::Overlay& o) {
    SceneObject* b = o.closeButton.get();
    // False means that the button's object is gone; otherwise the result is that of click()
    // itself.
    return b && b->getComponent<Button>()->click();
  }

  double now = 100;  // the real clock needs no particular origin
  World world{WorldDef{.echoLog = false}};
  Screen screen{1280, 720};
  std::unique_ptr<UiSystem> ui;
  Receiver* app = nullptr;
  std::unique_ptr<SimulatedHost> host;
  HostObject activity;
};

TEST_F(SimulatedHostTest, AVideoAnswersByHowLongItWasWatched) {
  // A video runs for 5 s, and the reward is due only once it has run out. 4.75 s is a single frame
  // short of that, which is why it gives the failure answer for "3" and nothing for "1".
  const struct {
    const char* id;
    double watchedSeconds;  // before the close button is pressed
    std::vector<std::string> answer;
  } cases[] = {
      {"1", 5.0, {"MainAddCoinJava()"}},
      {"2", 6.0, {"GameAddCoinJava()"}},
      {"3", 5.0, {"SucceedLoadgame()"}},
      {"3", 4.75, {"DefeatedLoadgame()"}},
      {"3", 0.0, {"DefeatedLoadgame()"}},
      {"1", 4.75, {}},  // the coin offers have no failure callback
      {"2", 0.0, {}},
      {"7", 5.0, {}},  // no reward of that id
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("video ") + k.id + " closed after " +
                 std::to_string(k.watchedSeconds) + " s");
    // All cases share one fixture, so the answers of the case before must go first.
    app->calls.clear();
    call("ShowVideoAD", {k.id});
    const auto overlay = newest();
    EXPECT_EQ(overlay.kind, OverlayKind::Video);
    EXPECT_EQ(overlay.videoId, k.id);
    // 4.75 s gives 19 frames and 5 s gives 20. Quarter seconds are exact in binary, so the cast
    // cuts nothing off.
    frames(static_cast<int>(k.watchedSeconds / 0.25));
    ASSERT_TRUE(close(overlay));
    EXPECT_THAT(app->calls, IsEmpty()) << "callbacks arrive between frames";
    frames(4);
    EXPECT_EQ(app->calls, k.answer);
    EXPECT_THAT(host->overlays(), IsEmpty());
    EXPECT_FALSE(overlay.root) << "the overlay is gone after its frame";
  }
  // Checked after the loop, because the log keeps the lines of all the cases.
  EXPECT_TRUE(world.log().hasError("ShowVideoAD \"7\" is no reward id"));
}

TEST_F(SimulatedHostTest, TheCountdownShowsWholeSecondsThenTheEnd) {
  call("TableScreenAdA");
  call("ShowVideoAD", {"2"});
  const auto all = host->overlays();
  ASSERT_THAT(all, SizeIs(2));
  const auto& ad = all[0];
  const auto& video = all[1];
  EXPECT_EQ(textOf(ad, "Title"), "广告");
  EXPECT_EQ(textOf(video, "Title"), "奖励视频");
  EXPECT_EQ(textOf(ad, "Close"), "关闭");
  // The texts show the time left rounded up: at 0.5 s the ad has 2.5 s left and says 3, and at
  // 2.75 s it has 0.25 s left and says 1. The end text appears only at zero.
  const struct {
    double at;
    const char* ad;
    const char* video;
  } steps[] = {
      {0.0, "3 秒", "5 秒后可领取奖励"},       {0.5, "3 秒", "5 秒后可领取奖励"},
      {1.0, "2 秒", "4 秒后可领取奖励"},       {2.75, "1 秒", "3 秒后可领取奖励"},
      {3.0, "广告已播完", "2 秒后可领取奖励"}, {5.0, "广告已播完", "观看完毕，关闭领取奖励"},
  };
  double at = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    // `at` is measured from the start, so only the difference is run: from 1.0 to 2.75 that is
    // 1.75 / 0.25 = 7 frames.
    frames(static_cast<int>((s.at - at) / 0.25));
    at = s.at;
    EXPECT_EQ(textOf(ad, "Countdown"), s.ad);
    EXPECT_EQ(textOf(video, "Countdown"), s.video);
  }
  // The ad ended 2 s before this point, so its remaining time stops at zero and does not go
  // negative.
  EXPECT_DOUBLE_EQ(host->overlays()[0].remainingSeconds, 0);
  // Nothing is closed by the end of a countdown: the player closes.
  EXPECT_THAT(host->overlays(), SizeIs(2));
}

TEST_F(SimulatedHostTest, CountdownsRunOnRealTimeWhileTheGameIsPaused) {
  world.setTimeScale(0);
  call("ShowVideoAD", {"1"});
  frames(20);  // 5 s of real time, no game time
  EXPECT_DOUBLE_EQ(world.time(), 0);
  const auto overlay = newest();
  EXPECT_DOUBLE_EQ(overlay.remainingSeconds, 0);
  ASSERT_TRUE(close(overlay));
  frames(1);
  EXPECT_THAT(app->calls, ElementsAre("MainAddCoinJava()"));
}

TEST_F(SimulatedHostTest, AStalledFrameCountsAtMostAQuarterSecond) {
  call("ShowVideoAD", {"3"});
  now += 60;  // the window was away for a minute
  // The frame is run directly, because frames() would move the clock further. The host sees 60 s
  // pass in one step and counts 0.25 of them, which leaves 5 - 0.25 = 4.75 s.
  world.frame(0.25);
  EXPECT_DOUBLE_EQ(newest().remainingSeconds, 4.75);
  ASSERT_TRUE(close(newest()));
  frames(1);
  EXPECT_THAT(app->calls, ElementsAre("DefeatedLoadgame()"));
}

TEST_F(SimulatedHostTest, EachRequestIsAnsweredOnce) {
  call("ShowVideoAD", {"1"});
  call("ShowVideoAD", {"1"});
  const auto all = host->overlays();
  ASSERT_THAT(all, SizeIs(2));
  frames(20);
  // Clicks in the frame before the overlay goes away reach the button again.
  ASSERT_TRUE(close(all[1]));
  // The button still takes the click, as its object lives until the next frame, but the single
  // answer below shows that the second click adds none.
  EXPECT_TRUE(close(all[1]));
  frames(1);
  EXPECT_THAT(app->calls, ElementsAre("MainAddCoinJava()"));
  EXPECT_FALSE(close(all[1])) << "gone with its overlay";
  ASSERT_TRUE(close(all[0]));
  frames(3);
  // Two requests with the same id stay separate, and the older one is answered when its own
  // overlay is closed.
  EXPECT_THAT(app->calls, ElementsAre("MainAddCoinJava()", "MainAddCoinJava()"));
}

TEST_F(SimulatedHostTest, AnOverlayBlocksTheGameBelowIt) {
  SceneObject& gameCanvas = world.createObject("Game");
  gameCanvas.addComponent<Canvas>();
  SceneObject& playObject = world.createObject("Play", &gameCanvas);
  auto& rect = playObject.addComponent<RectTransform>();
  // Anchors from 0 to 1 with no size difference stretch the button over its whole canvas, so every
  // tap in this test would hit it if no overlay lay above.
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {0, 0};
  playObject.addComponent<Image>();
  int plays = 0;
  playObject.addComponent<Button>().addListener([&] { ++plays; });
  const auto tap = [&](float x, float y) {
    ui->pointerDown(x, y);
    ui->pointerUp(x, y);
  };

  call("TableScreenAd", {"1"});
  tap(20, 20);    // the shade
  tap(640, 300);  // the panel
  EXPECT_EQ(plays, 0);
  EXPECT_THAT(host->overlays(), SizeIs(1));
  tap(640, 470);  // the close button: 60 px above the panel's bottom edge (y 530 on screen)
  // The host drops a closed overlay from its list at once, but the objects go with the next frame,
  // so one frame runs before the game below is tapped.
  EXPECT_THAT(host->overlays(), IsEmpty());
  frames(1);
  tap(20, 20);
  EXPECT_EQ(plays, 1);
  EXPECT_THAT(app->calls, IsEmpty()) << "an advertisement answers nothing";
}

TEST_F(SimulatedHostTest, TheNewestOverlayIsOnTop) {
  call("TableScreenAd");
  call("ShowVideoAD", {"2"});
  const auto all = host->overlays();
  ASSERT_THAT(all, SizeIs(2));
  // Both overlays have their close button at this point, so the pick shows which of them lies on
  // top.
  EXPECT_EQ(ui->pick(640, 470), all[1].closeButton.get());
  ui->pointerDown(640, 470);
  ui->pointerUp(640, 470);
  ASSERT_THAT(host->overlays(), SizeIs(1));
  EXPECT_EQ(host->overlays()[0].root, all[0].root);
}

TEST_F(SimulatedHostTest, TheStartNoticeIsAnsweredWithTheAdSwitchAMomentLater) {
  // With game time stopped, the answer can only come if its delay of one second runs on real time.
  world.setTimeScale(0);
  call("JavaStar");
  EXPECT_THAT(host->overlays(), IsEmpty());
  frames(3);  // 0.75 s
  EXPECT_THAT(app->calls, IsEmpty());
  frames(1);  // 1 s: sent in this frame's host work, delivered in the next frame
  EXPECT_THAT(app->calls, IsEmpty());
  frames(1);
  EXPECT_THAT(app->calls, ElementsAre("SwitchPay(1)"));
  // Another 2 s pass, and the notice is not answered a second time.
  frames(8);
  EXPECT_THAT(app->calls, SizeIs(1));
}

TEST_F(SimulatedHostTest, QuitAsksTheAppToClose) {
  int asked = 0;
  host->setQuitHandler([&] { ++asked; });
  EXPECT_FALSE(host->quitRequested());
  call("QuitGame");
  EXPECT_TRUE(host->quitRequested());
  EXPECT_EQ(asked, 1);
  call("QuitGame");
  // The handler runs on each request, even though quitRequested() has been true since the first.
  EXPECT_EQ(asked, 2);
  EXPECT_THAT(host->overlays(), IsEmpty());
}

TEST_F(SimulatedHostTest, CallsNoHostMethodMatchesAreErrorLines) {
  // A host method is found by its name together with its number of arguments: TableScreenAd takes
  // none or one, so two are refused, while TableScreenAdA takes none, so even one is too many.
  const struct {
    const char* method;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {"TableScreenAd", {"1", "2"}, "no host method TableScreenAd with 2 text arguments"},
      {"TableScreenAdA", {"1"}, "no host method TableScreenAdA with 1 text argument"},
      {"ShowVideoAD", {}, "no host method ShowVideoAD with 0 text arguments"},
      {"QuitGame", {"now"}, "no host method QuitGame with 1 text argument"},
      {"Share", {}, "no host method Share with 0 text arguments"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.method);
    call(k.method, k.args);
    EXPECT_TRUE(world.log().hasError(k.error));
  }
  // The call itself would be valid, so only the unknown handle can be the reason for dropping it.
  host->callStatic(HostObject{99}, "TableScreenAd", {});
  EXPECT_TRUE(world.log().hasError("unknown activity handle 99; call TableScreenAd dropped"));
  EXPECT_THAT(host->overlays(), IsEmpty());
  EXPECT_FALSE(host->quitRequested());
  frames(8);
  EXPECT_THAT(app->calls, IsEmpty());
}

TEST_F(SimulatedHostTest, AnOverlayRemovedWithItsSceneLapsesUnanswered) {
  call("ShowVideoAD", {"3"});
  const auto overlay = newest();
  // The video has run its full 5 s, so a close would have earned the reward. Removing the overlay
  // without a click gives neither the success nor the failure answer.
  frames(20);
  world.destroy(*overlay.root.get());  // as a scene switch removes the scene's objects
  frames(1);
  EXPECT_THAT(host->overlays(), IsEmpty());
  EXPECT_TRUE(world.log().hasLine("rewarded video 3 lapsed unanswered"));
  frames(8);
  EXPECT_THAT(app->calls, IsEmpty());
}

TEST_F(SimulatedHostTest, OverlaysLeftBehindByAGoneHostAreInert) {
  call("ShowVideoAD", {"1"});
  // Two things are now open when the host goes: an overlay that can still be closed, and a delayed
  // answer that is due after one second.
  call("JavaStar");
  const auto overlay = newest();
  host.reset();
  frames(20);
  // The button belongs to the world and outlives the host, so it still takes the click; what the
  // click sets off must not reach into the destroyed host.
  EXPECT_TRUE(close(overlay));
  frames(2);
  EXPECT_THAT(app->calls, IsEmpty());
}

TEST(SimulatedHost, NeedsTheUiClasses) {
  World world{WorldDef{.echoLog = false}};
  // This world never had registerUiClasses called on it. The variable needs its name:
  // `SimulatedHost(world);` would declare a new variable called `world` instead of passing this
  // one.
  EXPECT_THROW(SimulatedHost host(world), std::logic_error);
}

}  // namespace
}  // namespace horde::test
