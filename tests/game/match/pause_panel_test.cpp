// The match scene's pause panel as a player meets it: the pause button stops the game, shows the
// panel with its coin offer and advertisement button and asks the host for an advertisement; a
// coin video watched while paused pays once and survives the end of the match; resume hides the
// panel and the game goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Args = std::vector<std::string>;

constexpr const char* kPanel = "Canvas/PausePanel";

std::string in(const std::string& child) {
  return std::string(kPanel) + "/" + child;
}

class PausePanel : public AppTest {
 protected:
  void SetUp() override {
    startInMenu();
    setPref("coin", 100);
    load("game");
    step();
    // The first level's hints cover the screen until tapped away.
    for (const char* hint : {"Canvas/controlTis", "Canvas/playTis"})
      if (active(hint)) click(hint);
  }
  double timeScale() { return ok({{"cmd", "scene"}})["timeScale"]; }
  // A finger on the middle of a button, as on the phone.
  void tap(const std::string& path) {
    SceneObject* o = app->world().find(path);
    ASSERT_NE(o, nullptr) << path;
    const glm::vec2 p = o->getComponent<RectTransform>()->screenRect().center();
    UiSystem* ui = app->world().service<UiSystem>();
    ASSERT_NE(ui, nullptr);
    ui->pointerDown(p.x, p.y);
    ui->pointerUp(p.x, p.y);
    ui->pointerCancel();
  }
  std::vector<std::string> pressable() {
    std::vector<std::string> out;
    const json screen = ok({{"cmd", "screen"}});
    for (const json& b : screen["buttons"]) out.push_back(b["path"]);
    return out;
  }
};

TEST_F(PausePanel, PauseShowsThePanelAndResumeHidesIt) {
  EXPECT_FALSE(active(kPanel));
  EXPECT_THAT(calls("TableScreenAdA"), IsEmpty());

  tap("Canvas/BtnPause");
  EXPECT_EQ(timeScale(), 0);
  EXPECT_TRUE(active(kPanel));
  EXPECT_THAT(calls("TableScreenAdA"), ElementsAre(Args{})) << "the pause button's advertisement";
  for (const char* button : {"BtnResume", "BtnMain", "BtnFreeCoin", "BtnAD"})
    EXPECT_TRUE(clickable(in(button))) << button;
  EXPECT_FALSE(active(in("ShowADUI")));
  EXPECT_FALSE(active(in("ShowCoin")));
  for (const std::string& path : pressable())
    EXPECT_EQ(path.find("BtnRestart"), std::string::npos) << "restart is offered only at the end";
  // The panel covers the game: the pause button beneath it takes no second tap.
  tap("Canvas/BtnPause");
  EXPECT_EQ(calls("TableScreenAdA").size(), 1u);

  const double before = ok({{"cmd", "scene"}})["time"];
  step(10);
  EXPECT_EQ(ok({{"cmd", "scene"}})["time"].get<double>(), before) << "the game stands still";

  tap(in("BtnResume"));
  EXPECT_FALSE(active(kPanel));
  EXPECT_EQ(timeScale(), 1);
  step(10);
  EXPECT_GT(ok({{"cmd", "scene"}})["time"].get<double>(), before);

  // Paused again, the panel opens again.
  tap("Canvas/BtnPause");
  EXPECT_TRUE(active(kPanel));
  EXPECT_EQ(calls("TableScreenAdA").size(), 2u);
  EXPECT_EQ(errorCount("button"), 0);
  EXPECT_EQ(errorCount("click handler"), 0);
}

TEST_F(PausePanel, ACoinVideoWatchedWhilePausedPaysOnceAndTheMatchEndKeepsIt) {
  for (int i = 0; i < 3; ++i) call("GameManage", "gameManage", "coinAdd");  // earned in the match
  tap("Canvas/BtnPause");
  tap(in("BtnFreeCoin"));
  EXPECT_TRUE(active(in("ShowADUI")));
  tap(in("ShowADUI/Box/BtnYes"));
  EXPECT_FALSE(active(in("ShowADUI")));
  EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"2"}));

  hostSends("GameAddCoinJava");
  step();
  EXPECT_EQ(pref("coin"), 150);
  EXPECT_EQ(text("Canvas/CoinText"), "150");
  EXPECT_TRUE(active(in("ShowCoin")));
  tap(in("ShowCoin/Box/BtnYes"));
  EXPECT_FALSE(active(in("ShowCoin")));

  hostSends("GameAddCoinJava");  // no second request, no second reward
  step();
  EXPECT_EQ(pref("coin"), 150);

  tap(in("BtnResume"));
  EXPECT_EQ(timeScale(), 1);
  call("GameManage", "gameManage", "gameLose");
  EXPECT_EQ(pref("coin"), 153) << "the reward and the coins earned in the match";
}

}  // namespace
}  // namespace horde::test
