// The shipped content: the boot scene's app services, every template, animation controller and
// clip, and the match scene with its city, its tuning and its user interface, loaded and run
// the way the game does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <glm/geometric.hpp>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"
#include "game/match/btn_lock.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/presentation/exist_time.h"
#include "game/presentation/hp_show.h"
#include "game/units/agent_link_mover.h"
#include "game/units/atk.h"
#include "game/units/bullet.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "game/world/people.h"
#include "tests/game/content/content_support.h"

namespace horde::test {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// Resource paths of every file with `extension` under the assets folder `folder`.
std::vector<std::string> resourcesIn(const std::string& folder, const std::string& extension) {
  // The iterator throws when the folder does not exist, so a missing assets folder fails the
  // calling test instead of giving an empty list.
  const fs::path root = AssetRoot::defaultRoot() / folder;
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != extension) continue;
    fs::path rel = fs::relative(e.path(), root);
    // With no argument this strips the extension: "people/citizen0.json" becomes
    // "people/citizen0", the form in which loadTemplate() is given its paths.
    rel.replace_extension();
    out.push_back(rel.generic_string());
  }
  // The order of a directory walk is unspecified; sorting makes the tests visit the files in the
  // same order on every machine.
  std::sort(out.begin(), out.end());
  return out;
}

// One trigger among several colliders is enough; an object with no collider gives false.
bool hasTrigger(const SceneObject& o) {
  for (Collider* c : o.getComponents<Collider>())
    if (c->isTrigger) return true;
  return false;
}

TEST_F(ContentTest, BootSceneHoldsTheAppServicesObject) {
  SceneObject* o = world().find("UIData");
  ASSERT_NE(o, nullptr);
  UIData* services = o->getComponent<UIData>();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->DontDestroyObject.get(), o) << "the object keeps itself across scenes";
  EXPECT_EQ(UIData::_Instance, services);
  EXPECT_EQ(world().find("LoadingCanvas/Title")->getComponent<Text>()->text, "僵尸大军");
  EXPECT_EQ(world().find("LoadingCanvas/Hint")->getComponent<Text>()->text, "加载中…");

  // Still the one instance after the match scene replaced the boot scene.
  world().loadSceneNow("game");
  // A frame is run as well, so the object has to outlast both the scene switch and the first
  // update after it.
  world().frame(1.0 / 60);
  // The lookup must give the same address as before the switch. An equal object made anew by the
  // match scene would fail here.
  EXPECT_EQ(world().find("UIData"), o);
  EXPECT_EQ(UIData::_Instance, services);
}

TEST_F(ContentTest, EveryTemplateLoadsWithoutAnError) {
  const auto paths = resourcesIn("templates", ".json");
  // With an empty list the loop below would pass without testing a template.
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // The mark is taken anew for each template, so an error line is reported under the path whose
    // load wrote it.
    const size_t mark = world().log().size();
    EXPECT_NE(world().loadTemplate(path), nullptr);
    EXPECT_THAT(errorsSince(mark), IsEmpty());
  }
}

TEST_F(ContentTest, AnimationControllersHaveTheirParametersAndSounds) {
  auto* anims = world().service<AnimControllerLibrary>();
  auto* audio = world().service<AudioSystem>();
  ASSERT_TRUE(anims && audio);
  for (const std::string& path : resourcesIn("anim", ".json")) {
    SCOPED_TRACE(path);
    std::shared_ptr<const AnimController> c;
    // A load that throws ends the test here, because the loop below dereferences the controller.
    ASSERT_NO_THROW(c = anims->load(path));
    for (const AnimState& s : c->states)
      for (const AnimBehaviourDecl& b : s.behaviours)
        for (const auto& [field, value] : b.values)
          if (field->name == "str") {
            // A behaviour field called "str" holds a sound name without its folder: a value "x" is
            // looked up as "sounds/x". A misspelt name in a controller therefore fails here and
            // not silently during play.
            const std::string clip = "sounds/" + value.as<std::string>();
            std::string why;
            EXPECT_NE(audio->clip(clip, &why), nullptr) << s.name << ": " << why;
          }
  }

  struct Param {
    const char* controller;
    const char* name;
    AnimParamType type;
  };
  // These are the parameters required by name. The type counts too: a trigger is set in another
  // way than a bool, as the zombie test below does with setTrigger() and setBool().
  const Param needed[] = {
      {"zombie", "run", AnimParamType::Bool},        {"zombie", "atk", AnimParamType::Trigger},
      {"zombie", "die", AnimParamType::Trigger},     {"zombie", "dieReal", AnimParamType::Trigger},
      {"zombie", "recover", AnimParamType::Trigger}, {"zombie", "stand", AnimParamType::Trigger},
      {"people", "afraid", AnimParamType::Int},      {"people", "run", AnimParamType::Trigger},
  };
  for (const Param& p : needed) {
    SCOPED_TRACE(std::string(p.controller) + "." + p.name);
    auto c = anims->load(p.controller);
    const int i = c->findParameter(p.name);
    // A missing parameter gives a negative index. The test must stop here, since the cast to
    // size_t below would turn -1 into a huge index.
    ASSERT_GE(i, 0);
    EXPECT_EQ(c->parameters[static_cast<size_t>(i)].type, p.type);
  }
}

// The zombie's life as the controller plays it: a fall, the wait, the take-over, back up.
TEST_F(ContentTest, ZombieControllerGoesDownAndBackUp) {
  SceneObject& o = world().createObject("walker");
  auto& a = o.addComponent<Animator>();
  a.controller = "zombie";
  // A first advance without any input shows where the controller starts; the steps below build on
  // "idle".
  a.advance(0.1);
  EXPECT_EQ(a.stateName(), "idle");
  struct Step {
    const char* trigger;  // null: the bool "run" goes true
    const char* state;    // entered at once
  };
  // The steps form one chain, each starting in the state the step before it reached: "recover" is
  // tried from "die", and "stand" from "fallen". Reordering the rows changes which transitions are
  // tested.
  const Step steps[] = {
      {nullptr, "run"}, {"atk", "atk"}, {"die", "die"}, {"recover", "fallen"}, {"stand", "stand"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    if (s.trigger)
      a.setTrigger(s.trigger);
    else
      a.setBool("run", true);
    // A fiftieth of a second is all a step gets, so a transition that waited for a longer clip to
    // end would fail the check.
    a.advance(0.02);
    EXPECT_EQ(a.stateName(), s.state);
  }
  // Unlike a trigger, the bool holds until it is cleared. Left true, it could take the animator
  // from idle straight into "run" again, as in the first step.
  a.setBool("run", false);
  a.advance(2.0);  // the stand-up clip ends in idle
  EXPECT_EQ(a.stateName(), "idle");
}

// Loads the match scene at a chosen level on top of the app booted by the base class. Derived
// fixtures pick the level through the constructor, and errorsSince(mark) then covers the scene
// load and all that follows, but not the boot.
class MatchScene : public ContentTest {
 protected:
  explicit MatchScene(int level = 1) {
    // The level has to be in the store before the scene loads, because the scene is set up for the
    // level found there.
    app->store().setInt("level", level);
    mark = world().log().size();
    world().loadSceneNow("game");
    world().frame(1.0 / 60);
    SceneObject* o = world().findFirstWithTag("gameManage");
    // Stays null when the tagged object or its component is missing, so a broken scene shows up as
    // a failed assertion in the tests that check gm first.
    gm = o ? o->getComponent<gameManage>() : nullptr;
  }
  SceneObject* at(const char* path) { return world().find(path); }
  // Compares the full path of each object in the world and returns the first match, or null. The
  // panel test uses it to reach panels that are inactive until needed.
  SceneObject* anywhere(const char* path) {
    for (SceneObject* o : world().objects())
      if (o->path() == path) return o;
    return nullptr;
  }
  size_t mark = 0;
  gameManage* gm = nullptr;
};

TEST_F(MatchScene, RunsWithoutAnErrorOnAWalkableCity) {
  ASSERT_NE(gm, nullptr);
  // 180 frames of a sixtieth of a second make three seconds of play.
  for (int i = 0; i < 180; ++i) world().frame(1.0 / 60);
  EXPECT_THAT(errorsSince(mark), IsEmpty());

  const NavSystem* nav = world().service<NavSystem>();
  ASSERT_TRUE(nav && nav->mesh());
  for (const char* tag : {"enemyWalkPoint", "createPeoplePoint"}) {
    for (SceneObject* p : world().findWithTag(tag)) {
      SCOPED_TRACE(p->path());
      const glm::vec3 where = p->transform().position();
      // The search reaches 0.5 around the point, but the result must lie within 0.3. A point with
      // no mesh near it fails the assertion, and one slightly off the mesh fails the distance
      // check.
      const auto q = nav->nearestPoint(where, 0.5f);
      ASSERT_TRUE(q.has_value());
      EXPECT_LT(glm::distance(*q, where), 0.3f);
    }
  }
  // The loop above passes when a tag has no objects at all, so these minimum counts are what
  // proves that points were checked.
  EXPECT_GE(world().findWithTag("enemyWalkPoint").size(), 12u);
  EXPECT_GE(world().findWithTag("createPeoplePoint").size(), 6u);
  EXPECT_GE(world().findWithTag("obj").size(), 12u) << "buildings";
  EXPECT_FALSE(world().findWithTag("people").empty()) << "civilians from the first frame";
}

TEST_F(MatchScene, MatchTuningFitsTheRules) {
  ASSERT_NE(gm, nullptr);
  const player* me = gm->playerScript.get();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->object().name(), "playerTarget");
  EXPECT_EQ(me->object().tag(), "Player");

  // A set drops duplicates, so it has as many entries as the list only if no colour occurs twice.
  const std::set<std::string> skins(gm->zombieColor.begin(), gm->zombieColor.end());
  EXPECT_EQ(gm->zombieColor.size(), 7u);
  EXPECT_EQ(skins.size(), gm->zombieColor.size()) << "every rival colour differs";
  EXPECT_FALSE(me->zombieColor.empty());
  EXPECT_EQ(skins.count(me->zombieColor), 0u) << "the player's skin is none of the rivals'";

  // A rival draws n-2..n+1 zombies: every entry must leave it at least one.
  ASSERT_FALSE(gm->zombieCountLevel.empty());
  for (size_t i = 0; i < gm->zombieCountLevel.size(); ++i) {
    // An entry of 3 gives 1 to 4 zombies; an entry of 2 would give 0 to 3 and could leave a rival
    // with none.
    EXPECT_GE(gm->zombieCountLevel[i], 3) << "entry " << i;
    if (i > 0) {
      EXPECT_GE(gm->zombieCountLevel[i], gm->zombieCountLevel[i - 1]) << "entry " << i;
    }
  }
  // The loop allows equal neighbours, so a flat table would pass it. This asks for at least one
  // rise from first to last.
  EXPECT_GT(gm->zombieCountLevel.back(), gm->zombieCountLevel.front());
  EXPECT_GE(gm->btnRecoverCD, 0);
  EXPECT_GE(gm->btnAddZombieCD, 0);

  ASSERT_EQ(gm->zombieObj.size(), 5u);
  for (size_t k = 0; k < gm->zombieObj.size(); ++k) {
    SCOPED_TRACE("kind " + std::to_string(k));
    SceneObject* t = gm->zombieObj[k].get();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isTemplate());
    EXPECT_EQ(t->tag(), "zombie");
    const zombie* z = t->getComponent<zombie>();
    ASSERT_NE(z, nullptr);
    // The position in the list and the kind number must agree, because the checks below pick a
    // kind by its index. Inserting or reordering a kind means renumbering the templates.
    EXPECT_EQ(z->zombieNum, static_cast<int>(k));
    EXPECT_GT(z->HP, 0);
    EXPECT_GT(z->atkCount, 0);
    EXPECT_FALSE(z->isPlayer);
    // Read from left to right, so cpz is known to be set before its agent is looked at.
    EXPECT_TRUE(z->body && z->ani && z->cpz && z->cpz->agent);
    EXPECT_FALSE(z->ani->controller.empty());
    EXPECT_NE(t->getComponent<atk>(), nullptr);
    EXPECT_NE(t->getComponent<HPshow>(), nullptr);
    EXPECT_NE(t->getComponent<AgentLinkMover>(), nullptr);
    EXPECT_TRUE(hasTrigger(*t));
  }
  // From here on the checks differ by kind: 1 needs a long range and its cooldown, 2 needs
  // kuangbaoCD, and 4 needs atkDistCircle. Kinds 1 to 4 each need an atkObj; kind 0 is not asked
  // for one.
  auto kind = [&](size_t k) { return gm->zombieObj[k]->getComponent<atk>(); };
  EXPECT_GT(kind(1)->atkDistLong, 0);
  EXPECT_GT(kind(1)->atkCdlong, 0);
  EXPECT_GT(kind(2)->kuangbaoCD, 0);
  EXPECT_GT(kind(4)->atkDistCircle, 0);
  for (size_t k = 1; k < 5; ++k) EXPECT_TRUE(kind(k)->atkObj) << "kind " << k;
  const SceneObject* shot = kind(1)->atkObj.get();
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(shot->getComponent<bullet>(), nullptr);
  EXPECT_GT(shot->getComponent<bullet>()->speed, 0);
  EXPECT_TRUE(hasTrigger(*shot));
  EXPECT_NE(shot->getComponent<existTime>(), nullptr) << "a shot that misses goes away";
}

TEST_F(MatchScene, OtherTemplatesCarryWhatTheirUsersNeed) {
  SceneObject* rival = world().loadTemplate("enemyTarget");
  ASSERT_NE(rival, nullptr);
  const enemy* e = rival->getComponent<enemy>();
  ASSERT_NE(e, nullptr);
  EXPECT_GT(e->speed, 0);
  EXPECT_GT(e->checkDist, 0);
  EXPECT_GT(e->checkPlayerDist, 0);
  EXPECT_GE(rival->children().size(), 4u) << "formation points";

  for (const char* path : {"people/citizen0", "people/citizen1"}) {
    SCOPED_TRACE(path);
    SceneObject* c = world().loadTemplate(path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tag(), "people");
    const people* p = c->getComponent<people>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->ani);
    EXPECT_GT(p->afraidDist, 0);
    EXPECT_NE(c->getComponent<ControllerPetZoo>(), nullptr);
    EXPECT_NE(c->getComponent<NavAgent>(), nullptr);
    EXPECT_TRUE(hasTrigger(*c));
  }
  // Effects nobody removes must remove themselves; the fallen indicator must not.
  const std::pair<const char*, bool> lifetimes[] = {
      {"FX/people_hit", true}, {"FX/FX_getCoin", true}, {"FX/Corpse_hit", true},
      {"peoplePoint", true},   {"zhishi", false},
  };
  for (const auto& [path, removesItself] : lifetimes) {
    SCOPED_TRACE(path);
    SceneObject* t = world().loadTemplate(path);
    ASSERT_NE(t, nullptr);
    // Compared in both directions: an effect without existTime fails, and so does "zhishi" if it
    // gains one.
    EXPECT_EQ(t->getComponent<existTime>() != nullptr, removesItself);
  }
}

TEST_F(MatchScene, ViewAndControlsAreWired) {
  Camera* camera = Camera::findMain(world());
  ASSERT_NE(camera, nullptr);
  bool lit = false;
  // Goes through all objects, since the light may sit anywhere in the scene; one is enough.
  for (SceneObject* o : world().objects()) lit |= o->getComponent<Light>() != nullptr;
  EXPECT_TRUE(lit);

  const player* me = gm->playerScript.get();
  ASSERT_TRUE(me && me->joystick);
  // The stick must point back at the very object that holds the player component, or it would
  // drive something else.
  EXPECT_EQ(me->joystick->target.get(), &me->object());
  EXPECT_EQ(me->joystick->viewCamera.get(), &camera->object());
  ASSERT_TRUE(me->targetPoints);
  EXPECT_GE(me->targetPoints->children().size(), 8u);

  // The stick drives the marker up the screen, the way the camera looks.
  const glm::vec3 before = me->object().transform().position();
  // The stick is held fully up for 30 frames, half a second, and then released.
  world().input().setJoystick({0, 1});
  for (int i = 0; i < 30; ++i) world().frame(1.0 / 60);
  world().input().setJoystick({});
  const glm::vec3 moved = me->object().transform().position() - before;
  // The camera looks down at an angle, so its forward direction is flattened to the ground and
  // brought back to length one. The dot product is then the distance covered in that direction:
  // more than 1 unit in half a second, an average of over 2 units per second.
  EXPECT_GT(glm::dot(moved, glm::normalize(glm::vec3(camera->object().transform().forward().x, 0,
                                                     camera->object().transform().forward().z))),
            1.0f);
}

// Which match buttons each panel offers; restart only where the match is decided.
TEST_F(MatchScene, PanelsOfferTheirButtons) {
  struct Row {
    const char* panel;
    std::set<std::string> ops;
  };
  const Row rows[] = {
      {"Canvas/WinPanel", {"btnNext", "btnRestart", "btnMain"}},
      {"Canvas/LosePanel", {"btnRestart", "btnMain"}},
      {"Canvas/PausePanel", {"btnResume", "btnMain"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.panel);
    SceneObject* panel = anywhere(r.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf()) << "hidden until needed";
    std::set<std::string> found;
    // Walks the panel and everything below it with a stack, so buttons nested in layout objects
    // are found too.
    std::vector<SceneObject*> stack{panel};
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Buttons wired to another component are ignored; the table lists only those that call the
      // match manager.
      if (Button* b = o->getComponent<Button>(); b && b->onClickComponent == "gameManage") {
        found.insert(b->onClickOperation);
        EXPECT_FALSE(b->label().empty()) << o->path();
      }
      for (SceneObject* c : o->children()) stack.push_back(c);
    }
    // Comparing whole sets makes an extra button fail as well as a missing one. Two buttons with
    // the same operation count once.
    EXPECT_EQ(found, r.ops);
  }
  int restarts = 0;
  for (SceneObject* o : world().objects())
    if (Button* b = o->getComponent<Button>(); b && b->onClickOperation == "btnRestart") {
      ++restarts;
      // The closing slash keeps a sibling whose name merely begins like a panel's from passing.
      EXPECT_TRUE(o->path().starts_with("Canvas/WinPanel/") ||
                  o->path().starts_with("Canvas/LosePanel/"))
          << o->path();
    }
  // The rows above already found a restart button in each of the two panels, so a total of 2 means
  // one apiece.
  EXPECT_EQ(restarts, 2);
}

// The canvas draws its children in order and the last drawn gets the tap: the panels and hints
// must cover everything else (the minimap showed through the pause panel's dim layer).
TEST_F(MatchScene, PanelsAndHintsAreDrawnOverTheRestOfTheCanvas) {
  const std::set<std::string> overlays{"PausePanel", "WinPanel", "LosePanel", "controlTis",
                                       "playTis"};
  SceneObject* canvas = world().find("Canvas");
  ASSERT_NE(canvas, nullptr);
  // Turns true at the first overlay and stays so. In the order map, PausePanel, minimap, the
  // minimap would fail, because an ordinary child follows an overlay.
  bool inOverlays = false;
  size_t seen = 0;
  for (SceneObject* c : canvas->children()) {
    const bool overlay = overlays.contains(c->name());
    EXPECT_TRUE(overlay || !inOverlays) << c->name() << " is drawn over a panel or hint";
    inOverlays = inOverlays || overlay;
    seen += overlay;
  }
  // All five must be direct children of the canvas. Without this count, a renamed or moved panel
  // would simply drop out of the order check.
  EXPECT_EQ(seen, overlays.size());
}

TEST_F(MatchScene, SkillButtonsFillTheirOverlayWhenUsed) {
  for (const char* path : {"Canvas/BtnRecover", "Canvas/BtnAddZombie"}) {
    SCOPED_TRACE(path);
    SceneObject* o = at(path);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->getComponent<Button>(), nullptr);
    btnLock* lock = o->getComponentInChildren<btnLock>();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->lockShow);
    EXPECT_EQ(lock->lockShow->type, ImageType::Filled);
    EXPECT_EQ(lock->lockShow->fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(lock->lockShow->fillAmount, 0.0f) << "ready at the start";
  }
  player* me = gm->playerScript.get();
  const int before = me->zombieCountTemp;
  // No frame runs between the click and the checks below, so they see the state at the start of
  // the cooldown: one more zombie, a full overlay and the skill not available.
  EXPECT_TRUE(at("Canvas/BtnAddZombie")->getComponent<Button>()->click());
  EXPECT_EQ(me->zombieCountTemp, before + 1);
  btnLock* lock = at("Canvas/BtnAddZombie")->getComponentInChildren<btnLock>();
  EXPECT_TRUE(lock->coolingDown);
  EXPECT_FLOAT_EQ(lock->lockShow->fillAmount, 1.0f);
  EXPECT_FALSE(gm->btnAddZombieDO);
  EXPECT_THAT(errorsSince(mark), IsEmpty());
}

TEST_F(MatchScene, FirstLevelHintsGoWithATap) {
  for (const char* path : {"Canvas/playTis", "Canvas/controlTis"}) {
    SCOPED_TRACE(path);
    SceneObject* hint = at(path);
    ASSERT_NE(hint, nullptr) << "shown on level 1";
    Button* tap = hint->getComponent<Button>();
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->click());
    EXPECT_FALSE(hint->activeSelf());
  }
  EXPECT_THAT(errorsSince(mark), IsEmpty());
}

class LaterLevel : public MatchScene {
 protected:
  // The level goes through the base constructor because the scene is already loaded when this body
  // runs.
  LaterLevel() : MatchScene(3) {}
};

TEST_F(LaterLevel, ListsEveryRivalAndShowsNoHints) {
  EXPECT_EQ(at("Canvas/controlTis"), nullptr);
  EXPECT_EQ(at("Canvas/playTis"), nullptr);
  SceneObject* list = at("Canvas/NameList");
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->getComponent<VerticalLayoutGroup>(), nullptr);
  std::vector<std::string> names;
  for (SceneObject* c : list->children())
    if (c->activeSelf()) names.push_back(c->getComponent<Text>()->text);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(gm->enemyCountTemp, 3);
  for (const std::string& n : names) EXPECT_THAT(n, ::testing::HasSubstr("僵尸"));
  // The comparison is exact, including the two spaces before the number.
  EXPECT_EQ(at("Canvas/LevelText")->getComponent<Text>()->text, "关卡  3");
  EXPECT_THAT(errorsSince(mark), IsEmpty());
}

}  // namespace
}  // namespace horde::test
