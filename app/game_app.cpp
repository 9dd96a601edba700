/*
 * Builds the running game from a GameOptions and starts it. The constructor sets up the world and
 * its component classes first, then the scene files and engine modules, then the store, host and
 * calendar, and the UI last. GameApp owns these parts, and they meet through the world, as its
 * scene source, its systems or the services it provides. After that boot() loads the first scene,
 * frame() moves the world on, and the destructor closes the world before the members go.
 */
#include "app/game_app.h"

#include <stdexcept>

#include "engine/anim/anim_library.h"
#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/data/load_error.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_module.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/platform/ui_data.h"
#include "game/presentation/register_presentation.h"
#include "game/register_game.h"

namespace horde {

void registerAllClasses(ClassRegistry& classes) {
  registerUiClasses(classes);
  registerAnimClasses(classes);
  registerAudioClasses(classes);
  registerRenderClasses(classes);
  registerPhysicsClasses(classes);
  registerNavClasses(classes);
  registerGameClasses(classes);
}

std::vector<std::string> appServicesCallbacks() {
  const auto ops = UIData::hostCallbacks();
  return {ops.begin(), ops.end()};
}

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {
  world_ = std::make_unique<World>(WorldDef{.seed = options_.seed, .echoLog = options_.echoLog});
  // SceneFiles gets this same registry just below and boot() loads the first scene later, so the
  // classes are in place by then.
  registerAllClasses(world_->classes());
  scenes_ = std::make_unique<SceneFiles>(
      AssetRoot(options_.assets.empty() ? AssetRoot::defaultRoot() : options_.assets),
      world_->classes());
  world_->setSceneSource(scenes_.get());
  physics_ = installPhysics(*world_);
  installNavigation(*world_);
  anim_ = installAnimation(*world_, scenes_->root());
  registerPresentationBehaviours(anim_->behaviours());
  audio_ = installAudio(*world_, scenes_->root(),
                        options_.audioOutput ? options_.audioOutput() : nullptr);
  render_ = installRender(*world_, scenes_->root());
  world_->setTemplateSource(scenes_.get());

  if (options_.memoryStore) {
    store_ = std::make_unique<MemoryStore>();
  } else {
    const auto dir = options_.dataDir.empty() ? SqliteStore::defaultDataDir() : options_.dataDir;
    // The store's error callback holds a bare World pointer. That works because world_ is declared
    // before store_, so the store is destroyed first.
    World* w = world_.get();
    store_ = SqliteStore::open(dir / "prefs.sqlite3",
                               [w](const std::string& line) { w->log().error(line); });
  }
  if (options_.host) {
    host_ = options_.host(*world_);
    if (!host_) throw std::logic_error("GameOptions::host made no host");
  } else {
    auto scripted = std::make_unique<ScriptedHost>();
    // The typed pointer is taken before the move, which leaves scripted empty. It stays null when
    // options_.host made the host, and host() throws on that.
    scriptedHost_ = scripted.get();
    host_ = std::move(scripted);
  }
  World* w = world_.get();
  // A callback is posted to the world as a message instead of calling into an object from inside
  // the host.
  host_->setCallbackSink([w](std::string object, std::string op, std::string arg) {
    w->postMessage(std::move(object), std::move(op), std::move(arg));
  });
  // The host reaches only its callbacks; a refusal is written on the main thread, each frame.
  host_->allowCallbacks(options_.hostCallbacks);
  world_->addSystem(SystemPhase::Frame, [w, h = host_.get()] {
    for (const std::string& line : h->takeRefusals()) w->log().error(line);
  });
  calendar_ = std::make_unique<Calendar>(options_.locale, options_.today);

  world_->provide<PreferenceStore>(store_.get());
  world_->provide<HostBridge>(host_.get());
  world_->provide<Calendar>(calendar_.get());
  // The world is given the address of screen_, so a later setScreen() changes the value behind
  // that same pointer.
  screen_ = options_.screen;
  world_->provide<Screen>(&screen_);
  ui_ = installUi(*world_);
}

GameApp::~GameApp() {
  // The objects go first, while every service they may touch is still there; then the
  // services (which withdraw themselves from the world), then the world itself (last member).
  world_->close();
}

ScriptedHost& GameApp::host() {
  if (!scriptedHost_) throw std::logic_error("this app runs another host than the scripted one");
  return *scriptedHost_;
}

void GameApp::boot() {
  const auto order = scenes_->buildOrder();
  // An empty build order has no front() to load, so it is refused before the access.
  if (order.empty()) throw LoadError("the build has no scenes");
  world_->loadSceneNow(order.front());
  world_->log().info("scene " + order.front() + " loaded");
}

}  // namespace horde
