// The skin registry: the unlocked list's stored form and its round trip through the store,
// malformed stored texts, the registry filled in the menu, skin buttons and random skins.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "game/menu/modules.h"
#include "game/menu/random_style_enemy.h"
#include "game/menu/style_info.h"
#include "tests/game/city/city_test_support.h"

namespace horde::test {
namespace {

using Skins = CityTest;

// Saves each list, spoils the one in memory and loads it back. Order and duplicates survive, as in
// 5;3;5, and so do both ends of the 32-bit range.
TEST_F(Skins, TheListRoundTripsThroughItsStoredForm) {
  struct Case {
    std::vector<int> list;
    const char* stored;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
  // negating that literal would give a wider type and a narrowing error in the braces.
  for (const Case& c :
       {Case{{0}, "0"}, Case{{7}, "7"}, Case{{0, 3, 5}, "0;3;5"}, Case{{5, 3, 5}, "5;3;5"},
        Case{{-2, 2147483647, -2147483647 - 1}, "-2;2147483647;-2147483648"}}) {
    SCOPED_TRACE(c.stored);
    // The store keeps a record of every save, so it is cleared to leave exactly one entry per
    // case.
    store.savedTexts.clear();
    Modules::listStyleUnlocked = c.list;
    Modules::SaveStyleUnlocked(store);
    EXPECT_EQ(store.getString("StyleUnlocked", ""), c.stored);
    // The save request comes after the write.
    EXPECT_EQ(store.savedTexts, std::vector<std::string>{c.stored});
    // Values found in no case, so the check below passes only if the load replaces the list
    // instead of adding to it or leaving it alone.
    Modules::listStyleUnlocked = {42, 43};
    const size_t mark = world.log().size();
    Modules::LoadStyleUnlocked(store, world.log());
    EXPECT_EQ(Modules::listStyleUnlocked, c.list);
    EXPECT_TRUE(errorsSince(mark).empty());
  }
}

// The text is split at semicolons and each piece must be a whole integer by itself. A bad piece
// costs one error line and is left out, while its neighbours still load.
TEST_F(Skins, StoredTextsLoadAsTheListTheyHoldAndMalformedPiecesAreSkipped) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: the key is absent
    std::vector<int> list;
    int errors;
  };
  // An absent or empty text gives the default {0} without an error, but a text whose pieces are
  // all bad gives an empty list. In " 1;2 " the spaces spoil both pieces, so two errors and no
  // entries. In "2147483648;-2147483949;1" style overflow, each out-of-range piece is reported and
  // only 1 remains.
  const Case cases[] = {
      {"absent", std::nullopt, {0}, 0},
      {"empty", std::string(""), {0}, 0},
      {"one entry", std::string("4"), {4}, 0},
      {"leading zeros", std::string("007;0"), {7, 0}, 0},
      {"empty piece inside", std::string("0;;3"), {0, 3}, 1},
      {"empty piece at the end", std::string("1;"), {1}, 1},
      {"not a number", std::string("1;x;2"), {1, 2}, 1},
      {"trailing letters", std::string("3a;6"), {6}, 1},
      {"plus sign", std::string("+1"), {}, 1},
      {"space", std::string(" 1;2 "), {}, 2},
      {"beyond 32 bits", std::string("2147483648;-2147483649;1"), {1}, 2},
      {"a fraction", std::string("1.5"), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the key as well, so the absent case does not see the text of an earlier one.
    store.deleteAll();
    if (c.text) store.setString("StyleUnlocked", *c.text);
    Modules::listStyleUnlocked = {9, 9};  // discarded by the load
    const size_t mark = world.log().size();
    Modules::LoadStyleUnlocked(store, world.log());
    EXPECT_EQ(Modules::listStyleUnlocked, c.list);
    const auto errors = errorsSince(mark);
    EXPECT_EQ(static_cast<int>(errors.size()), c.errors);
    // Every error line has to name the key, so that a reader of the log can tell which preference
    // is damaged.
    for (const std::string& e : errors) EXPECT_NE(e.find("StyleUnlocked"), std::string::npos) << e;
  }

  // An integer under the key reads as absent.
  store.setInt("StyleUnlocked", 35);
  // The last case left the list empty, so the {0} seen below comes from this load.
  Modules::LoadStyleUnlocked(store, world.log());
  EXPECT_EQ(Modules::listStyleUnlocked, std::vector<int>{0});
}

// The list starts as {0} after the reset in CityTest. Unlocking 3 a second time leaves the list
// alone but still requests a save, hence three saved texts for two new skins.
TEST_F(Skins, UnlockingAppendsOnceAndSaves) {
  Modules::unlockStyle(3, store);
  Modules::unlockStyle(1, store);
  Modules::unlockStyle(3, store);
  EXPECT_EQ(Modules::listStyleUnlocked, (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(store.savedTexts, (std::vector<std::string>{"0;3", "0;3;1", "0;3;1"}));
}

// Two moments matter: instantiating the object fills `matStyles`, and its first frame loads the
// unlocked list. Code that needs the list must therefore wait for the start.
TEST_F(Skins, TheMenuObjectFillsTheSkinsWhenCreatedAndLoadsTheListWhenItStarts) {
  store.setString("StyleUnlocked", "0;2");
  EXPECT_FALSE(Modules::matStyles.has_value());
  SceneObject& t = world.createTemplate("test/modules");
  auto& proto = t.addComponent<Modules>();
  proto.styleMaterial = "Touming";
  proto.styleTextures = {"skins/player", "skins/red", "skins/blue"};
  SceneObject& menu = world.instantiate(t);
  ASSERT_TRUE(Modules::matStyles.has_value());
  ASSERT_EQ(Modules::matStyles->size(), 3u);
  // Each skin is the base material with its own main texture, in the order of `styleTextures`.
  // Render queue and main color must match the base.
  const Material& base = *render->material("Touming");
  for (size_t i = 0; i < 3; ++i) {
    const Material& skin = (*Modules::matStyles)[i];
    EXPECT_EQ(skin.mainTexture(), proto.styleTextures[i]);
    EXPECT_EQ(skin.renderQueue, base.renderQueue);
    EXPECT_EQ(skin.color(kMainColor), base.color(kMainColor));
  }
  EXPECT_EQ(Modules::listStyleUnlocked, std::vector<int>{0}) << "loaded when it starts";
  frames(1);
  EXPECT_EQ(Modules::listStyleUnlocked, (std::vector<int>{0, 2}));

  // The operations are reachable by name (buttons, the driver).
  Modules::listStyleUnlocked = {0, 2, 6};
  // Called through the base class, so the operations are found by name alone. They take no
  // arguments here, although the direct calls need the store and the log passed in.
  Component& m = *menu.getComponent<Modules>();
  ASSERT_TRUE(m.classInfo().operation("SaveStyleUnlocked")->call(m, {}).empty());
  EXPECT_EQ(store.getString("StyleUnlocked", ""), "0;2;6");
  // Changes the store behind the list's back, so the operation has to read it again to end with
  // {1}.
  store.setString("StyleUnlocked", "1");
  ASSERT_TRUE(m.classInfo().operation("LoadStyleUnlocked")->call(m, {}).empty());
  EXPECT_EQ(Modules::listStyleUnlocked, std::vector<int>{1});
}

// Hears "SelectStyle" as a menu manager would.
struct StyleReceiver : Component {
  std::vector<int> heard;
  void SelectStyle(int index) { heard.push_back(index); }
  // Registers the method under the name the button sends; the receiver is found through this
  // entry.
  static void describe(ClassBuilder<StyleReceiver>& b) {
    b.op("SelectStyle", &StyleReceiver::SelectStyle);
  }
};

TEST_F(Skins, ASkinButtonAnnouncesItsSkinToTheManager) {
  // CityTest does not register this test's own class, so it is added before an object gets the
  // component.
  world.classes().add<StyleReceiver>("StyleReceiver");
  SceneObject& manager = world.createObject("mainManager");
  auto& receiver = manager.addComponent<StyleReceiver>();
  SceneObject& button = world.createObject("style3");
  auto& info = button.addComponent<StyleInfo>();
  info.indexStyle = 3;
  info.costStyle = 500;
  info.mainManager = manager.ref();
  info.btnChoose();
  EXPECT_EQ(receiver.heard, std::vector<int>{3});

  // No receiver on the manager: the engine's error line, nothing else.
  SceneObject& mute = world.createObject("mute");
  info.mainManager = mute.ref();
  size_t mark = world.log().size();
  info.btnChoose();
  EXPECT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_EQ(receiver.heard, std::vector<int>{3});

  // An empty reference is a different failure from a manager that does not listen: the error must
  // name the unset field.
  info.mainManager = {};
  mark = world.log().size();
  info.btnChoose();
  // Stops the test here if the count is wrong, since the next line reads the first entry.
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("mainManager"), std::string::npos);
}

TEST_F(Skins, ChoosingChangesOnlyTheImagesAlpha) {
  SceneObject& button = world.createObject("style1");
  auto& image = button.addComponent<Image>();
  auto& info = button.addComponent<StyleInfo>();
  for (const Color& start :
       {Color(0.2f, 0.4f, 0.6f, 0.5f), Color(1, 0, 0.5f, 0), Color(0, 0, 0, 1)}) {
    image.color = start;
    info.SetChoose();
    EXPECT_EQ(image.color, Color(start.r, start.g, start.b, 1));
    info.SetUnchoose();
    EXPECT_EQ(image.color, Color(start.r, start.g, start.b, 0));
  }
}

class RandomSkins : public CityTest {
 protected:
  // The gray main color lets a test tell that the skin's color is applied along with its texture.
  static Material skin(const std::string& texture) {
    Material m;
    m.setMainTexture(texture);
    m.setColor(kMainColor, Color(0.5f, 0.5f, 0.5f, 1));
    return m;
  }
  // A dressed object and a bystander sharing its material.
  SceneObject& dressed(const std::string& n) {
    // The skin is put on when frames run, not here, so a test must set `matStyles` first and then
    // run a frame before looking at the drawn material.
    SceneObject& o = world.createObject(n);
    o.addComponent<MeshRenderer>().materialPath = "ToumingOff";
    o.addComponent<RandomStyleEnemy>();
    return o;
  }
  static const Material& drawn(const SceneObject& o) {
    return *o.getComponent<MeshRenderer>()->drawnMaterial();
  }
};

// With a single skin the random choice has only one outcome, so the test can name the exact
// texture.
TEST_F(RandomSkins, OneSkinIsAlwaysAppliedToTheObjectsOwnMaterialOnly) {
  Modules::matStyles = std::vector<Material>{skin("skins/red")};
  SceneObject& a = dressed("a");
  SceneObject& b = dressed("b");
  SceneObject& bystander = world.createObject("bystander");
  bystander.addComponent<MeshRenderer>().materialPath = "ToumingOff";
  frames(1);
  EXPECT_EQ(drawn(a).mainTexture(), "skins/red");
  EXPECT_EQ(drawn(b).mainTexture(), "skins/red");
  EXPECT_EQ(drawn(a).color(kMainColor), Color(0.5f, 0.5f, 0.5f, 1));
  // The bystander uses the same material path but has no RandomStyleEnemy, so it must keep drawing
  // the shared material.
  EXPECT_FALSE(bystander.getComponent<MeshRenderer>()->hasOwnMaterial());
  EXPECT_EQ(render->material("ToumingOff")->mainTexture(), "");
}

TEST_F(RandomSkins, EverySkinCanComeUp) {
  Modules::matStyles = std::vector<Material>{skin("s0"), skin("s1"), skin("s2")};
  std::vector<SceneObject*> objects;
  // With an even choice among three skins, the chance that 60 objects miss one is about 3 *
  // (2/3)^60, less than one in ten billion.
  for (int i = 0; i < 60; ++i) objects.push_back(&dressed("o" + std::to_string(i)));
  frames(1);
  std::set<std::string> seen;
  for (const SceneObject* o : objects) seen.insert(drawn(*o).mainTexture());
  EXPECT_EQ(seen, (std::set<std::string>{"s0", "s1", "s2"}));
}

TEST_F(RandomSkins, NoSkinsLeaveTheMaterialUntouched) {
  // The order matters: the first round relies on `matStyles` still being unset after the reset,
  // and the second then sets it to an empty list.
  for (bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "empty list" : "no list");
    if (registered) Modules::matStyles = std::vector<Material>{};
    SceneObject& o = dressed("o");
    const size_t mark = world.log().size();
    frames(1);
    EXPECT_FALSE(o.getComponent<MeshRenderer>()->hasOwnMaterial());
    EXPECT_TRUE(errorsSince(mark).empty());
  }
}

}  // namespace
}  // namespace horde::test
