// Match flow: kill messages, the win and the loss, rewards, stored coins and level, the end
// panels and their advertisement, the outcome latch, pause, the Delete key and the buttons.
#include <climits>

#include "engine/data/scene_files.h"
#include "tests/data/temp_assets.h"
#include "tests/game/match/match_fixture.h"

namespace horde::test {
namespace {

// Closing part of the kill message, which is put together as nameText + kKillSuffix. The tests
// compare the whole label text, markup included, so both halves must match to the character.
constexpr std::string_view kKillSuffix = "<color=#81C194FF><size=90>' 僵尸 遭破坏</size></color>";

// Drives a match through the controller's own calls. With rivalsRun off by default the rivals
// never fight, so an outcome comes only when a test reports the rivals' ends or calls gameLose.
class Flow : public MatchFixture {
 protected:
  // The stored values go in before build and the first frame, because the setup runs in that frame
  // and takes its level and balance from the store.
  void startAt(int storedLevel, int storedCoin = 0, MatchOptions o = {}) {
    store.setInt("level", storedLevel);
    store.setInt("coin", storedCoin);
    build(o);
    frame();
  }
  // Every rival reports its end, one after the other.
  void destroyAllRivals() {
    // enemyDie is called directly, without any zombie dying. The call for the last rival decides
    // the match.
    for (enemy* e : rivals()) gm->enemyDie(e->nameText);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not lose
  // one: 1.9 s gives 95 frames, 0.2 s gives 10.
  void runSeconds(double s) { runFrames(static_cast<int>(s / kFrame + 0.5)); }
  int adRequests() const {
    int n = 0;
    for (const auto& c : host.calls())
      if (c.method == "TableScreenAdA") ++n;
    return n;
  }
};

// The stored balance is 100 + 3 coins + 50 reward = 153, while coinCount stays at 103 because the
// reward goes to the store only. Coins and level are stored at once; the panel, its log line and
// the advertisement wait until between 1.9 s and 2.1 s.
TEST_F(Flow, WinningLevelOnePaysFiftyAndShowsThePanelTwoSecondsLater) {
  startAt(1, 100);
  for (int i = 0; i < 3; ++i) gm->coinAdd();
  destroyAllRivals();
  EXPECT_EQ(rewardText->text, "+50");
  EXPECT_EQ(store.getInt("coin"), 153);
  EXPECT_EQ(store.getInt("level"), 2);
  EXPECT_EQ(gm->level, 2);
  EXPECT_EQ(gm->coinCount, 103);
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::Won);
  EXPECT_TRUE(showText->object().activeSelf());

  runSeconds(1.9);
  EXPECT_FALSE(winUI->activeSelf());
  EXPECT_EQ(countLines("胜利"), 0);
  runSeconds(0.2);
  EXPECT_TRUE(winUI->activeSelf());
  EXPECT_FALSE(loseUI->activeSelf());
  EXPECT_EQ(countLines("胜利"), 1);
  EXPECT_EQ(adRequests(), 1);
}

TEST_F(Flow, RewardFollowsTheLevelTableAndStopsAtItsLastEntry) {
  struct Case {
    int level;
    // The rewards grow by 20 a level: level 29 gives 50 + 28 * 20 = 610 and level 30 gives 630.
    // Level 35 is past the table and still gets 630.
    int reward;
  } cases[] = {{1, 50}, {2, 70}, {29, 610}, {30, 630}, {35, 630}};
  for (const Case& c : cases) {
    // Each case needs a new world because an outcome latches. The store survives the reset, so
    // startAt overwrites both values.
    reset(11);
    startAt(c.level, 1000);
    destroyAllRivals();
    EXPECT_EQ(rewardText->text, "+" + std::to_string(c.reward)) << "level " << c.level;
    EXPECT_EQ(store.getInt("coin"), 1000 + c.reward) << "level " << c.level;
    EXPECT_EQ(store.getInt("level"), c.level + 1) << "level " << c.level;
  }
}

TEST_F(Flow, LosingKeepsTheEarnedCoinsAndTheLevel) {
  startAt(4, 100);
  gm->coinAdd();
  gm->coinAdd();
  gm->gameLose();
  EXPECT_EQ(store.getInt("coin"), 102);
  EXPECT_EQ(store.getInt("level"), 4);
  runSeconds(1.9);
  EXPECT_FALSE(loseUI->activeSelf());
  runSeconds(0.2);
  EXPECT_TRUE(loseUI->activeSelf());
  EXPECT_FALSE(winUI->activeSelf());
  EXPECT_EQ(countLines("失败"), 1);
  EXPECT_EQ(adRequests(), 1);
}

// The switch gates only the advertisement request; the win panel still opens on time.
TEST_F(Flow, NoAdvertisementWhileTheSwitchIsOff) {
  startAt(1);
  app->Switch = 0;
  destroyAllRivals();
  runSeconds(2.1);
  EXPECT_TRUE(winUI->activeSelf());
  EXPECT_EQ(adRequests(), 0);
}

TEST_F(Flow, RivalsDownOneByOneShowTheKillMessageAndWinAtTheLast) {
  startAt(3);
  const std::vector<enemy*> rs = rivals();
  ASSERT_EQ(rs.size(), 3u);
  gm->enemyDie(rs[0]->nameText);
  // Level 3 has three rivals, so the first report leaves two, shows the message and neither
  // decides the match nor stores a level.
  EXPECT_EQ(gm->enemyCountTemp, 2);
  EXPECT_EQ(showText->text, rs[0]->nameText + std::string(kKillSuffix));
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::None);
  EXPECT_EQ(store.getInt("level"), 3);
  gm->enemyDie(rs[1]->nameText);
  gm->enemyDie(rs[2]->nameText);
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::Won);
  EXPECT_EQ(store.getInt("level"), 4);
}

// The second message comes at 1.0 s and replaces the text, but the hiding is still timed from the
// first: visible at 1.6 s, gone at 1.8 s, when the second is only 0.8 s old. It does not come back
// later.
TEST_F(Flow, SecondKillMessageIsHiddenByTheFirstMessagesSequence) {
  startAt(2);
  const std::vector<enemy*> rs = rivals();
  gm->enemyDie(rs[0]->nameText);
  runSeconds(1.0);
  gm->enemyDie(rs[1]->nameText);
  EXPECT_EQ(showText->text, rs[1]->nameText + std::string(kKillSuffix));
  EXPECT_TRUE(showText->object().activeSelf());
  runSeconds(0.6);
  EXPECT_TRUE(showText->object().activeSelf());
  runSeconds(0.2);  // 1.8 s after the first message
  EXPECT_FALSE(showText->object().activeSelf());
  runSeconds(2.0);
  EXPECT_FALSE(showText->object().activeSelf());
}

TEST_F(Flow, KilledRivalsReportThroughTheirZombies) {
  // Real rivals: the last zombie of each dies to a hit from another horde.
  startAt(2, 0, MatchOptions{.rivalsRun = true});
  frame();
  const std::vector<enemy*> rs = rivals();
  ASSERT_EQ(rs.size(), 2u);
  for (SceneObject* o : world->findWithTag("zombie")) {
    // Each rival zombie takes a hit far above its health. The test never calls enemyDie here, so
    // the count can reach 0 only if the deaths are passed on to the controller.
    zombie* z = o->getComponent<zombie>();
    if (z->isPlayer) continue;
    // The hit has to come from a different horde, so a zombie led by the first rival is hit in the
    // second one's name, and the other way round.
    const ObjectRef other =
        z->target.get() == &rs[0]->object() ? rs[1]->object().ref() : rs[0]->object().ref();
    z->zombieHit(1e6f, other);
  }
  EXPECT_EQ(gm->enemyCountTemp, 0);
  EXPECT_EQ(gm->outcome(), gameManage::Outcome::Won);
  EXPECT_EQ(store.getInt("level"), 3);
}

// The delay to the panel runs on scaled time. The 5 s spent at scale 0 count for nothing: 1.0 +
// 0.9 = 1.9 s is still too early, and a further 0.2 s opens it.
TEST_F(Flow, PauseHoldsTheEndPanelUntilResumed) {
  startAt(1);
  destroyAllRivals();
  runSeconds(1.0);
  gm->btnPause();
  EXPECT_EQ(world->timeScale(), 0);
  runSeconds(5.0);
  EXPECT_FALSE(winUI->activeSelf());
  gm->btnResume();
  EXPECT_EQ(world->timeScale(), 1);
  runSeconds(0.9);
  EXPECT_FALSE(winUI->activeSelf());
  runSeconds(0.2);
  EXPECT_TRUE(winUI->activeSelf());
}

// coinAdd writes 41 to the label, but the next frame redraws it from the store, which still holds
// 40 because match coins are stored only at the end.
TEST_F(Flow, CoinLabelShowsTheStoredBalanceExceptRightAfterACoin) {
  startAt(1, 40);
  gm->coinAdd();
  EXPECT_EQ(coinText->text, "41");
  frame();
  EXPECT_EQ(coinText->text, "40");
  store.setInt("coin", 77);
  frame();
  EXPECT_EQ(coinText->text, "77");
}

TEST_F(Flow, DeleteKeyClearsTheStoreAndTheLabelShowsZero) {
  startAt(5, 300);
  // An unrelated string entry shows that the key empties the whole store, not just the coin and
  // level.
  store.setString("AllDay", "/x");
  world->input().press(Key::Delete);
  frame();
  EXPECT_TRUE(store.entries().empty());
  EXPECT_EQ(coinText->text, "0");
}

// ---- the first outcome latches ---------------------------------------------------------

TEST_F(Flow, LossAfterAWinStoresNothingAndShowsNoLosePanel) {
  startAt(1, 10);
  destroyAllRivals();
  EXPECT_EQ(store.getInt("coin"), 60);
  store.setInt("coin", 65);  // a host reward after the win
  gm->gameLose();
  EXPECT_EQ(store.getInt("coin"), 65);
  // Three seconds is longer than the two-second panel delay, so a lose panel started by the second
  // outcome would have shown by now.
  runSeconds(3);
  EXPECT_TRUE(winUI->activeSelf());
  EXPECT_FALSE(loseUI->activeSelf());
  EXPECT_EQ(countLines("失败"), 0);
  EXPECT_EQ(adRequests(), 1);
}

// The loss stores 10 + 1 = 11. Rivals that end afterwards pay no reward, raise no level and leave
// the reward label empty.
TEST_F(Flow, WinAfterALossStoresNothingAndShowsNoWinPanel) {
  startAt(1, 10);
  gm->coinAdd();
  gm->gameLose();
  EXPECT_EQ(store.getInt("coin"), 11);
  destroyAllRivals();
  EXPECT_EQ(store.getInt("coin"), 11);
  EXPECT_EQ(store.getInt("level"), 1);
  EXPECT_EQ(rewardText->text, "");
  runSeconds(3);
  EXPECT_TRUE(loseUI->activeSelf());
  EXPECT_FALSE(winUI->activeSelf());
  EXPECT_EQ(countLines("胜利"), 0);
}

TEST_F(Flow, RepeatedLossesStoreLogAndAskForAnAdOnce) {
  startAt(1, 10);
  gm->gameLose();
  store.setInt("coin", 500);
  gm->gameLose();
  gm->gameLose();
  EXPECT_EQ(store.getInt("coin"), 500);
  runSeconds(3);
  EXPECT_EQ(countLines("失败"), 1);
  EXPECT_EQ(adRequests(), 1);
}

// ---- coins from the host during the match ----------------------------------------------

TEST_F(Flow, HostRewardDuringTheMatchAddsToWhatTheMatchStores) {
  struct Case {
    bool win;
    int expected;  // 100 at the start, 50 from the host, 3 earned, 50 reward on a win
  } cases[] = {{true, 203}, {false, 153}};
  for (const Case& c : cases) {
    reset(11);
    startAt(1, 100);
    // The request comes first because the host's answer pays only for an open one. The end of the
    // match must add to the balance now in the store: working from the starting 100 would lose the
    // host's 50.
    app->ShowVideoAD("2");
    app->GameAddCoinJava();
    for (int i = 0; i < 3; ++i) gm->coinAdd();
    if (c.win)
      destroyAllRivals();
    else
      gm->gameLose();
    EXPECT_EQ(store.getInt("coin"), c.expected) << (c.win ? "win" : "loss");
  }
}

// INT_MAX - 10 + 50 does not fit in an int, so the sum stops at the largest value and one error
// line is logged.
TEST_F(Flow, EndBalanceSaturatesAtTheLargestInteger) {
  startAt(1, INT_MAX - 10);
  destroyAllRivals();
  EXPECT_EQ(store.getInt("coin"), INT_MAX);
  EXPECT_EQ(countErrors("overflow"), 1);
}

// The bad balance is replaced by 0 at the setup, so one coin ends as 1 and not as -24.
TEST_F(Flow, NegativeStoredBalanceCountsAsZero) {
  startAt(1, -25);
  EXPECT_EQ(gm->coinCount, 0);
  EXPECT_EQ(coinText->text, "0");
  EXPECT_EQ(countErrors("saved \"coin\" is -25"), 1);
  gm->coinAdd();
  gm->gameLose();
  EXPECT_EQ(store.getInt("coin"), 1);
}

// The level cannot go up by one here, so it stays and is logged. The reward still comes from the
// last table entry.
TEST_F(Flow, LevelAdvanceSaturatesAtTheLargestInteger) {
  startAt(INT_MAX);
  destroyAllRivals();
  EXPECT_EQ(store.getInt("level"), INT_MAX);
  EXPECT_EQ(rewardText->text, "+630");
  EXPECT_EQ(countErrors("is the last one"), 1);
}

// ---- buttons ---------------------------------------------------------------------------

class Buttons : public Flow {
 protected:
  Buttons() {
    assets.scene("main", R"({"objects": []})");
    assets.scene("game", R"({"objects": []})");
  }
  // Call this after reset and before startAt: the scene files use the class registry of the
  // current world, and the world is given a plain pointer to them, so files has to keep them
  // alive.
  void useScenes() {
    files = std::make_unique<SceneFiles>(AssetRoot(assets.path()), world->classes());
    world->setSceneSource(files.get());
  }
  TempAssets assets{{"main", "game"}};
  std::unique_ptr<SceneFiles> files;
};

TEST_F(Buttons, EachButtonSetsTheTimeScaleAndLoadsItsScene) {
  struct Case {
    const char* button;
    void (*press)(gameManage&);
    bool decided;  // the match has an outcome before the press
    double scale;
    const char* scene;  // empty: stays
  } cases[] = {
      {"btnPause", [](gameManage& g) { g.btnPause(); }, false, 0, ""},
      {"btnResume", [](gameManage& g) { g.btnResume(); }, false, 1, ""},
      {"btnMain", [](gameManage& g) { g.btnMain(); }, false, 1, "main"},
      {"btnNext", [](gameManage& g) { g.btnNext(); }, true, 1, "game"},
      {"btnRestart", [](gameManage& g) { g.btnRestart(); }, true, 0.5,
       "game"},  // leaves the time scale
  };
  for (const Case& c : cases) {
    reset(11);
    useScenes();
    startAt(2);
    // Restart is refused while the match is undecided, so the cases marked decided lose it first.
    if (c.decided) gm->gameLose();
    // 0.5 is a value that neither pausing (0) nor resuming (1) sets, so a button that leaves the
    // scale alone can be told apart.
    world->setTimeScale(0.5);
    c.press(*gm);
    EXPECT_EQ(world->timeScale(), c.scale) << c.button;
    // A requested scene is loaded during the frame, so the name is read only afterwards. It is
    // empty for a match built in code.
    world->frame(kFrame);
    EXPECT_EQ(world->sceneName(), c.scene) << c.button;
  }
}

TEST_F(Buttons, RestartBeforeTheOutcomeIsRefused) {
  useScenes();
  startAt(2);
  gm->btnRestart();
  frame();
  EXPECT_EQ(world->sceneName(), "");
  EXPECT_EQ(countErrors("btnRestart belongs on the win and lose panels"), 1);
}

// The win itself stores level 7. btnNext only loads the scene and must not raise the level a
// second time.
TEST_F(Buttons, NextAfterAWinBuildsTheNextLevel) {
  useScenes();
  startAt(6);
  destroyAllRivals();
  gm->btnNext();
  frame();
  EXPECT_EQ(world->sceneName(), "game");
  EXPECT_EQ(store.getInt("level"), 7);
}

}  // namespace
}  // namespace horde::test
