// The ad panels as a player meets them: the menu's coin offer and extra-zombie offer on the
// repo's scenes, the match's coin offer from the pause-panel fragment handed to the match scene,
// and the advertisement buttons with the ad switch on and off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "game/platform/game_ad.h"
#include "game/platform/main_ad.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"
#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Object paths in the menu scene. Each offer has a button that opens a panel, and the panels stay
// hidden until then.
constexpr const char* kOffer = "MenuCanvas/BtnFreeCoin";
constexpr const char* kDialog = "MenuCanvas/ShowADUI";
constexpr const char* kNotice = "MenuCanvas/ShowCoin";
constexpr const char* kJiangShi = "MenuCanvas/JiangShi";

using Args = std::vector<std::string>;

// Starts in the menu scene. The tests press its buttons and play the host's part by sending the
// callbacks.
class MenuOffers : public AppTest {
 protected:
  void SetUp() override { startInMenu(); }
  // The player's horde size once the match has started.
  int matchHorde() {
    // Reports a wrong scene by name first, since the player object read below belongs to the
    // match.
    EXPECT_EQ(scene(), "game");
    return get("playerTarget", "player", "zombieCountTemp");
  }
};

TEST_F(MenuOffers, EnteringTheMenuShowsOnlyTheOfferButton) {
  EXPECT_TRUE(clickable(kOffer));
  EXPECT_FALSE(active(kDialog));
  EXPECT_FALSE(active(kNotice));
  EXPECT_FALSE(active(kJiangShi));
  // The static instance must be the component of the loaded scene, not one left over from an
  // earlier scene or run.
  EXPECT_EQ(MainAD::_Instance, app->world().find("MainAD")->getComponent<MainAD>());
}

TEST_F(MenuOffers, CoinOfferFromDialogToNotice) {
  click(kOffer);
  EXPECT_TRUE(active(kDialog));
  click("MenuCanvas/ShowADUI/Box/BtnNo");
  EXPECT_FALSE(active(kDialog));
  EXPECT_TRUE(clickable(kOffer));
  // Declining closes the dialog without asking the host for a video.
  EXPECT_THAT(calls("ShowVideoAD"), IsEmpty());

  click(kOffer);
  click("MenuCanvas/ShowADUI/Box/BtnYes");
  EXPECT_FALSE(active(kDialog));
  EXPECT_TRUE(clickable(kOffer)) << "the offer button stays";
  // The argument tells the host which offer asked: 1 for the menu's coins, 2 for the match's coins
  // and 3 for the extra zombies.
  EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"1"}));
  EXPECT_EQ(infoCount("显示广告Main"), 1);
  EXPECT_EQ(infoCount("显示视频广告1"), 1);
  // Coins depend on the host's answer alone. 120 frames without one must not pay or show the
  // notice.
  step(120);
  EXPECT_FALSE(active(kNotice)) << "no answer, no notice";
  EXPECT_EQ(pref("coin"), 0);

  hostSends("MainAddCoinJava");
  step();
  EXPECT_EQ(pref("coin"), 50);
  EXPECT_TRUE(active(kNotice));
  click("MenuCanvas/ShowCoin/Box/BtnYes");
  EXPECT_FALSE(active(kNotice));

  // One request, one reward.
  hostSends("MainAddCoinJava");
  step();
  // The first answer used up the only request, so a repeated callback leaves the balance at 50.
  EXPECT_EQ(pref("coin"), 50);
  EXPECT_FALSE(active(kNotice));
}

TEST_F(MenuOffers, TheMatchTwinsCallbackDoesNotShowTheMenuNotice) {
  click(kOffer);
  click("MenuCanvas/ShowADUI/Box/BtnYes");
  // The menu's video is outstanding, but this answer belongs to the match's offer. It must not
  // count for the menu, so no coins are paid either.
  hostSends("GameAddCoinJava");
  step();
  EXPECT_EQ(pref("coin"), 0);
  EXPECT_FALSE(active(kNotice));
}

TEST_F(MenuOffers, DecliningTheExtraZombiesStartsWithTwo) {
  click("MenuCanvas/BtnJiangShi");
  EXPECT_TRUE(active(kJiangShi));
  click("MenuCanvas/JiangShi/Box/BtnNo");
  EXPECT_FALSE(active(kJiangShi));
  step();  // the match loads at the end of the frame
  step();  // and starts
  EXPECT_EQ(matchHorde(), 2);
  EXPECT_THAT(calls("ShowVideoAD"), IsEmpty());
}

TEST_F(MenuOffers, AWatchedVideoStartsTheNextMatchWithFourAndTheOneAfterWithTwo) {
  click("MenuCanvas/BtnJiangShi");
  click("MenuCanvas/JiangShi/Box/BtnYes");
  EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"3"}));
  step(60);
  // Asking for the video doesn't start the match. The panel stays open and the scene unchanged
  // until the host reports success or failure.
  EXPECT_TRUE(active(kJiangShi)) << "the panel waits for the host's answer";
  EXPECT_EQ(scene(), "main");

  hostSends("SucceedLoadgame");
  step();  // delivered, the match loads at the end of the frame
  step();  // the match starts
  EXPECT_EQ(matchHorde(), 4);
  // Starting the match used the 4 and set the number back to 2. Without that, the match after this
  // one would get the bonus again.
  EXPECT_EQ(UIData::_Instance->JiangShiNum, 2) << "the bonus lasts one match";

  call("GameManage", "gameManage", "btnMain");
  step();
  EXPECT_EQ(scene(), "main");
  // The plain play button skips the offer, so this match shows what the bonus left behind.
  click("MenuCanvas/BtnPlay");
  step();
  step();
  EXPECT_EQ(matchHorde(), 2);
}

TEST_F(MenuOffers, AFailedVideoStartsWithTwo) {
  click("MenuCanvas/BtnJiangShi");
  click("MenuCanvas/JiangShi/Box/BtnYes");
  // A failed video still starts the match, only without the bonus, so the player is not stuck in
  // the panel.
  hostSends("DefeatedLoadgame");
  step();
  step();
  EXPECT_EQ(matchHorde(), 2);
}

// The advertisement buttons: BtnAD only while the switch is 1, the pause button's always.
struct SwitchCase {
  int adSwitch;
  size_t btnAdCalls;
};

class AdButtons : public MenuOffers, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AdButtons, FollowTheSwitch) {
  // Set after the menu has loaded, so the button has to look at the switch at the time of the
  // click.
  UIData::_Instance->Switch = GetParam().adSwitch;
  click("MenuCanvas/BtnAD");
  // Only 1 counts as on. The value 2 is in the list to show that the test is for 1 and not for any
  // value other than 0.
  EXPECT_EQ(calls("TableScreenAd").size(), GetParam().btnAdCalls);
  call("MainAD", "EnableAD", "PasueBtnAD");
  // Exactly one call with an empty argument list, whatever the switch says. An empty matcher list
  // would instead mean no call.
  EXPECT_THAT(calls("TableScreenAdA"), ElementsAre(Args{}));
  for (const auto& args : calls("TableScreenAd")) EXPECT_THAT(args, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Switch, AdButtons,
                         ::testing::Values(SwitchCase{1, 1}, SwitchCase{0, 0}, SwitchCase{2, 0}),
                         [](const auto& info) {
                           return "Switch" + std::to_string(info.param.adSwitch);
                         });

// ---- the match's coin offer, built from the fragment handed over for the match scene ----------

nlohmann::json pausePanelFragment() {
  std::ifstream in(std::string(HORDE_SOURCE_DIR) + "/docs/scene-fragments/pause-panel.json");
  // This check records the failure but doesn't stop the function. With no file the parse below
  // then throws, which ends the test as well.
  EXPECT_TRUE(in.good()) << "the pause-panel fragment is missing";
  return nlohmann::json::parse(in);
}

// Holds only the UIData object, which keeps itself across scene loads and so is still there when
// the tests load the next scene.
constexpr const char* kAppServicesScene = R"({"objects": [{"name": "UIData", "components": [
  {"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]}]})";

// Builds a small match scene around the fragment, so the offer is tested with the objects handed
// over and without the rest of the match.
class MatchOffer : public AppTest {
 protected:
  void SetUp() override { enterMatch(pausePanelFragment()); }
  void enterMatch(const json& fragment) {
    // A copy, so adding the canvas below leaves the caller's fragment unchanged.
    json objects = fragment["addToRoot"];
    json canvas = {
        {"name", "Canvas"},
        {"components", {{{"type", "Canvas"}}}},
        {"children",
         {{{"name", "PausePanel"}, {"active", false}, {"children", fragment["addToPausePanel"]}}}}};
    objects.push_back(canvas);
    assets.scene("boot", kAppServicesScene);
    assets.scene("main", R"({"objects": []})");
    assets.scene("game", json{{"objects", objects}}.dump());
    // Starts a whole new run. A test can therefore call enterMatch again with a changed fragment,
    // although SetUp has already entered once.
    start(assets.path());
    load("game");
  }
  // Opens the pause panel as the pause button does.
  void showPausePanel() {
    for (SceneObject* o : app->world().objects())
      if (o->path() == kPause) o->setActive(true);
  }
  std::string in(const std::string& child) { return std::string(kPause) + "/" + child; }

  static constexpr const char* kPause = "Canvas/PausePanel";
  TempAssets assets{{"boot", "main", "game"}};
};

TEST_F(MatchOffer, SitsInThePausePanel) {
  // The offer button sits under an inactive panel, so it can't be clicked until the panel shows.
  EXPECT_FALSE(clickable(in("BtnFreeCoin")));
  showPausePanel();
  // Shown with the panel; its dialog and notice are not.
  EXPECT_TRUE(clickable(in("BtnFreeCoin")));
  EXPECT_TRUE(clickable(in("BtnAD")));
  EXPECT_FALSE(active(in("ShowADUI")));
  EXPECT_FALSE(active(in("ShowCoin")));
  EXPECT_EQ(GameAD::_Instance, app->world().find("GameAD")->getComponent<GameAD>());
}

TEST_F(MatchOffer, EnteringHidesTheDialogAndNoticeWhateverTheScene) {
  json fragment = pausePanelFragment();
  // Turns the stored states around: the offer button is off, and its siblings, with the dialog and
  // notice among them, are on. The scene's own flags therefore can't make the checks pass.
  // Entering has to set the three states itself.
  for (json& o : fragment["addToPausePanel"]) o["active"] = o["name"] != "BtnFreeCoin";
  enterMatch(fragment);
  showPausePanel();
  EXPECT_TRUE(clickable(in("BtnFreeCoin")));
  EXPECT_FALSE(active(in("ShowADUI")));
  EXPECT_FALSE(active(in("ShowCoin")));
}

TEST_F(MatchOffer, AWatchedVideoPaysWhilePaused) {
  showPausePanel();
  // The game stands still at time scale 0. Clicks, the host's answer and the payment must work all
  // the same, since this offer is only reachable while paused.
  app->world().setTimeScale(0);
  click(in("BtnFreeCoin"));
  click(in("ShowADUI/Box/BtnYes"));
  EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"2"}));
  EXPECT_EQ(infoCount("显示广告Game"), 1);
  hostSends("GameAddCoinJava");
  step();
  EXPECT_EQ(pref("coin"), 50);
  EXPECT_TRUE(active(in("ShowCoin")));
  click(in("ShowCoin/Box/BtnYes"));
  EXPECT_FALSE(active(in("ShowCoin")));
}

TEST_F(MatchOffer, TheMenuTwinsCallbackDoesNotShowTheMatchNotice) {
  showPausePanel();
  // Opens the dialog and accepts through the component's operations, so a match video is
  // outstanding when the menu's answer arrives.
  call("GameAD", "GameAD", "BtnShowUI");
  call("GameAD", "GameAD", "ShowADUIShi");
  hostSends("MainAddCoinJava");
  step();
  // The answer for the other offer must not be taken as this one's, so it pays nothing.
  EXPECT_EQ(pref("coin"), 0);
  EXPECT_FALSE(active(in("ShowCoin")));
}

// ---- the extra-zombie panel's answers, in a build without a match scene to go to -----------

// How the offer ends, and the starting horde it leaves for the next match.
struct ExtraZombieEnd {
  const char* label;
  const char* hostAnswer;  // none: the player says no
  int startingHorde;
};

// Leaves out the match scene on purpose. Loading it fails, the menu scene stays, and the panel can
// still be checked after the answer.
class ExtraZombiePanel : public AppTest, public ::testing::WithParamInterface<ExtraZombieEnd> {
 protected:
  void SetUp() override {
    assets.scene("boot", kAppServicesScene);
    assets.scene("main", R"({"objects": [
      {"name": "Offer", "components": [{"type": "VireoAD", "JiangShi": {"ref": "Panel"}}]},
      {"name": "Panel", "active": false}]})");
    start(assets.path());
    load("main");
  }
  TempAssets assets{{"boot", "main"}};
};

TEST_P(ExtraZombiePanel, EveryWayOutHidesThePanel) {
  const ExtraZombieEnd& c = GetParam();
  call("Offer", "VireoAD", "ShowJiangShi");
  EXPECT_TRUE(active("Panel"));
  if (c.hostAnswer) {
    call("Offer", "VireoAD", "ShowJiangShiShi");
    // Argument 3 marks the extra-zombie offer, so the host's answer can be told apart from the
    // coin offers.
    EXPECT_THAT(calls("ShowVideoAD"), ElementsAre(Args{"3"}));
    step(30);
    EXPECT_TRUE(active("Panel")) << "waiting for the host";
    hostSends(c.hostAnswer);
  } else {
    call("Offer", "VireoAD", "ShowJiangShiFo");
  }
  step();
  EXPECT_FALSE(active("Panel"));
  // Can be read here because no match started to use it up: 4 after a watched video, 2 after a
  // refusal or a failure.
  EXPECT_EQ(UIData::_Instance->JiangShiNum, c.startingHorde);
  // The failed load leaves a line, and exactly one shows that each way out asks for the match
  // once.
  EXPECT_EQ(errorCount("loadScene 'game' failed"), 1) << "the match was asked for";
}

INSTANTIATE_TEST_SUITE_P(Offer, ExtraZombiePanel,
                         ::testing::Values(ExtraZombieEnd{"Declined", nullptr, 2},
                                           ExtraZombieEnd{"Watched", "SucceedLoadgame", 4},
                                           ExtraZombieEnd{"Failed", "DefeatedLoadgame", 2}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MenuOffers, AnUnansweredVideoLeavesTheButtonsUsable) {
  click("MenuCanvas/BtnJiangShi");
  click("MenuCanvas/JiangShi/Box/BtnYes");
  // No answer has come after 60 frames. The player can still leave through the no button and gets
  // a match with the normal horde of 2.
  step(60);
  click("MenuCanvas/JiangShi/Box/BtnNo");
  step();
  step();
  EXPECT_EQ(matchHorde(), 2);
}

// Yes, then no before the host answered: the request is dropped, so the video's late answer
// neither pays the bonus into a later match nor reloads the match being played.
TEST_F(MenuOffers, DecliningAfterYesDropsTheVideoRequest) {
  struct Case {
    const char* lateAnswer;
  } cases[] = {{"SucceedLoadgame"}, {"DefeatedLoadgame"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateAnswer);
    // A new run for each case: the request counts, the log and the scene start over, so the second
    // answer is not judged on what the first left.
    startInMenu();
    click("MenuCanvas/BtnJiangShi");
    click("MenuCanvas/JiangShi/Box/BtnYes");
    EXPECT_EQ(UIData::_Instance->outstandingVideos(RewardOffer::ExtraZombies), 1);
    click("MenuCanvas/JiangShi/Box/BtnNo");
    // The no button takes back the request made by the yes button, from 1 to 0. This is what makes
    // the late answer below count as unasked.
    EXPECT_EQ(UIData::_Instance->outstandingVideos(RewardOffer::ExtraZombies), 0);
    step();
    step();
    EXPECT_EQ(matchHorde(), 2);
    // A reload would create the scene's objects anew, so an unchanged id shows that the same match
    // is still running.
    const uint64_t match = app->world().find("playerTarget")->id();

    hostSends(c.lateAnswer);
    step();
    step();
    EXPECT_EQ(app->world().find("playerTarget")->id(), match) << "the match was not reloaded";
    EXPECT_EQ(UIData::_Instance->JiangShiNum, 2);
    // The late answer is not dropped silently: it leaves one error line, whether it reports
    // success or failure.
    EXPECT_EQ(errorCount("without an outstanding ShowVideoAD request"), 1);

    // Goes through the menu into a second match, because a bonus wrongly kept from the late answer
    // would only show in the next starting horde.
    call("GameManage", "gameManage", "btnMain");
    step();
    click("MenuCanvas/BtnPlay");
    step();
    step();
    EXPECT_EQ(matchHorde(), 2) << "no bonus for the next match either";
  }
}

}  // namespace
}  // namespace horde::test
