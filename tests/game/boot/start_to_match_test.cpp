// The app from its first frame, on the repo's scenes and through the driver: the loading screen,
// its start button and start notice, then a whole round as a player plays it: menu, upgrade,
// rewarded video, match, result, back to the menu, with the store checked on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kStart = "LoadingScreen/BtnStart";
constexpr const char* kProgress = "LoadingScreen/JinDu";

using Args = std::vector<std::string>;

class StartToMatch : public AppTest {
 protected:
  double clock() { return ok({{"cmd", "scene"}})["time"]; }
  // Frames until the start button can be pressed (it hides in the first frame); the menu is
  // read on another thread, so the frames wait for it in real time. Returns the game time at
  // which the button appeared.
  double waitForStartButton() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (ok({{"cmd", "scene"}})["frame"] == 0) step();
    while (!clickable(kStart)) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "the start button never appeared";
        break;
      }
      if (get("StartGame", "StartGame", "nowprocess") < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      step();
    }
    return clock();
  }
};

TEST_F(StartToMatch, TheLoadingScreenOffersTheStartButtonAfterTheLoad) {
  start();
  EXPECT_EQ(scene(), "boot");
  step();
  EXPECT_FALSE(clickable(kStart));
  EXPECT_TRUE(active(kProgress));
  // At least 100 frames of filling, then 3 s with a full bar.
  const double shownAt = waitForStartButton();
  EXPECT_GE(shownAt, 100.0 / 60 + 3.0 - 1e-9);
  EXPECT_FALSE(active(kProgress));
  EXPECT_EQ(get("LoadingScreen/JinDu/Bar", "Image", "fillAmount"), 1.0);

  run(10);
  EXPECT_EQ(scene(), "boot") << "nothing switches before the press";
  EXPECT_FALSE(hasPref("level"));
  click(kStart);
  step();
  EXPECT_EQ(scene(), "main");
  step();
  EXPECT_EQ(pref("level"), 1);
  EXPECT_EQ(pref("zombie0"), 1);
  EXPECT_TRUE(exists("UIData")) << "the app services came along";
}

TEST_F(StartToMatch, TheStartNoticeGoesOnceTwoSecondsAfterStart) {
  start();
  run(1.9);
  EXPECT_THAT(calls("JavaStar"), IsEmpty());
  run(0.2);
  EXPECT_THAT(calls("JavaStar"), ElementsAre(Args{}));
  EXPECT_EQ(infoCount("==========+++++++++==JavaStar"), 1);
  run(10);
  EXPECT_EQ(calls("JavaStar").size(), 1u);
}

TEST_F(StartToMatch, ARoundFromBootToMenuAndBack) {
  start();
  waitForStartButton();
  click(kStart);
  step();
  step();
  ASSERT_EQ(scene(), "main");
  EXPECT_EQ(text("MenuCanvas/CoinText"), "0");

  // Too poor for speed: the no-money panel, and the host is asked for an advertisement.
  click("MenuCanvas/Upgrades/BtnUpgradeSpeed");
  EXPECT_TRUE(active("MenuCanvas/NoMoneyUI"));
  EXPECT_EQ(calls("TableScreenAd").size(), 1u);
  click("MenuCanvas/NoMoneyUI");

  // A rewarded video pays 50 coins, which buy a health level of kind 0 for 10.
  click("MenuCanvas/BtnFreeCoin");
  click("MenuCanvas/ShowADUI/Box/BtnYes");
  EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"1"}));
  hostSends("MainAddCoinJava");
  step();
  EXPECT_EQ(text("MenuCanvas/CoinText"), "50");
  click("MenuCanvas/ShowCoin/Box/BtnYes");
  click("MenuCanvas/Upgrades/PropertyUI/BtnUpgradeLife");
  EXPECT_EQ(pref("coin"), 40);
  EXPECT_EQ(pref("zombieLifeLevel0"), 1);

  // The match: level 1 has one rival; its destruction wins the level.
  click("MenuCanvas/BtnPlay");
  step();
  step();
  ASSERT_EQ(scene(), "game");
  EXPECT_EQ(get("playerTarget", "player", "zombieCountTemp"), 2);
  const int rivals = get("GameManage", "gameManage", "enemyCountTemp");
  ASSERT_GE(rivals, 1);
  for (int i = 0; i < rivals; ++i) call("GameManage", "gameManage", "enemyDie", {"rival"});
  const int reward = 50;  // the reward of level 1
  EXPECT_EQ(pref("level"), 2);
  EXPECT_EQ(pref("coin"), 40 + reward);
  run(2.1);
  EXPECT_TRUE(clickable("Canvas/WinPanel/BtnMain"));
  EXPECT_EQ(calls("TableScreenAdA").size(), 1u) << "the end panel asks for an advertisement";
  click("Canvas/WinPanel/BtnMain");
  step();
  step();

  // Back in the menu: the balance and levels as stored, kind 1 now unlocked.
  ASSERT_EQ(scene(), "main");
  EXPECT_EQ(text("MenuCanvas/CoinText"), std::to_string(40 + reward));
  EXPECT_EQ(get("MainManage", "mainManage", "level"), 2);
  EXPECT_EQ(text("MenuCanvas/Upgrades/PropertyUI/BtnUpgradeLife/PieceTextLife"), "20");
  click("MenuCanvas/BtnNext");
  EXPECT_TRUE(active("MenuCanvas/Upgrades/PropertyUI"));
  EXPECT_EQ(errorCount("saved"), 0) << "no stored value was out of range";
}

}  // namespace
}  // namespace horde::test
