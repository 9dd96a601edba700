// The menu's shop on the repo's menu scene, driven as a player would: the first visit, prices
// and purchases, the no-money panel, level 10, browsing and locks, host rewards while the menu
// is open, the debug keys and defensive reads of the saved progress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kManage = "MainManage";
constexpr const char* kCoin = "MenuCanvas/CoinText";
constexpr const char* kNoMoney = "MenuCanvas/NoMoneyUI";
constexpr const char* kSuccess = "MenuCanvas/Upgrades/SuccesText";
constexpr const char* kProperty = "MenuCanvas/Upgrades/PropertyUI";
constexpr const char* kLock = "MenuCanvas/Upgrades/LockText";
constexpr const char* kUnlockText = "MenuCanvas/Upgrades/LockText/UnlockText";
constexpr const char* kSkill = "MenuCanvas/SkillText";
constexpr int kKinds = 5;

// One upgrade as the scene shows it: its button (the price label's parent), label and slider.
struct Stat {
  const char* name;
  const char* button;
  const char* price;
  const char* slider;
  std::string key(int kind) const {
    if (std::string(name) == "speed") return "speedLevel";
    return std::string(name) == "life" ? "zombieLifeLevel" + std::to_string(kind)
                                       : "zombieAtkLevel" + std::to_string(kind);
  }
};

const Stat kSpeed{"speed", "MenuCanvas/Upgrades/BtnUpgradeSpeed",
                  "MenuCanvas/Upgrades/BtnUpgradeSpeed/PieceTextSpeed",
                  "MenuCanvas/Upgrades/SpeedSlider"};
const Stat kLife{"life", "MenuCanvas/Upgrades/PropertyUI/BtnUpgradeLife",
                 "MenuCanvas/Upgrades/PropertyUI/BtnUpgradeLife/PieceTextLife",
                 "MenuCanvas/Upgrades/PropertyUI/LifeSlider"};
const Stat kAtk{"atk", "MenuCanvas/Upgrades/PropertyUI/BtnUpgradeAtk",
                "MenuCanvas/Upgrades/PropertyUI/BtnUpgradeAtk/PieceTextAtk",
                "MenuCanvas/Upgrades/PropertyUI/AtkSlider"};

class Shop : public AppTest {
 protected:
  // The menu, entered with whatever the store holds now.
  void enterMenu() { load("main"); }
  void browseTo(int kind) {
    for (int i = 0; i < kind; ++i) click("MenuCanvas/BtnNext");
  }
  int browsed() { return get(kManage, "mainManage", "zombieNum"); }
  double slider(const Stat& s) { return get(s.slider, "Slider", "value"); }
  // The active preview zombies (the one just replaced goes at the end of its frame).
  std::vector<json> previews() {
    return ok({{"cmd", "find"}, {"tag", "zombie"}})["objects"].get<std::vector<json>>();
  }
};

TEST_F(Shop, FirstVisitOnAFreshStore) {
  start();
  enterMenu();
  EXPECT_EQ(pref("level"), 1);
  EXPECT_EQ(pref("zombie0"), 1);
  EXPECT_EQ(text(kCoin), "0");
  EXPECT_EQ(browsed(), 0);
  for (const Stat* s : {&kSpeed, &kLife, &kAtk}) {
    EXPECT_EQ(slider(*s), 0.0) << s->name;
    EXPECT_TRUE(clickable(s->button)) << s->name;
  }
  EXPECT_EQ(text(kSpeed.price), "50");
  // Kind 0's price factor is 1.
  EXPECT_EQ(text(kLife.price), "10");
  EXPECT_EQ(text(kAtk.price), "10");
  EXPECT_TRUE(active(kProperty));
  EXPECT_FALSE(active(kLock));
  EXPECT_FALSE(active(kNoMoney));
  EXPECT_FALSE(active(kSuccess));
  EXPECT_THAT(text(kSkill), HasSubstr("普通僵尸"));

  // The preview: kind 0 at the preview point, led by the scene's leader, with its birth effect.
  const auto zombies = previews();
  ASSERT_EQ(zombies.size(), 1u);
  const std::string path = zombies[0]["path"].get<std::string>();
  EXPECT_EQ(get(path, "zombie", "zombieNum"), 0);
  EXPECT_EQ(get(path, "zombie", "target")["name"], "target");
  EXPECT_TRUE(exists(path + "/Birth_fx"));
  EXPECT_EQ(get(kManage, "mainManage", "zombieTemp")["id"], zombies[0]["id"]);
}

TEST_F(Shop, SavedValuesAreKept) {
  start();
  setPref("level", 3);
  setPref("zombie0", 1);
  setPref("coin", 77);
  enterMenu();
  EXPECT_EQ(pref("level"), 3);
  EXPECT_EQ(get(kManage, "mainManage", "level"), 3);
  EXPECT_EQ(pref("zombie0"), 1);
  EXPECT_EQ(text(kCoin), "77");
}

// A purchase with a saved level of 5 (every kind unlocked): the stat, the browsed kind, its
// current level and the balance before; what it costs, or that it is refused.
struct PurchaseCase {
  const char* label;
  const Stat* stat;
  int kind;
  int level;
  int coins;
  bool bought;
  int coinsAfter;
};

class Purchase : public Shop, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(Purchase, ChargesThePriceOrShowsTheNoMoneyPanel) {
  const PurchaseCase& c = GetParam();
  start();
  setPref("level", 5);
  setPref("coin", c.coins);
  setPref(c.stat->key(c.kind), c.level);
  enterMenu();
  browseTo(c.kind);
  ASSERT_EQ(browsed(), c.kind);
  click(c.stat->button);
  step();

  EXPECT_EQ(pref("coin"), c.coinsAfter);
  EXPECT_EQ(text(kCoin), std::to_string(c.coinsAfter));
  EXPECT_EQ(pref(c.stat->key(c.kind)), c.bought ? c.level + 1 : c.level);
  EXPECT_EQ(active(kNoMoney), !c.bought);
  EXPECT_EQ(active(kSuccess), c.bought);
  if (c.bought) {
    EXPECT_EQ(text(kSuccess), "升级成功");
  }
  EXPECT_NEAR(slider(*c.stat), 0.1 * (c.bought ? c.level + 1 : c.level), 1e-6);
  // Only a refused speed purchase asks the host for an advertisement.
  const bool adAsked = !c.bought && c.stat == &kSpeed;
  EXPECT_EQ(calls("TableScreenAd").size(), adAsked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, Purchase,
    ::testing::Values(PurchaseCase{"SpeedAtLevel0", &kSpeed, 0, 0, 50, true, 0},
                      PurchaseCase{"SpeedShortByOne", &kSpeed, 0, 0, 49, false, 49},
                      PurchaseCase{"SpeedAtLevel9WithExactly500", &kSpeed, 0, 9, 500, true, 0},
                      PurchaseCase{"SpeedIgnoresTheKindFactor", &kSpeed, 4, 2, 160, true, 10},
                      // 10 × 1.25 = 12.5: 12 coins do not reach the unrounded price, 13 pay 12.
                      PurchaseCase{"LifeBelowTheUnroundedPrice", &kLife, 1, 0, 12, false, 12},
                      PurchaseCase{"LifePaysThePriceRoundedDown", &kLife, 1, 0, 13, true, 1},
                      PurchaseCase{"AtkWithFactor2Point5", &kAtk, 4, 3, 100, true, 0},
                      PurchaseCase{"AtkShortWithFactor2Point5", &kAtk, 4, 3, 99, false, 99},
                      PurchaseCase{"AtkAtLevel9", &kAtk, 0, 9, 100, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Shop, PriceLabelsFollowLevelAndKind) {
  start();
  setPref("level", 5);
  setPref("zombieLifeLevel1", 3);
  setPref("zombieAtkLevel2", 7);
  setPref("speedLevel", 4);
  enterMenu();
  EXPECT_EQ(text(kSpeed.price), "250");
  browseTo(1);
  EXPECT_EQ(text(kLife.price), "50");  // 40 × 1.25
  EXPECT_EQ(text(kAtk.price), "12");   // 10 × 1.25 = 12.5, shown rounded down
  click("MenuCanvas/BtnNext");
  EXPECT_EQ(text(kLife.price), "15");  // 10 × 1.5
  EXPECT_EQ(text(kAtk.price), "120");  // 80 × 1.5
  EXPECT_NEAR(slider(kAtk), 0.7, 1e-6);
}

TEST_F(Shop, TheLastLevelHidesItsControl) {
  start();
  setPref("coin", 1000);
  setPref("speedLevel", 9);
  enterMenu();
  click(kSpeed.button);
  EXPECT_EQ(pref("speedLevel"), 10);
  EXPECT_EQ(slider(kSpeed), 1.0);
  EXPECT_FALSE(active(kSpeed.button));
  EXPECT_FALSE(clickable(kSpeed.button));
  EXPECT_EQ(pref("coin"), 500);
}

TEST_F(Shop, ARequestAtLevel10ChargesNothing) {
  start();
  setPref("coin", 1000);
  for (const std::string key : {"speedLevel", "zombieLifeLevel0", "zombieAtkLevel0"})
    setPref(key, 10);
  enterMenu();
  for (const Stat* s : {&kSpeed, &kLife, &kAtk}) {
    EXPECT_FALSE(active(s->button)) << s->name;
    EXPECT_THAT(refused({{"cmd", "click"}, {"path", s->button}, {"inactive", true}}),
                HasSubstr("hidden"));
  }
  // Reached anyway (by the driver): nothing is charged, stored or shown.
  for (const char* op : {"btnUpgradeSpeed", "btnUpgradeLife", "btnUpgradeAtk"})
    call(kManage, "mainManage", op);
  step();
  EXPECT_EQ(pref("coin"), 1000);
  EXPECT_EQ(pref("speedLevel"), 10);
  EXPECT_EQ(pref("zombieLifeLevel0"), 10);
  EXPECT_EQ(pref("zombieAtkLevel0"), 10);
  EXPECT_FALSE(active(kNoMoney));
  EXPECT_FALSE(active(kSuccess));
  EXPECT_EQ(errorCount("nothing is charged"), 3);
}

TEST_F(Shop, TheNoMoneyPanelClosesOnATap) {
  start();
  enterMenu();
  click(kLife.button);
  ASSERT_TRUE(active(kNoMoney));
  step(30);
  EXPECT_TRUE(active(kNoMoney)) << "the shop never hides it";
  click(kNoMoney);
  EXPECT_FALSE(active(kNoMoney));
  EXPECT_TRUE(clickable(kLife.button));
}

TEST_F(Shop, BrowsingWrapsAndReplacesThePreview) {
  start();
  setPref("level", 5);
  enterMenu();
  click("MenuCanvas/BtnPrevious");
  EXPECT_EQ(browsed(), kKinds - 1);
  EXPECT_THAT(text(kSkill), HasSubstr("爆裂僵尸"));
  step();
  auto zombies = previews();
  ASSERT_EQ(zombies.size(), 1u) << "the old preview goes at the end of the frame";
  EXPECT_EQ(get(zombies[0]["path"].get<std::string>(), "zombie", "zombieNum"), kKinds - 1);

  click("MenuCanvas/BtnNext");
  EXPECT_EQ(browsed(), 0);
  click("MenuCanvas/BtnNext");
  EXPECT_EQ(browsed(), 1);
  step();
  zombies = previews();
  ASSERT_EQ(zombies.size(), 1u);
  EXPECT_EQ(get(zombies[0]["path"].get<std::string>(), "zombie", "zombieNum"), 1);
}

TEST_F(Shop, ALockedKindShowsItsUnlockLevel) {
  start();
  setPref("level", 4);
  enterMenu();
  browseTo(3);  // unlocked from level 4
  EXPECT_TRUE(active(kProperty));
  EXPECT_FALSE(active(kLock));
  click("MenuCanvas/BtnNext");  // kind 4, unlocked from level 5
  EXPECT_FALSE(active(kProperty));
  EXPECT_TRUE(active(kLock));
  EXPECT_EQ(text(kUnlockText), "第5关解锁该僵尸");
  EXPECT_FALSE(clickable(kLife.button));
  EXPECT_TRUE(clickable(kSpeed.button)) << "speed is shared by every kind";
  // The locked kind still has its preview and skill text.
  EXPECT_THAT(text(kSkill), HasSubstr("爆裂僵尸"));
  step();
  const auto zombies = previews();
  ASSERT_EQ(zombies.size(), 1u);
  EXPECT_EQ(get(zombies[0]["path"].get<std::string>(), "zombie", "zombieNum"), 4);

  click("MenuCanvas/BtnNext");  // back to kind 0
  EXPECT_TRUE(active(kProperty));
  EXPECT_FALSE(active(kLock));
}

TEST_F(Shop, PurchasesReplayTheNoticeAndRebuildThePreview) {
  start();
  setPref("coin", 100);
  enterMenu();
  step();
  const json first = previews().at(0)["id"];
  click(kLife.button);
  step();
  const auto zombies = previews();
  ASSERT_EQ(zombies.size(), 1u);
  EXPECT_NE(zombies[0]["id"], first);
  EXPECT_TRUE(exists(zombies[0]["path"].get<std::string>() + "/Birth_fx"));
  EXPECT_EQ(text(kLife.price), "20");

  // Every purchase shows the notice anew, also after its look has hidden it.
  app->world().find(kSuccess)->setActive(false);
  set(kSuccess, "Text", "text", "");
  click(kAtk.button);
  EXPECT_EQ(text(kSuccess), "升级成功");
  EXPECT_TRUE(active(kSuccess));
  EXPECT_EQ(pref("coin"), 80);
}

TEST_F(Shop, HostCoinsShowAtOnceAndCanBeSpent) {
  start();
  enterMenu();
  click("MenuCanvas/BtnFreeCoin");
  click("MenuCanvas/ShowADUI/Box/BtnYes");
  hostSends("MainAddCoinJava");
  step();
  EXPECT_EQ(text(kCoin), "50");
  click(kSpeed.button);
  EXPECT_EQ(pref("coin"), 0);
  EXPECT_EQ(pref("speedLevel"), 1);
  EXPECT_FALSE(active(kNoMoney));
}

TEST_F(Shop, DebugKeys) {
  start();
  setPref("coin", 5);
  enterMenu();
  key("Insert");
  step();
  EXPECT_EQ(pref("coin"), 1005);
  EXPECT_EQ(text(kCoin), "1005");
  EXPECT_EQ(get(kManage, "mainManage", "coinCount"), 1005);

  key("Delete");
  step();
  EXPECT_FALSE(hasPref("coin"));
  EXPECT_FALSE(hasPref("level"));
  EXPECT_EQ(text(kCoin), "0") << "shown in the same frame";

  // Both in one frame: only Delete acts.
  setPref("coin", 7);
  key("Delete");
  key("Insert");
  step();
  EXPECT_FALSE(hasPref("coin"));
  EXPECT_EQ(text(kCoin), "0");
}

TEST_F(Shop, PlayLoadsTheMatch) {
  start();
  enterMenu();
  click("MenuCanvas/BtnPlay");
  EXPECT_EQ(scene(), "main") << "the switch comes at the end of the frame";
  step();
  EXPECT_EQ(scene(), "game");
}

// A broken saved value: what the menu reads it as, and the error line that says so.
struct BrokenSave {
  const char* label;
  const char* key;
  int value;
  const char* textValue;  // stored as a text instead, when set
  const char* error;
};

class BrokenSaveTest : public Shop, public ::testing::WithParamInterface<BrokenSave> {
 protected:
  // Starts the game and stores the case's broken value: a text, or an integer out of range.
  void startWithBrokenSave() {
    const BrokenSave& c = GetParam();
    start();
    if (c.textValue)
      setPrefText(c.key, c.textValue);
    else
      setPref(c.key, c.value);
  }
};

class DefensiveRead : public BrokenSaveTest {};

TEST_P(DefensiveRead, ReadsAValueInRangeWithAnErrorLine) {
  const BrokenSave& c = GetParam();
  startWithBrokenSave();
  enterMenu();
  EXPECT_GE(errorCount(c.error), 1) << c.error;
  const std::string key = c.key;
  if (key == "coin") {
    EXPECT_EQ(text(kCoin), "0");
    EXPECT_EQ(get(kManage, "mainManage", "coinCount"), 0);
    // The purchase takes the balance as 0 too.
    click(kLife.button);
    EXPECT_TRUE(active(kNoMoney));
  } else if (key == "level") {
    EXPECT_EQ(pref("level"), 1);
    EXPECT_EQ(get(kManage, "mainManage", "level"), 1);
  } else if (key == "speedLevel") {
    EXPECT_EQ(slider(kSpeed), c.value < 0 ? 0.0 : 1.0);
    EXPECT_EQ(active(kSpeed.button), c.value < 0);
  } else {
    EXPECT_EQ(slider(kLife), 0.0);
    EXPECT_EQ(text(kLife.price), "10");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shop, DefensiveRead,
    ::testing::Values(
        BrokenSave{"NegativeCoin", "coin", -5, nullptr, "saved \"coin\" is -5"},
        BrokenSave{"TextCoin", "coin", 0, "lots", "\"coin\" holds a text"},
        BrokenSave{"NegativeLevel", "level", -3, nullptr, "saved \"level\" is -3"},
        BrokenSave{"SpeedAboveTen", "speedLevel", 15, nullptr, "\"speedLevel\" is 15"},
        BrokenSave{"NegativeSpeed", "speedLevel", -1, nullptr, "\"speedLevel\" is -1"},
        BrokenSave{"NegativeLifeLevel", "zombieLifeLevel0", -2, nullptr,
                   "\"zombieLifeLevel0\" is -2"}),
    [](const auto& info) { return std::string(info.param.label); });

class BrokenBalance : public BrokenSaveTest {};

// Every read of the balance in the menu (at start, each frame, each purchase, the debug key)
// is the one checked read: a broken balance is reported once and stored back as read.
TEST_P(BrokenBalance, IsReportedOnceAndStoredRepaired) {
  const BrokenSave& c = GetParam();
  startWithBrokenSave();
  enterMenu();
  step(10);
  click(kLife.button);
  click(kSpeed.button);
  step();
  EXPECT_EQ(errorCount(c.error), 1);
  EXPECT_EQ(errorCount("\"coin\""), 1);
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["coin"], json({{"int", 0}}));
  EXPECT_EQ(text(kCoin), "0");
  key("Insert");
  step();
  EXPECT_EQ(pref("coin"), 1000);
  EXPECT_EQ(errorCount("\"coin\""), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, BrokenBalance,
    ::testing::Values(BrokenSave{"Negative", "coin", -5, nullptr, "saved \"coin\" is -5"},
                      BrokenSave{"Text", "coin", 0, "lots", "\"coin\" holds a text"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace horde::test
