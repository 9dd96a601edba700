/*
 * Builds a small match world in code, without loading a scene, and offers queries on what happens
 * in it. reset() makes an empty world with its classes and services, and build() then fills it:
 * first the templates, then the scene objects, wired to each other in one batch. The fixture keeps
 * plain pointers to these objects, which are valid only until the next reset(). The store, host
 * and calendar belong to the fixture and are lent to each world in turn.
 */
#include "tests/game/match/match_fixture.h"

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "game/match/register_match.h"
#include "game/platform/register_platform.h"
#include "game/presentation/register_presentation.h"
#include "game/units/register_units.h"
#include "game/world/register_world.h"

namespace horde::test {

// The registry belongs to a world, so reset() has to call this again for each new one, before
// build() adds components.
void registerMatchSceneClasses(ClassRegistry& c) {
  registerUiClasses(c);
  registerAnimClasses(c);
  registerAudioClasses(c);
  registerRenderClasses(c);
  registerUnitClasses(c);
  registerWorldClasses(c);
  registerPresentationClasses(c);
  registerMatchClasses(c);
  registerPlatformClasses(c);
}

MatchFixture::MatchFixture() {
  // Gives only an empty world; the match objects come with build().
  reset(11);
}

void MatchFixture::reset(uint64_t seed) {
  // The old world goes first, while the statics its components may use are still set. Clearing
  // them next keeps the new world from finding an app services instance that no longer exists.
  world.reset();
  UIData::resetStatics();
  // Both lists point into the world just destroyed, and build() appends to them. Uncleared, they
  // would mix dead pointers with new ones.
  kinds.clear();
  walkPoints.clear();
  world = std::make_unique<World>(WorldDef{.seed = seed, .echoLog = false});
  registerMatchSceneClasses(world->classes());
  // The services are passed by address and not reset here, so preferences stored in one world are
  // still there in the next.
  world->provide<PreferenceStore>(&store);
  world->provide<HostBridge>(&host);
  world->provide<Calendar>(&calendar);
}

MatchFixture::~MatchFixture() {
  // Destroyed by hand, so that the world is gone before the statics are cleared and before the
  // services it points to.
  world.reset();
  UIData::resetStatics();
}

namespace {
Text& label(World& w, const std::string& name) {
  return w.createObject(name).addComponent<Text>();
}
}  // namespace

void MatchFixture::build(const MatchOptions& o) {
  World& w = *world;
  // Zombie kinds: plain zombies with a body whose texture the horde sets.
  for (int k = 0; k < o.kinds; ++k) {
    SceneObject& t = w.createTemplate("kinds/zombie" + std::to_string(k));
    t.setTag("zombie");
    zombie& z = t.addComponent<zombie>();
    // The kind number equals the index in kinds, and later in gm->zombieObj, which is filled in
    // the same order.
    z.zombieNum = k;
    z.HP = 100;
    z.atkCount = 10;
    z.body = CompRef<MeshRenderer>(&t.addComponent<MeshRenderer>());
    kinds.push_back(&t);
  }
  SceneObject& rival = w.createTemplate("enemyTarget");
  enemy& e = rival.addComponent<enemy>();
  e.speed = 2;
  e.turnCD = 4;
  e.checkCD = 2;
  // Set on the template, so it is in place before a rival is made from it.
  e.setEnabled(o.rivalsRun);

  // The batch stays open until the last reference on gm is set, because many fields can be filled
  // only after the objects they point to exist.
  w.beginBatch();
  SceneObject& appObject = w.createObject("UIData");
  app = &appObject.addComponent<UIData>();
  // The object refers to itself, as in the shipped boot scene.
  app->DontDestroyObject = appObject.ref();

  levelText = &label(w, "LevelText");
  coinText = &label(w, "CoinText");
  showText = &label(w, "ShowText");
  rewardText = &label(w, "RewardText");
  winUI = &w.createObject("WinPanel");
  winUI->setActive(false);
  loseUI = &w.createObject("LosePanel");
  loseUI->setActive(false);
  if (o.hints) {
    controlTis = &w.createObject("ControlTis");
    controlTis->setActive(false);
    playTis = &w.createObject("PlayTis");
    playTis->setActive(false);
  }
  nameList = &w.createObject("NameList");
  nameEntry = &w.createObject("NameEntry", nameList);
  // Position and scale differ from the defaults, so a row that does not keep them can be told
  // apart.
  nameEntry->transform().setLocalPosition({5, 6, 0});
  nameEntry->transform().setLocalScale(glm::vec3(0.5f));
  nameEntry->addComponent<Text>();
  nameEntry->setActive(false);

  for (int i = 0; i < o.walkPoints; ++i) {
    SceneObject& p = w.createObject("Walk" + std::to_string(i));
    p.setTag("enemyWalkPoint");
    // The points lie on the x axis at 10, 20, 30 and so on; none is at the origin, and the
    // player's marker stands off that line at z = -5.
    p.transform().setPosition({10.0f * static_cast<float>(i + 1), 0, 0});
    walkPoints.push_back(&p);
  }

  marker = &w.createObject("playerTarget");
  marker->setTag("Player");
  marker->transform().setPosition({0, 0, -5});
  points = &w.createObject("Points", marker);
  // The offsets are local to the marker and move with it. At the start P1 is at (1, 0, -5) and P2
  // at (-1, 0, -5).
  w.createObject("P1", points).transform().setLocalPosition({1, 0, 0});
  w.createObject("P2", points).transform().setLocalPosition({-1, 0, 0});
  arrow = &w.createObject("Arrow");
  SceneObject& stick = w.createObject("Joystick");
  joystick = &stick.addComponent<Joystick>();
  joystick->target = marker->ref();
  horde = &marker->addComponent<player>();
  horde->zombieCount = 3;  // the scene's own count; the app services override it
  horde->zombieColor = "skins/player";
  horde->targetPoints = points->ref();
  horde->jiantou = arrow->ref();
  horde->joystick = CompRef<Joystick>(joystick);

  SceneObject& gmObject = w.createObject("GameManage");
  gmObject.setTag("gameManage");
  gm = &gmObject.addComponent<gameManage>();
  // Numbered names make each rival colour distinct, and none equals the player's "skins/player".
  for (int i = 0; i < o.colours; ++i) gm->zombieColor.push_back("skins/c" + std::to_string(i));
  gm->zombieCountLevel = o.zombieCountLevel;
  gm->levelText = CompRef<Text>(levelText);
  for (SceneObject* k : kinds) gm->zombieObj.push_back(k->ref());
  gm->playerScript = CompRef<player>(horde);
  gm->gameWinUI = winUI->ref();
  gm->gameLoseUI = loseUI->ref();
  gm->showText = CompRef<Text>(showText);
  gm->coinText = CompRef<Text>(coinText);
  gm->rewardText = CompRef<Text>(rewardText);
  gm->nameInUI = nameEntry->ref();
  gm->btnRecoverCD = 10;
  gm->btnAddZombieCD = 5;
  if (controlTis) gm->controlTis = controlTis->ref();
  if (playTis) gm->playTis = playTis->ref();
  w.commitBatch();
}

std::vector<enemy*> MatchFixture::rivals() const {
  std::vector<enemy*> out;
  for (SceneObject* o : world->objects())
    if (enemy* e = o->getComponent<enemy>(); e && !o->destroying()) out.push_back(e);
  return out;
}

std::vector<zombie*> MatchFixture::playerZombies() const {
  std::vector<zombie*> out;
  // Rivals' zombies can carry the same tag, so isPlayer decides whose they are. Ones being
  // destroyed are not counted.
  for (SceneObject* o : world->findWithTag("zombie"))
    if (zombie* z = o->getComponent<zombie>(); z && z->isPlayer && !o->destroying())
      out.push_back(z);
  return out;
}

btnLock& MatchFixture::makeOverlay(const std::string& name) {
  SceneObject& o = world->createObject(name);
  Image& img = o.addComponent<Image>();
  img.type = ImageType::Filled;
  btnLock& lock = o.addComponent<btnLock>();
  // The image and the lock share one object here, whereas the shipped buttons are searched for a
  // lock among their children as well.
  lock.lockShow = CompRef<Image>(&img);
  return lock;
}

// Counts info lines that equal the text exactly, over the whole log of the current world.
int MatchFixture::countLines(std::string_view text) const {
  int n = 0;
  for (const LogLine& l : world->log().lines())
    if (l.level == LogLevel::Info && l.text == text) ++n;
  return n;
}

// Looks for a part of the line, unlike countLines(), so a test can name just the telling words of
// an error. An empty needle matches every error line.
int MatchFixture::countErrors(std::string_view needle) const {
  int n = 0;
  for (const LogLine& l : world->log().lines())
    if (l.level == LogLevel::Error && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace horde::test
