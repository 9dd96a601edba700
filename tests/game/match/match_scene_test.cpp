// The match as scene files: the boot scene's app services, the match scene wired by references,
// a skill button from the file, the starting bonus across match loads, and refused values.
#include <gtest/gtest.h>

#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/units/spawns.h"
#include "tests/data/temp_assets.h"
#include "tests/game/match/match_fixture.h"

namespace horde::test {
namespace {

// The object refers to itself in DontDestroyObject, which keeps the app services alive when the
// match scene replaces this one. Host messages are addressed to it by the name "UIData".
constexpr const char* kBoot = R"({"objects": [
  {"name": "UIData", "components": [{"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]}
]})";

// The match scene with `manageExtra` spliced into the gameManage component.
std::string gameScene(const std::string& manageExtra = "") {
  // manageExtra lands right after the last gameManage field, so it must start with a comma, as in:
  // , "level": 3. In zombieCountLevel entry 0 serves no level, so level 1 uses the 4.
  return R"({"objects": [
  {"name": "GameManage", "tag": "gameManage", "components": [{"type": "gameManage",
    "zombieColor": ["skins/a", "skins/b"], "zombieCountLevel": [0, 4],
    "levelText": {"ref": "Canvas/LevelText"}, "zombieObj": [{"template": "kinds/z0"}],
    "playerScript": {"ref": "playerTarget"},
    "gameWinUI": {"ref": "Canvas/Win"}, "gameLoseUI": {"ref": "Canvas/Lose"},
    "showText": {"ref": "Canvas/Show"}, "coinText": {"ref": "Canvas/Coin"},
    "rewardText": {"ref": "Canvas/Reward"}, "nameInUI": {"ref": "Canvas/Names/Entry"},
    "btnRecoverCD": 10, "btnAddZombieCD": 5)" +
         manageExtra + R"(}]},
  {"name": "playerTarget", "tag": "Player", "children": [{"name": "Points"}],
   "components": [{"type": "player", "zombieCount": 2, "zombieColor": "skins/p",
     "targetPoints": {"ref": "playerTarget/Points"}, "jiantou": {"ref": "Arrow"},
     "joystick": {"ref": "Canvas/Stick"}}]},
  {"name": "Arrow"},
  {"name": "Walk0", "tag": "enemyWalkPoint", "position": [10, 0, 0]},
  {"name": "Walk1", "tag": "enemyWalkPoint", "position": [20, 0, 0]},
  {"name": "Canvas", "children": [
    {"name": "LevelText", "components": [{"type": "Text"}]},
    {"name": "Coin", "components": [{"type": "Text"}]},
    {"name": "Show", "components": [{"type": "Text"}]},
    {"name": "Reward", "components": [{"type": "Text"}]},
    {"name": "Win", "active": false},
    {"name": "Lose", "active": false},
    {"name": "Names", "children": [
      {"name": "Entry", "active": false, "components": [{"type": "Text"}]}]},
    {"name": "Stick", "components": [{"type": "Joystick"}]},
    {"name": "AddButton", "components": [{"type": "Button",
       "onClickObject": {"ref": "GameManage"}, "onClickComponent": "gameManage",
       "onClickOperation": "btnAddZombie"}],
     "children": [{"name": "Lock", "components": [{"type": "Image"},
       {"type": "btnLock", "lockShow": {"ref": "Canvas/AddButton/Lock"}}]}]}
  ]}
]})";
}

// Boots like the app: the boot scene is loaded once for each test, then the tests load the match
// scene on top of the surviving services. Scenes and templates come from files in a temporary
// folder, so references, fields and refusals go through the real loader.
class MatchScene : public ::testing::Test {
 protected:
  MatchScene() {
    // UIData keeps its instance in static state that outlives a world. It is cleared here and
    // again in the destructor so that no test sees another one's services.
    UIData::resetStatics();
    assets.scene("boot", kBoot);
    assets.scene("main", R"({"objects": []})");
    assets.scene("game", gameScene());
    assets.templ("kinds/z0", R"({"object": {"name": "Zombie", "tag": "zombie",
      "components": [{"type": "zombie", "HP": 50, "atkCount": 5}]}})");
    // The rival's enemy component is disabled, so rivals are created and counted but never start
    // to play.
    assets.templ("enemyTarget", R"({"object": {"name": "Rival",
      "components": [{"type": "enemy", "enabled": false}]}})");
    // The classes are registered and the sources and services handed over before the boot scene is
    // loaded, since loading creates components by their type names.
    registerMatchSceneClasses(world.classes());
    files = std::make_unique<SceneFiles>(AssetRoot(assets.path()), world.classes());
    world.setSceneSource(files.get());
    world.setTemplateSource(files.get());
    world.provide<PreferenceStore>(&store);
    world.provide<HostBridge>(&host);
    world.provide<Calendar>(&calendar);
    // Host callbacks are queued as world messages and not run on the spot, so a test needs a frame
    // before an answer takes effect.
    host.setCallbackSink([this](std::string o, std::string op, std::string arg) {
      world.postMessage(std::move(o), std::move(op), std::move(arg));
    });
    world.loadSceneNow("boot");
  }
  ~MatchScene() override { UIData::resetStatics(); }

  // Looked up on every call because a scene load replaces the match objects; a reference kept
  // across a restart would point into the old match. The match scene must be loaded, as a missing
  // object is not checked for.
  player& horde() { return *world.find("playerTarget")->getComponent<player>(); }
  gameManage& gm() { return *world.find("GameManage")->getComponent<gameManage>(); }
  void frame() { world.frame(0.02); }

  TempAssets assets{{"boot", "main", "game"}};
  World world{{.seed = 5, .echoLog = false}};
  std::unique_ptr<SceneFiles> files;
  MemoryStore store;
  ScriptedHost host;
  Calendar calendar{"en_US", CivilDate{2026, 3, 1}};
};

// With nothing stored the match starts at level 1, which has one rival. The name list therefore
// holds the inactive template and one copy of it.
TEST_F(MatchScene, LoadedMatchPlaysLevelOne) {
  world.loadSceneNow("game");
  frame();
  EXPECT_EQ(world.find("Canvas/LevelText")->getComponent<Text>()->text, "关卡  1");
  EXPECT_EQ(gm().enemyCountTemp, 1);
  EXPECT_EQ(horde().zombieCountTemp, 2);
  EXPECT_EQ(world.find("Canvas/Names")->children().size(), 2u);  // the template and one entry
}

// A first fall or kill mid-match must read no file; templates this test world lacks stay quiet
// until a use asks for them.
TEST_F(MatchScene, TheMatchLoadsWhatItSpawnsAtItsStartAndIsQuietAboutWhatIsMissing) {
  assets.templ(std::string(spawns::kRecoverMark), R"({"object": {"name": "Mark"}})");
  // Only lines logged from here on are searched. They include those of the findTemplate call for
  // the missing template below, so that lookup has to be silent as well.
  const size_t mark = world.log().size();
  world.loadSceneNow("game");
  frame();
  EXPECT_NE(world.findTemplate(spawns::kRecoverMark), nullptr);
  EXPECT_EQ(world.findTemplate(spawns::kGetCoin), nullptr);
  for (size_t i = mark; i < world.log().size(); ++i)
    EXPECT_EQ(world.log().lines()[i].text.find(spawns::kGetCoin), std::string::npos)
        << world.log().lines()[i].text;
}

TEST_F(MatchScene, SkillButtonFromTheFileAddsAZombieAndLocks) {
  world.loadSceneNow("game");
  frame();
  Button* button = world.find("Canvas/AddButton")->getComponent<Button>();
  // The click finds its target by the object, component and operation names in the scene file. The
  // zombie is added (2 + 1 = 3) and the lock starts cooling down within the click, with no frame
  // in between.
  EXPECT_TRUE(button->click());
  EXPECT_EQ(horde().zombieCountTemp, 3);
  EXPECT_TRUE(world.find("Canvas/AddButton/Lock")->getComponent<btnLock>()->coolingDown);
  EXPECT_FALSE(world.log().hasError("button"));
}

TEST_F(MatchScene, BonusFromTheVideoLastsOneMatch) {
  UIData* app = UIData::_Instance;
  ASSERT_NE(app, nullptr);
  // The request for "3" has to be open before the host reports success; that answer both grants
  // the larger horde and loads the match.
  app->ShowVideoAD("3");
  host.send("UIData", "SucceedLoadgame", "");
  frame();  // delivers the answer; the match scene is loaded at the end of this frame
  // Stops here if the load did not happen, because horde() would otherwise look for a player that
  // is not there.
  ASSERT_EQ(world.sceneName(), "game");
  // The scene came in at the end of the previous frame, so its setup, which uses up the bonus,
  // runs only in this one.
  frame();
  EXPECT_EQ(horde().zombieCountTemp, 4);
  EXPECT_EQ(UIData::_Instance, app);

  // The match has to be lost first, since restart is refused before an outcome. The first frame
  // after it loads the scene again and the second runs its setup, now with the usual two zombies.
  gm().gameLose();
  gm().btnRestart();
  frame();
  frame();
  EXPECT_EQ(horde().zombieCountTemp, 2);
}

// The refused values are negative cooldowns, a level table that drops from 4 to 2, an empty table
// and a field that files may not set. The message must name all three places so that the author of
// a scene can find the mistake.
TEST_F(MatchScene, BadValuesInTheFileNameTheFileObjectAndField) {
  struct Case {
    const char* extra;
    const char* field;
  } cases[] = {
      {R"(, "btnRecoverCD": -1)", "btnRecoverCD"},
      {R"(, "btnAddZombieCD": -0.5)", "btnAddZombieCD"},
      {R"(, "zombieCountLevel": [0, 4, 2])", "zombieCountLevel"},
      {R"(, "zombieCountLevel": [])", "zombieCountLevel"},
      {R"(, "level": 3)", "level"},  // written by the setup only
  };
  for (const Case& c : cases) {
    assets.scene("game", gameScene(c.extra));
    // Stays empty when the load succeeds, so a value wrongly accepted fails all three searches
    // below.
    std::string error;
    try {
      world.loadSceneNow("game");
    } catch (const LoadError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("game"), std::string::npos) << c.extra << ": " << error;
    EXPECT_NE(error.find("GameManage"), std::string::npos) << c.extra << ": " << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << c.extra << ": " << error;
  }
  // None of the refused loads replaced the running scene.
  EXPECT_EQ(world.sceneName(), "boot");
}

}  // namespace
}  // namespace horde::test
