// Host callbacks: any object, operation and argument text reaches the app services or an error
// line, never a crash; coins are paid only in whole rewards and the kept object stays.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "game/match/pref_keys.h"
#include "game/platform/register_platform.h"
#include "game/platform/ui_data.h"

namespace horde::fuzz {

namespace {

// The build's scenes, all empty: a reward that loads the match finds a scene to load.
struct EmptyScenes : SceneSource {
  std::vector<std::string> buildOrder() const override { return {"boot", "main", "game"}; }
  std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                         std::atomic<float>* progress) override {
    // The caller may pass no progress counter. With one, loading is reported as complete at once,
    // as there is nothing to read.
    if (progress) progress->store(1.0f);
    auto p = std::make_unique<PreparedScene>();
    p->name = name;
    return p;
  }
  // No scene brings objects of its own, so the UIData object made by feedHostCallbacks is the only
  // one set up for callbacks to reach.
  std::vector<SceneObject*> build(World&, PreparedScene&) override { return {}; }
};

struct Callback {
  std::string object, op, arg;
};

// One callback per line that is not empty; an empty line runs a frame after the one before it.
std::vector<Callback> splitCallbacks(std::string_view text, std::vector<bool>& frameAfter) {
  std::vector<Callback> out;
  size_t start = 0;
  // The bound is inclusive, so a text ending in a newline yields one last empty line: "A\n" gives
  // the callback "A" with a frame after it.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.empty()) {
      // Empty lines before the first callback have nothing to mark and are dropped; several in a
      // row still ask for one frame.
      if (!frameAfter.empty()) frameAfter.back() = true;
    } else {
      const size_t t1 = line.find('\t');
      // Only the first two tabs separate fields, so later ones stay in the argument:
      // "A<TAB>b<TAB>c<TAB>d" gives object "A", operation "b" and argument "c<TAB>d".
      const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
      Callback c;
      c.object = std::string(line.substr(0, t1));
      // Without a second tab t2 is npos and the length becomes huge; substr cuts it to the end of
      // the line, so the operation takes the rest.
      if (t1 != std::string_view::npos) c.op = std::string(line.substr(t1 + 1, t2 - t1 - 1));
      if (t2 != std::string_view::npos) c.arg = std::string(line.substr(t2 + 1));
      out.push_back(std::move(c));
      // Pushed together with the callback, so that frameAfter[i] always belongs to callbacks[i].
      frameAfter.push_back(false);
    }
    start = end + 1;
  }
  return out;
}

size_t errorsWith(const Log& log, std::string_view needle) {
  return static_cast<size_t>(std::count_if(log.lines().begin(), log.lines().end(), [&](auto& l) {
    return l.level == LogLevel::Error && l.text.starts_with(needle);
  }));
}

}  // namespace

int feedHostCallbacks(const uint8_t* data, size_t size) {
  std::vector<bool> frameAfter;
  const std::vector<Callback> callbacks =
      splitCallbacks(std::string_view(reinterpret_cast<const char*>(data), size), frameAfter);

  // The statics outlive a world, so they are cleared before and after each input to keep one input
  // from influencing the next.
  UIData::resetStatics();
  MemoryStore store;
  ScriptedHost host;
  Calendar calendar("en_US", CivilDate{2026, 3, 1});
  EmptyScenes scenes;
  {
    // The world lives in an inner block: it goes before the store, host, calendar and scenes it
    // holds pointers to, and the instance check after the block needs it gone.
    World world({.seed = 5, .echoLog = false});
    registerPlatformClasses(world.classes());
    world.setSceneSource(&scenes);
    world.provide<PreferenceStore>(&store);
    world.provide<HostBridge>(&host);
    world.provide<Calendar>(&calendar);
    // The sink refers to the world, but the host outlives it, so the sink is emptied at the end of
    // the block.
    host.setCallbackSink([&world](std::string o, std::string op, std::string arg) {
      world.postMessage(std::move(o), std::move(op), std::move(arg));
    });
    world.loadSceneNow("boot");
    world.beginBatch();
    SceneObject& app = world.createObject("UIData");
    UIData& services = app.addComponent<UIData>();
    services.DontDestroyObject = app.ref();
    world.commitBatch();
    const ObjectRef kept = app.ref();
    store.setString("untouched", "kept");

    size_t strays = 0, rewards = 0;
    for (size_t i = 0; i < callbacks.size(); ++i) {
      const Callback& c = callbacks[i];
      host.send(c.object, c.op, c.arg);
      if (c.object != "UIData") ++strays;
      // Counted by operation alone, even when the object is a stray one, so this is an upper limit
      // on the rewards paid and not an exact number.
      if (c.op == "MainAddCoinJava" || c.op == "GameAddCoinJava") ++rewards;
      if (frameAfter[i]) world.frame(0.02);
    }
    // Callbacks sent since the last requested frame get their frames here, before the results are
    // judged.
    world.frame(0.02);
    world.frame(0.02);

    check(kept.get() != nullptr, "the app services object is gone");
    check(UIData::_Instance == &services, "the app services instance changed");
    check(errorsWith(world.log(), "host callback ") == strays,
          "not every callback to another object gave one error line");
    const int coins = store.getInt(prefs::kCoin);
    // A reward is worth 50 coins. After two reward callbacks the store may hold 0, 50 or 100, but
    // neither 70 nor 150.
    check(coins >= 0 && coins % 50 == 0, "coins paid outside whole rewards");
    check(static_cast<size_t>(coins) <= 50 * rewards, "more coins paid than rewards sent");
    check(services.JiangShiNum == 2 || services.JiangShiNum == 4, "a starting size not 2 or 4");
    check(services.Switch == 1, "the ad switch left at another value than 1");
    check(store.getString("untouched") == "kept", "an unrelated stored value changed");
    host.setCallbackSink({});
  }
  check(UIData::_Instance == nullptr, "the instance outlived its world");
  UIData::resetStatics();
  return 0;
}

}  // namespace horde::fuzz
