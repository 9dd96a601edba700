// The hosts inside the app: GameOptions::host swaps the scripted host for the simulated one,
// and the app services' offers play through to the stored balance and the match size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/host/simulated_host.h"
#include "engine/ui/button.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Boots a whole GameApp on two small scenes in a temporary folder and drives it through UIData's
// static instance, checking the store, the log and the loaded scene. With the simulated host, a
// video request puts up an overlay, and closing it after enough time sends the reward back to the
// app in the frames that follow. UIData keeps static state, so the fixture resets it around each
// app, and a test must boot before it uses UIData::_Instance.
constexpr const char* kBoot = R"({"objects": [{"name": "UIData",
  "components": [{"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]}]})";

class HostAppTest : public ::testing::Test {
 protected:
  HostAppTest() : assets({"boot", "game"}) {
    UIData::resetStatics();
    assets.scene("boot", kBoot);
    assets.scene("game", R"({"objects": [{"name": "Match"}]})");
  }
  ~HostAppTest() override {
    // The app goes first, so that nothing of it still runs when the statics are reset for the next
    // test in this process.
    app.reset();
    UIData::resetStatics();
  }

  void boot(std::function<std::unique_ptr<HostBridge>(World&)> host) {
    app.reset();  // the old app's services go before the new ones register
    UIData::resetStatics();
    app = std::make_unique<GameApp>(GameOptions{
        .memoryStore = true, .assets = assets.path(), .echoLog = false, .host = std::move(host)});
    app->boot();
  }
  void bootSimulated() {
    boot([this](World& w) {
      // The host reads the fixture's now, so overlay times follow frames() and not the wall clock.
      // The app owns the host; sim only borrows it and is good until the app is reset or booted
      // again.
      auto h = makeSimulatedHost(w, {.clock = [this] { return now; }});
      sim = h.get();
      return h;
    });
  }
  // Frames of 0.25 s, game time and real time alike.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      now += 0.25;
      app->world().frame(0.25);
    }
  }
  // Watches the newest overlay for `seconds`, then closes it.
  void watchAndClose(double seconds) {
    ASSERT_FALSE(sim->overlays().empty());
    // A copy, because the frames below may change the list that back() refers into.
    const auto overlay = sim->overlays().back();
    frames(static_cast<int>(seconds / 0.25));
    ASSERT_TRUE(overlay.closeButton->getComponent<Button>()->click());
  }
  int coins() { return app->store().getInt("coin"); }

  TempAssets assets;
  double now = 0;
  SimulatedHost* sim = nullptr;
  std::unique_ptr<GameApp> app;
};

TEST_F(HostAppTest, TheScriptedHostIsTheDefault) {
  boot({});
  EXPECT_EQ(&app->hostBridge(), &app->host());
  UIData::_Instance->ShowAd();
  EXPECT_THAT(app->host().calls(), SizeIs(1));
}

TEST_F(HostAppTest, WithAnotherHostTheScriptedOneIsNotThere) {
  bootSimulated();
  EXPECT_EQ(&app->hostBridge(), sim);
  EXPECT_THROW(app->host(), std::logic_error);
  EXPECT_TRUE(app->world().log().hasLine("jni init finish"));
}

TEST_F(HostAppTest, AWatchedCoinVideoPaysOncePerRequest) {
  bootSimulated();
  UIData::_Instance->ShowVideoAD("1");
  watchAndClose(5);
  frames(1);
  EXPECT_EQ(coins(), 50);
  UIData::_Instance->ShowVideoAD("2");
  watchAndClose(5);
  frames(8);
  EXPECT_EQ(coins(), 100);
  UIData::_Instance->ShowVideoAD("2");
  watchAndClose(2);  // closed early: no coins
  frames(8);
  EXPECT_EQ(coins(), 100);
  // The second request was paid and no longer counts, so the 1 is the third request, closed after
  // 2 s.
  EXPECT_EQ(UIData::_Instance->outstandingVideos(RewardOffer::MatchCoins), 1)
      << "the unanswered request stays open, as with a real host";
}

TEST_F(HostAppTest, TheExtraZombieVideoDecidesTheNextMatchSize) {
  // 5 s is 20 frames and earns a match of 4; 4.75 s is 19 frames, one short, and leaves 2. Either
  // way the game scene loads.
  const struct {
    double watched;
    int zombies;
  } cases[] = {{5, 4}, {4.75, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.watched);
    bootSimulated();
    UIData::_Instance->ShowVideoAD("3");
    watchAndClose(k.watched);
    frames(2);
    EXPECT_EQ(app->world().sceneName(), "game");
    EXPECT_EQ(UIData::_Instance->JiangShiNum, k.zombies);
    EXPECT_THAT(sim->overlays(), IsEmpty());
  }
}

TEST_F(HostAppTest, TheStartNoticeBringsTheAdSwitchAndEscapeAsksToQuit) {
  bootSimulated();
  UIData::_Instance->KelvoStar();
  frames(6);
  EXPECT_TRUE(app->world().log().hasLine("==========+++++++++==call set ad switchKelvo1"));
  EXPECT_EQ(UIData::_Instance->Switch, 1);
  EXPECT_FALSE(sim->quitRequested());
  app->world().input().press(Key::Escape);
  frames(1);
  EXPECT_TRUE(sim->quitRequested());
}

}  // namespace
}  // namespace horde::test
