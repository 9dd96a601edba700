// The match core's costs: one match setup (rivals at walk points with their name entries, the
// player's first zombies) and one frame of a running match with both skill overlays draining.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/render/render_module.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/text.h"
#include "game/match/btn_lock.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/match/register_match.h"
#include "game/platform/register_platform.h"
#include "game/platform/ui_data.h"
#include "game/presentation/register_presentation.h"
#include "game/units/register_units.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"
#include "game/world/register_world.h"

namespace horde {
namespace {

// Builds a small match world in code, without a scene file, and times it in two ways. The
// constructor registers the classes, provides the services, then makes the templates and the wired
// objects; the match setup itself waits for the first world frame. BM_MatchSetup times that first
// frame on a fresh Match in each iteration, while BM_MatchFrameWithCooldowns runs it untimed,
// presses both skill buttons and times the frames that follow. UIData's statics are shared by the
// process and reset at both ends of a Match's life, so one Match must be gone before the next is
// made.
struct Match {
  MemoryStore store;
  ScriptedHost host;
  Calendar calendar{"en_US", CivilDate{2026, 3, 1}};
  std::unique_ptr<World> world;
  gameManage* gm = nullptr;
  btnLock* locks[2] = {};

  explicit Match(int level) {
    UIData::resetStatics();
    world = std::make_unique<World>(WorldDef{.seed = 1, .echoLog = false});
    World& w = *world;
    ClassRegistry& c = w.classes();
    registerUiClasses(c);
    registerRenderClasses(c);
    registerUnitClasses(c);
    registerWorldClasses(c);
    registerPresentationClasses(c);
    registerMatchClasses(c);
    registerPlatformClasses(c);
    // The world is handed the addresses of these members, so they must outlive it; they are
    // declared before it for that reason.
    w.provide<PreferenceStore>(&store);
    w.provide<HostBridge>(&host);
    w.provide<Calendar>(&calendar);
    // Stored before any frame runs, since the setup happens in the first one.
    store.setInt("level", level);

    std::vector<ObjectRef> kinds;
    for (int k = 0; k < 5; ++k) {
      SceneObject& t = w.createTemplate("kinds/z" + std::to_string(k));
      t.setTag("zombie");
      t.addComponent<zombie>().zombieNum = k;
      // The index in kinds equals the template's zombieNum, 0 to 4.
      kinds.push_back(t.ref());
    }
    // Rivals stay idle: only the match core is measured.
    w.createTemplate("enemyTarget").addComponent<enemy>().setEnabled(false);

    w.beginBatch();
    SceneObject& appObject = w.createObject("UIData");
    appObject.addComponent<UIData>().DontDestroyObject = appObject.ref();
    for (int i = 0; i < 7; ++i) {
      SceneObject& p = w.createObject("Walk");
      p.setTag("enemyWalkPoint");
      p.transform().setPosition({10.0f * static_cast<float>(i), 0, 0});
    }
    SceneObject& names = w.createObject("Names");
    SceneObject& entry = w.createObject("Entry", &names);
    entry.addComponent<Text>();
    entry.setActive(false);
    SceneObject& marker = w.createObject("playerTarget");
    marker.setTag("Player");
    SceneObject& points = w.createObject("Points", &marker);
    player& horde = marker.addComponent<player>();
    horde.targetPoints = points.ref();
    horde.joystick = CompRef<Joystick>(&w.createObject("Stick").addComponent<Joystick>());
    SceneObject& gmObject = w.createObject("GameManage");
    gmObject.setTag("gameManage");
    gm = &gmObject.addComponent<gameManage>();
    gm->zombieColor = {"a", "b", "c", "d", "e"};
    gm->zombieCountLevel = {0, 10};
    gm->zombieObj = kinds;
    gm->playerScript = CompRef<player>(&horde);
    gm->nameInUI = entry.ref();
    gm->coinText = CompRef<Text>(&w.createObject("Coin").addComponent<Text>());
    gm->btnRecoverCD = 1e9f;
    gm->btnAddZombieCD = 1e9f;
    for (btnLock*& l : locks) {
      SceneObject& o = w.createObject("Lock");
      l = &o.addComponent<btnLock>();
      l->lockShow = CompRef<Image>(&o.addComponent<Image>());
    }
    // Fields set after addComponent, such as gm->playerScript, are all filled in by the time the
    // batch is committed.
    w.commitBatch();
  }
  ~Match() {
    // The world goes first, so that its components are destroyed before the statics are reset.
    world.reset();
    UIData::resetStatics();
  }
};

void BM_MatchSetup(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Match>(level);
    state.ResumeTiming();
    m->world->frame(0.02);  // the setup runs in the first frame
    benchmark::DoNotOptimize(m->gm->enemyCountTemp);
    state.PauseTiming();
    // Destroyed by hand while the clock is paused; left to the end of the loop body, the teardown
    // would fall after ResumeTiming and be timed.
    m.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MatchSetup)->Arg(1)->Arg(7);

void BM_MatchFrameWithCooldowns(benchmark::State& state) {
  Match m(7);
  // Gets the one-time setup out of the way, so that the loop measures only running frames.
  m.world->frame(0.02);
  m.gm->btnRecover(CompRef<btnLock>(m.locks[0]));
  // Each skill gets its own lock, so two overlays drain at once.
  m.gm->btnAddZombie(CompRef<btnLock>(m.locks[1]));
  for (auto _ : state) m.world->frame(0.02);
  state.counters["objects"] = static_cast<double>(m.world->objectCount());
}
BENCHMARK(BM_MatchFrameWithCooldowns);

}  // namespace
}  // namespace horde
