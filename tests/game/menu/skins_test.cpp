// The menu's skin row on the repo's menu scene, pressed as a player would: choosing an unlocked
// skin, buying a locked one, too few coins, the unlocked list across runs, and the preview
// zombie wearing the chosen skin; then the row's scene data on a throwaway scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/render/mesh_renderer.h"
#include "game/menu/main_manage.h"
#include "game/menu/modules.h"
#include "game/units/zombie.h"
#include "tests/data/temp_assets.h"
#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kManage = "MainManage";
constexpr const char* kNoMoney = "MenuCanvas/NoMoneyUI";
constexpr const char* kSkins[] = {"player", "red",    "blue",   "green",
                                  "yellow", "purple", "orange", "cyan"};
constexpr int kSkinCount = 8;

std::string button(int skin) {
  return "MenuCanvas/Styles/Style" + std::to_string(skin);
}
std::string lock(int skin) {
  return button(skin) + "/Lock";
}

class SkinRow : public AppTest {
 protected:
  // The stored unlocked list (absent when not given) and balance, then the menu.
  void enter(std::optional<std::string> stored, int coins) {
    start();
    if (stored) setPrefText("StyleUnlocked", *stored);
    setPref("coin", coins);
    load("main");
  }
  void press(int skin) { click(button(skin)); }
  double alpha(int skin) { return get(button(skin), "Image", "color")[3]; }
  // The skin that every button shows as chosen, or -1 when not exactly one is.
  int shownChosen() {
    int chosen = -1;
    for (int s = 0; s < kSkinCount; ++s) {
      if (alpha(s) == 1.0) {
        if (chosen >= 0) return -1;
        chosen = s;
      } else if (alpha(s) != 0.0) {
        return -1;
      }
    }
    return chosen;
  }
  std::vector<int> shownLocked() {
    std::vector<int> out;
    for (int s = 0; s < kSkinCount; ++s)
      if (active(lock(s))) out.push_back(s);
    return out;
  }
  // The main texture the preview zombie's body is drawn with.
  std::string previewSkin() {
    auto* shop = app->world().find(kManage)->getComponent<mainManage>();
    SceneObject* preview = shop->zombieTemp.get();
    if (!preview) return "(no preview)";
    const MeshRenderer* body = preview->getComponent<zombie>()->body.get();
    const Material* m = body ? body->drawnMaterial() : nullptr;
    return m ? m->mainTexture() : "(no material)";
  }
  std::string stored() {
    return ok({{"cmd", "prefs"}})["prefs"]["StyleUnlocked"].value("text", "");
  }
};

TEST_F(SkinRow, AFreshStoreShowsSkin0ChosenAndTheOthersLockedWithTheirPrices) {
  start();
  load("main");
  EXPECT_EQ(errorCount(""), 0) << "the row and its receiver are wired";
  EXPECT_EQ(shownChosen(), 0);
  EXPECT_EQ(shownLocked(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  for (int s = 1; s < kSkinCount; ++s)
    EXPECT_EQ(text(lock(s) + "/Price"),
              std::to_string(get(button(s), "StyleInfo", "costStyle").get<int>()));
  EXPECT_EQ(previewSkin(), "skins/player");
  for (int s = 0; s < kSkinCount; ++s) EXPECT_TRUE(clickable(button(s))) << s;
}

// One press on the row: the stored list and balance before; the chosen skin, the stored list
// and the balance after, and whether the no-money panel shows.
struct Press {
  const char* label;
  std::optional<std::string> storedBefore;
  int coins;
  int skin;
  int chosen;
  std::optional<std::string> storedAfter;
  int coinsAfter;
  bool noMoney;
};

class SkinPress : public SkinRow, public ::testing::WithParamInterface<Press> {};

TEST_P(SkinPress, ChoosesBuysOrRefuses) {
  const Press& c = GetParam();
  enter(c.storedBefore, c.coins);
  press(c.skin);
  step();
  EXPECT_EQ(shownChosen(), c.chosen);
  EXPECT_EQ(pref("coin"), c.coinsAfter);
  EXPECT_EQ(text("MenuCanvas/CoinText"), std::to_string(c.coinsAfter));
  EXPECT_EQ(hasPref("StyleUnlocked"), c.storedAfter.has_value());
  if (c.storedAfter) {
    EXPECT_EQ(stored(), *c.storedAfter);
  }
  EXPECT_EQ(active(kNoMoney), c.noMoney);
  EXPECT_EQ(active(lock(c.skin)), c.noMoney) << "the lock goes with the purchase";
  EXPECT_EQ(previewSkin(), std::string("skins/") + kSkins[c.chosen]);
  EXPECT_EQ(Modules::styleSelected, c.chosen);
  EXPECT_EQ(errorCount(""), 0) << "\"SelectStyle\" has its receiver";
}

INSTANTIATE_TEST_SUITE_P(
    Skins, SkinPress,
    ::testing::Values(
        Press{"UnlockedIsChosenFree", "0;3", 50, 3, 3, "0;3", 50, false},
        Press{"LockedIsBoughtSavedAndChosen", std::nullopt, 250, 1, 1, "0;1", 50, false},
        Press{"ExactPriceLeavesNothing", "0;5", 300, 3, 3, "0;5;3", 0, false},
        Press{"OneCoinShortIsRefused", std::nullopt, 199, 2, 0, std::nullopt, 199, true},
        Press{"TheChosenAgainChangesNothing", std::nullopt, 10, 0, 0, std::nullopt, 10, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Each kind's preview is its own figure, not a stand-in shape, in the chosen skin.
TEST_F(SkinRow, ThePreviewWearsItsKindsFigure) {
  enter("0;2", 0);
  press(2);
  for (int kind = 0; kind < 5; ++kind) {
    auto* shop = app->world().find(kManage)->getComponent<mainManage>();
    const MeshRenderer* body = shop->zombieTemp->getComponent<zombie>()->body.get();
    ASSERT_NE(body, nullptr) << kind;
    EXPECT_EQ(body->object().parent(), shop->zombieTemp.get()) << "the preview's own body";
    EXPECT_EQ(body->meshPath, "meshes/zombie" + std::to_string(kind));
    EXPECT_EQ(previewSkin(), "skins/blue") << kind;
    click("MenuCanvas/BtnNext");
  }
}

TEST_F(SkinRow, TheChosenSkinStaysOnThePreviewWhileBrowsingAndOnReentering) {
  enter("0;4", 0);
  press(4);
  click("MenuCanvas/BtnNext");
  step();
  EXPECT_EQ(get(kManage, "mainManage", "zombieNum"), 1);
  EXPECT_EQ(previewSkin(), "skins/yellow");
  load("main");
  EXPECT_EQ(shownChosen(), 4);
  EXPECT_EQ(previewSkin(), "skins/yellow");
}

TEST_F(SkinRow, ABoughtSkinSurvivesTheNextRun) {
  TempDir data;
  start({}, data.path());
  setPref("coin", 1000);
  load("main");
  press(6);
  EXPECT_EQ(pref("coin"), 500);

  start({}, data.path());  // the next run: the registry starts over, the store is read anew
  load("main");
  EXPECT_EQ(shownChosen(), 0) << "the choice lasts a run";
  EXPECT_EQ(shownLocked(), (std::vector<int>{1, 2, 3, 4, 5, 7}));
  press(6);
  EXPECT_EQ(pref("coin"), 500) << "bought once";
  EXPECT_EQ(shownChosen(), 6);
  EXPECT_EQ(previewSkin(), "skins/orange");
}

TEST_F(SkinRow, AChosenSkinMissingFromTheStoredListFallsBackToAnUnlockedOne) {
  start();
  setPrefText("StyleUnlocked", "42;2;0");  // 42 is no skin
  Modules::styleSelected = 5;  // chosen earlier in the run, before the store was emptied
  load("main");
  EXPECT_EQ(shownChosen(), 2);
  EXPECT_EQ(previewSkin(), "skins/blue");
  EXPECT_EQ(errorCount("chosen skin"), 0);
}

TEST_F(SkinRow, ABrokenStoredPieceIsReportedOnceAndTheRestIsKept) {
  enter("0;x;3", 0);
  EXPECT_EQ(errorCount("piece \"x\""), 1);
  EXPECT_EQ(shownLocked(), (std::vector<int>{1, 2, 4, 5, 6, 7}));
}

TEST_F(SkinRow, ASkinThatDoesNotExistIsRefusedWithAnErrorLine) {
  enter(std::nullopt, 1000);
  for (int skin : {-1, kSkinCount}) {
    call(kManage, "styleShop", "SelectStyle", json::array({skin}));
    EXPECT_EQ(errorCount("skin " + std::to_string(skin) + " does not exist"), 1);
  }
  EXPECT_EQ(shownChosen(), 0);
  EXPECT_EQ(pref("coin"), 1000);
  EXPECT_FALSE(hasPref("StyleUnlocked"));
}

// ---- the row's scene data ------------------------------------------------------------------

// A menu of two skins and `buttons` (StyleInfo objects under "Row"), with `shop` spliced into
// the styleShop component.
std::string rowScene(const std::string& buttons, const std::string& shop) {
  return R"({"objects": [
  {"name": "Modules", "components": [{"type": "Modules", "styleTextures": ["skins/a", "skins/b"]}]},
  {"name": "Manage", "components": [{"type": "mainManage", "noMoneyUI": {"ref": "NoMoney"}},
    {"type": "styleShop")" +
         shop + R"(}]},
  {"name": "NoMoney", "active": false},
  {"name": "Row", "children": [)" +
         buttons + R"(]}
]})";
}

std::string skinButton(int skin, int cost) {
  return R"({"name": "B)" + std::to_string(skin) + R"(", "components": [{"type": "Image"},
    {"type": "StyleInfo", "indexStyle": )" +
         std::to_string(skin) + R"(, "costStyle": )" + std::to_string(cost) +
         R"(, "mainManager": {"ref": "Manage"}}], "children": [
    {"name": "Lock", "children": [{"name": "Price", "components": [{"type": "Text"}]}]}]})";
}

class SkinRowData : public AppTest {
 protected:
  SkinRowData() {
    assets.scene("boot", R"({"objects": []})");
    assets.templ("FX/Birth_fx", R"({"object": {"name": "Birth_fx"}})");
  }
  // Boots and enters the menu; false (with the error in `error`) when the scene is refused.
  bool enter(const std::string& menu) {
    assets.scene("main", menu);
    start(assets.path());
    return tryLoad("main", error);
  }

  TempAssets assets{{"boot", "main"}};
  std::string error;
};

TEST_F(SkinRowData, ANegativePriceIsRefusedNamingFileObjectAndField) {
  ASSERT_FALSE(enter(rowScene(skinButton(1, -5), "")));
  EXPECT_THAT(error, HasSubstr("main"));
  EXPECT_THAT(error, HasSubstr("B1"));
  EXPECT_THAT(error, HasSubstr("costStyle"));
}

TEST_F(SkinRowData, MissingWiringIsReportedAndTheRestWorks) {
  ASSERT_TRUE(enter(rowScene(skinButton(0, 0) + ", " + skinButton(1, 30) + ", " + skinButton(7, 5),
                             R"(, "styleButtons": [{"ref": "Row/B0"}, {"ref": "Row/B1"},
                                 {"ref": "Row/B7"}],
                               "styleCostTexts": [{"ref": "Row/B0/Lock/Price"}])")))
      << error;
  EXPECT_EQ(errorCount("field shop is not set"), 1);
  EXPECT_EQ(errorCount("styleCostTexts has 1 entries for 3 buttons"), 1);
  EXPECT_EQ(errorCount("stands for skin 7, but 2 skins are registered"), 1);
  // The buttons still show the choice and the locks.
  EXPECT_EQ(get("Row/B0", "Image", "color")[3], 1.0);
  EXPECT_FALSE(active("Row/B0/Lock"));
  // Without the shop a locked skin cannot be bought.
  setPref("coin", 100);
  call("Row/B1", "StyleInfo", "btnChoose");
  EXPECT_EQ(errorCount("skin 1 is locked and field shop is not set"), 1);
  EXPECT_EQ(Modules::styleSelected, 0);
  EXPECT_EQ(pref("coin"), 100);
}

}  // namespace
}  // namespace horde::test
