#pragma once
// The running game without its window: the world, the scene files, the preference store, the
// host and the calendar, wired together and booted at the build's first scene.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/data/scene_files.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/preference_store.h"

namespace horde {

class UiSystem;
class AnimControllerLibrary;
class AudioSystem;
class RenderAssets;
class AudioOutput;
class PhysicsWorld;

// The operations of the app services that the host calls back; no other is delivered.
std::vector<std::string> appServicesCallbacks();

struct GameOptions {
  uint64_t seed = 20261223;          // the one random generator's seed
  double frameSeconds = 1.0 / 60;    // fixed frame time of headless runs
  std::filesystem::path dataDir{};   // preference store folder; empty: the user's data folder
  bool memoryStore = false;          // keep preferences in memory only (tests)
  std::filesystem::path assets{};    // assets root; empty: the default
  std::optional<CivilDate> today{};  // fixes the calendar date
  std::string locale{};              // culture of the long date text; empty: the process's
  bool echoLog = true;               // debug log also on stderr
  std::string appServicesObject = "UIData";  // the object the host's callbacks address
  // The operations the host's callbacks may reach; any other is refused with an error line.
  std::vector<std::string> hostCallbacks = appServicesCallbacks();
  Screen screen{};  // screen size in pixels (headless: fixed)
  // Makes the sound output (the desktop's device); empty: silent.
  std::function<std::unique_ptr<AudioOutput>()> audioOutput{};
  // Makes the host bridge (the desktop's simulated host, the JNI host) once the world's classes
  // are registered; empty: the scripted host of headless runs, which the driver commands.
  std::function<std::unique_ptr<HostBridge>(World&)> host{};
};

class GameApp {
 public:
  // Sets everything up; throws LoadError if the assets cannot be read.
  explicit GameApp(GameOptions options);
  ~GameApp();

  // Loads the build's first scene (the boot scene); throws LoadError if it cannot be loaded.
  void boot();
  // One frame of the fixed frame time.
  void frame() { world_->frame(options_.frameSeconds); }

  World& world() { return *world_; }
  SceneFiles& scenes() { return *scenes_; }
  PreferenceStore& store() { return *store_; }
  // The scripted host; throws std::logic_error when GameOptions::host made another one.
  ScriptedHost& host();
  // The host the game talks to, whichever it is.
  HostBridge& hostBridge() { return *host_; }
  Calendar& calendar() { return *calendar_; }
  const GameOptions& options() const { return options_; }
  // The screen the world sees (the desktop follows its window with it).
  void setScreen(Screen s) { screen_ = s; }

 private:
  GameOptions options_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneFiles> scenes_;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<HostBridge> host_;
  ScriptedHost* scriptedHost_ = nullptr;  // host_ when it is the scripted host
  std::unique_ptr<Calendar> calendar_;
  Screen screen_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<AnimControllerLibrary> anim_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<RenderAssets> render_;
  std::unique_ptr<PhysicsWorld> physics_;
};

// Registers every component class the scenes may name (engine and game).
void registerAllClasses(ClassRegistry& classes);

}  // namespace horde
