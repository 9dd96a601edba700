// The shop's scene data: values refused when the menu scene loads, lists shorter than the kinds,
// missing scene objects, and the repo's menu scene checked against the match's kinds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/data/temp_assets.h"
#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Must match the root object's name in the JSON menuScene builds: the tests use it both as the
// path for driver calls and as text expected in a refusal.
constexpr const char* kManage = "Shop";

// A menu scene with `kinds` kind templates and `extra` spliced into the mainManage component.
std::string menuScene(int kinds, const std::string& extra) {
  // The comma goes before every entry but the first, so 2 kinds give k0 and k1 separated by one
  // comma, and 0 kinds give an empty zombieObj array that is still valid JSON.
  std::string objs;
  for (int k = 0; k < kinds; ++k)
    objs += std::string(k ? ", " : "") + R"({"template": "kinds/k)" + std::to_string(k) + "\"}";
  // `extra` lands right after the closing bracket of zombieObj, so it must be empty or begin with
  // a comma. The refs are paths into the objects declared below; renaming one there means changing
  // its ref too.
  return R"({"objects": [
  {"name": "Shop", "components": [{"type": "mainManage",
    "coinText": {"ref": "Ui/Coin"}, "skillText": {"ref": "Ui/Skill"},
    "pieceTextLife": {"ref": "Ui/LifeButton/Price"}, "pieceTextAtk": {"ref": "Ui/AtkButton/Price"},
    "pieceTextSpeed": {"ref": "Ui/SpeedButton/Price"}, "unlockText": {"ref": "Ui/Lock/Text"},
    "propertyUI": {"ref": "Ui/Property"}, "lockText": {"ref": "Ui/Lock"},
    "noMoneyUI": {"ref": "Ui/NoMoney"}, "target": {"ref": "Leader"},
    "zombieObj": [)" +
         objs + "]" + extra + R"(}]},
  {"name": "Point", "position": [3, 0, 4]},
  {"name": "Leader", "children": [{"name": "P0"}]},
  {"name": "Ui", "children": [
    {"name": "Coin", "components": [{"type": "Text"}]},
    {"name": "Skill", "components": [{"type": "Text"}]},
    {"name": "LifeButton", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
    {"name": "AtkButton", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
    {"name": "SpeedButton", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
    {"name": "Property"},
    {"name": "Lock", "active": false, "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "NoMoney", "active": false}
  ]}
]})";
}

// Builds a tiny assets root so that a test can vary the shop's data freely. The constructor writes
// what all tests share, and enter() adds the menu scene under test, boots on that root and asks
// for the scene.
class ShopData : public AppTest {
 protected:
  ShopData() {
    assets.scene("boot", R"({"objects": [{"name": "UIData", "components": [
      {"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]}]})");
    assets.scene("game", R"({"objects": []})");
    // Each template's zombieNum equals its index. Three exist, so menuScene can be asked for at
    // most 3 kinds.
    for (int k = 0; k < 3; ++k)
      assets.templ("kinds/k" + std::to_string(k),
                   R"({"object": {"name": "k)" + std::to_string(k) +
                       R"(", "tag": "zombie", "components": [{"type": "zombie", "zombieNum": )" +
                       std::to_string(k) + "}]}}");
    // Carries the zombie tag but no zombie component, so a search by tag still finds its preview.
    assets.templ("kinds/plain", R"({"object": {"name": "plain", "tag": "zombie"}})");
    assets.templ("FX/Birth_fx", R"({"object": {"name": "Birth_fx"}})");
  }
  // Boots and enters the menu scene; false (with the error in `error`) when it is refused.
  bool enter(const std::string& menu) {
    // The scene is written before the boot, and each call boots again, so one test can enter
    // several menus in turn.
    assets.scene("main", menu);
    start(assets.path());
    return tryLoad("main", error);
  }

  TempAssets assets{{"boot", "main", "game"}};
  std::string error;
};

// One refused value: the test's name, the JSON spliced into the shop component, and the field the
// refusal has to name.
struct RefusedValue {
  const char* label;
  const char* extra;
  const char* field;
};

class RefusedShopValue : public ShopData, public ::testing::WithParamInterface<RefusedValue> {};

// The scene has one kind, yet two of the cases put their bad value in the second list entry. An
// entry beyond the kinds must therefore be checked as well, not just the ones the shop would use.
TEST_P(RefusedShopValue, NamesFileObjectAndField) {
  ASSERT_FALSE(enter(menuScene(1, GetParam().extra)));
  EXPECT_THAT(error, HasSubstr("main"));
  EXPECT_THAT(error, HasSubstr(kManage));
  EXPECT_THAT(error, HasSubstr(GetParam().field));
  EXPECT_EQ(scene(), "boot") << "nothing of the refused scene stays";
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shop, RefusedShopValue,
    ::testing::Values(RefusedValue{"NegativeFactor", R"(, "zombieXS": [1, -0.5])", "zombieXS"},
                      RefusedValue{"HugeFactor", R"(, "zombieXS": [2e6])", "zombieXS"},
                      RefusedValue{"NegativeUnlockLevel", R"(, "zombieUnlockLevel": [1, -1])",
                                   "zombieUnlockLevel"},
                      RefusedValue{"CodeOnlyPriceTable", R"(, "pieceCountSpeed": [1])",
                                   "pieceCountSpeed"}),
    [](const auto& info) { return std::string(info.param.label); });

// Kind 0 has a skill text and a factor while kind 1 has neither, so stepping from one to the other
// shows the listed value and then the fallback. The empty unlock list leaves both kinds without a
// level.
TEST_F(ShopData, ShortListsNameTheirFieldAndFallBack) {
  ASSERT_TRUE(enter(menuScene(
      2,
      R"(, "skillStr": ["bites"], "zombieXS": [3], "zombieUnlockLevel": [], "createPoint": {"ref": "Point"})")))
      << error;
  for (const char* field :
       {"skillStr has 1 entries for 2 kinds", "zombieXS has 1 entries for 2 kinds",
        "zombieUnlockLevel has 0 entries for 2 kinds"})
    EXPECT_EQ(errorCount(field), 1) << field;
  EXPECT_EQ(text("Ui/Skill"), "bites");
  // The level 0 price of 10 times the factor 3.
  EXPECT_EQ(text("Ui/LifeButton/Price"), "30");
  call(kManage, "mainManage", "btnNext");
  EXPECT_EQ(text("Ui/Skill"), "");
  EXPECT_EQ(text("Ui/LifeButton/Price"), "10") << "a kind without a factor uses 1";
  EXPECT_TRUE(active("Ui/Property")) << "a kind without an unlock level is unlocked";
}

// With no kinds there is no index to wrap to and no preview to build, so browsing and the life
// upgrade must leave zombieNum at 0.
TEST_F(ShopData, NoKindsLeavesTheSpeedShopWorking) {
  ASSERT_TRUE(enter(menuScene(0, ""))) << error;
  EXPECT_EQ(errorCount("zombieObj is empty"), 1);
  call(kManage, "mainManage", "btnNext");
  call(kManage, "mainManage", "btnPrevious");
  call(kManage, "mainManage", "btnUpgradeLife");
  EXPECT_EQ(get(kManage, "mainManage", "zombieNum"), 0);
  EXPECT_EQ(countTagged("zombie"), 0u);
  // Stored after the menu has opened, so the purchase must take the balance from the store. The
  // first speed level costs 50, which leaves exactly 0.
  setPref("coin", 50);
  call(kManage, "mainManage", "btnUpgradeSpeed");
  EXPECT_EQ(pref("speedLevel"), 1);
  EXPECT_EQ(pref("coin"), 0);
}

// The same scene is entered with and without createPoint; the first position is that of the Point
// object in menuScene.
TEST_F(ShopData, ThePreviewStandsAtThePointOrTheOrigin) {
  ASSERT_TRUE(enter(menuScene(1, R"(, "createPoint": {"ref": "Point"})"))) << error;
  json zombies = ok({{"cmd", "find"}, {"tag", "zombie"}})["objects"];
  ASSERT_EQ(zombies.size(), 1u);
  EXPECT_EQ(zombies[0]["position"], json::array({3.0, 0.0, 4.0}));

  ASSERT_TRUE(enter(menuScene(1, ""))) << error;
  EXPECT_EQ(errorCount("createPoint is not set"), 1);
  zombies = ok({{"cmd", "find"}, {"tag", "zombie"}})["objects"];
  ASSERT_EQ(zombies.size(), 1u);
  EXPECT_EQ(zombies[0]["position"], json::array({0.0, 0.0, 0.0}));
}

TEST_F(ShopData, AKindTemplateWithoutAZombieStillShows) {
  std::string menu = menuScene(1, "");
  // 8 is the length of "kinds/k0". With one kind the path occurs once, so replacing the first
  // match is enough.
  menu.replace(menu.find("kinds/k0"), 8, "kinds/plain");
  ASSERT_TRUE(enter(menu)) << error;
  EXPECT_EQ(errorCount("has no zombie"), 1);
  EXPECT_EQ(countTagged("zombie"), 1u);
}

// ---- the repo's menu scene -----------------------------------------------------------------

json readScene(const std::string& name) {
  std::ifstream in(std::string(HORDE_SOURCE_DIR) + "/assets/scenes/" + name + ".json");
  // A fatal assertion can't be used in a function that returns a value. If the file is missing,
  // the parse below throws and the test still fails.
  EXPECT_TRUE(in.good()) << name;
  return json::parse(in);
}

// Searches depth first, an object's own components before its children, and returns the first
// match or null. The pointer refers into the caller's JSON, which must outlive it.
const json* findComponent(const json& objects, const std::string& type) {
  for (const json& o : objects) {
    if (o.contains("components"))
      for (const json& c : o["components"])
        if (c["type"] == type) return &c;
    if (o.contains("children"))
      if (const json* c = findComponent(o["children"], type)) return c;
  }
  return nullptr;
}

TEST(MenuScene, BrowsesTheKindsTheMatchPlays) {
  // Both documents stay in named locals because the component pointers below point into them.
  const json menuScene = readScene("main"), matchScene = readScene("game");
  const json* shop = findComponent(menuScene["objects"], "mainManage");
  const json* match = findComponent(matchScene["objects"], "gameManage");
  ASSERT_NE(shop, nullptr);
  ASSERT_NE(match, nullptr);
  // Same templates in the same order: a kind's index picks the same upgrade keys in both.
  EXPECT_EQ((*shop)["zombieObj"], (*match)["zombieObj"]);
  const size_t kinds = (*shop)["zombieObj"].size();
  EXPECT_EQ((*shop)["skillStr"].size(), kinds);
  EXPECT_EQ((*shop)["zombieXS"].size(), kinds);
  // Fatal, unlike the size checks above, because the loop indexes this list and reading a const
  // JSON array past its end is undefined.
  ASSERT_EQ((*shop)["zombieUnlockLevel"].size(), kinds);
  // The match lets kind k join from level k + 1; the shop unlocks it then too.
  for (size_t k = 0; k < kinds; ++k)
    EXPECT_EQ((*shop)["zombieUnlockLevel"][k], static_cast<int>(k) + 1) << "kind " << k;
}

class MenuSceneWiring : public AppTest {};

// Follows each price label up to its parent and compares that button's operation with the upgrade
// the label prices, so swapped labels or buttons fail here.
TEST_F(MenuSceneWiring, EachPriceLabelSitsOnTheButtonThatBuysIt) {
  startInMenu();
  const struct {
    const char* field;
    const char* op;
  } wiring[] = {{"pieceTextSpeed", "btnUpgradeSpeed"},
                {"pieceTextLife", "btnUpgradeLife"},
                {"pieceTextAtk", "btnUpgradeAtk"}};
  World& w = app->world();
  SceneObject* shop = w.find("MainManage");
  ASSERT_NE(shop, nullptr);
  const ClassInfo& info = shop->getComponent("mainManage")->classInfo();
  for (const auto& c : wiring) {
    // The field is known only by its name in the table, so it is read through the class info
    // rather than as a member.
    const Value label = info.field(c.field)->get(*shop->getComponent("mainManage"));
    SceneObject* o = label.as<ObjectRef>().get();
    ASSERT_NE(o, nullptr) << c.field;
    ASSERT_NE(o->parent(), nullptr) << c.field;
    EXPECT_EQ(get(o->parent()->path(), "Button", "onClickOperation"), c.op) << c.field;
  }
  // The backdrop test looks its camera up by this tag.
  EXPECT_FALSE(ok({{"cmd", "find"}, {"tag", "MainCamera"}})["objects"].empty());
}

}  // namespace
}  // namespace horde::test
