// The loading screen frame by frame, over a scene source whose background load the test holds
// and releases: the bar's pace and cap, the start button 3 s after the bar is full (once), the
// switch only on the press, the start notice 2 s after start, failed loads, and PageBoot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/game_app.h"
#include "engine/data/scene_files.h"
#include "engine/host/scripted_host.h"
#include "engine/locale/calendar.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/platform/start_game.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// The scene files, except that the background read of `gated` reports `report` and then waits
// until the test opens the gate.
class GatedSource : public SceneSource {
 public:
  GatedSource(SceneFiles& files, std::string gated) : files_(files), gated_(std::move(gated)) {}

  std::vector<std::string> buildOrder() const override { return files_.buildOrder(); }
  std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                         std::atomic<float>* progress) override {
    if (name != gated_ || !progress) return files_.prepare(name, progress);
    progress->store(report);
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    struct Returned {
      GatedSource& s;
      ~Returned() {
        s.returned_ = true;
        s.changed_.notify_all();
      }
    } returned{*this};
    auto prepared = files_.prepare(name, nullptr);
    progress->store(1.0f);
    return prepared;
  }
  std::vector<SceneObject*> build(World& world, PreparedScene& scene) override {
    return files_.build(world, scene);
  }

  // Waits until the background read has reported its progress and holds.
  void waitHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  // Lets the held read go on and waits until it has finished.
  void openAndWait() {
    std::unique_lock lock(mutex_);
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return returned_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  float report = 0;

 private:
  SceneFiles& files_;
  std::string gated_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, open_ = false, returned_ = false;
};

constexpr const char* kAppServices = R"(
  {"name": "UIData", "components": [{"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]},)";
constexpr const char* kLoadingScreen = R"(
  {"name": "Loading", "components": [{"type": "StartGame", "processBar": {"ref": "Ui/JinDu/Bar"},
    "Btn": {"ref": "Ui/Start"}, "JinDu": {"ref": "Ui/JinDu"}}]},
  {"name": "Ui", "children": [
    {"name": "JinDu", "children": [{"name": "Bar", "components": [
      {"type": "Image", "imageType": "filled", "fillAmount": 0}]}]},
    {"name": "Start", "components": [{"type": "Button"}]}]})";

std::string bootScene(bool appServices = true) {
  return std::string(R"({"objects": [)") + (appServices ? kAppServices : "") + kLoadingScreen +
         "]}";
}

class LoadingScreen : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  LoadingScreen() { UIData::resetStatics(); }
  ~LoadingScreen() override {
    if (source) source->open();  // a held read must end before the world joins it
    world.reset();
    UIData::resetStatics();
  }

  // Builds the app's world on a throwaway build and boots its first scene.
  void boot(const std::vector<std::string>& order = {"boot", "main"},
            const std::string& boot = bootScene(), const std::string& main = kMenu) {
    assets = std::make_unique<TempAssets>(order);
    assets->scene("boot", boot);
    assets->scene("main", main);
    world = std::make_unique<World>(WorldDef{.seed = 5, .echoLog = false});
    registerAllClasses(world->classes());
    files = std::make_unique<SceneFiles>(AssetRoot(assets->path()), world->classes());
    source = std::make_unique<GatedSource>(*files, "main");
    source->report = report;
    world->setSceneSource(source.get());
    world->setTemplateSource(files.get());
    world->provide<PreferenceStore>(&store);
    world->provide<HostBridge>(&host);
    world->provide<Calendar>(&calendar);
    world->loadSceneNow("boot");
  }
  void frame() { world->frame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

  // The reader thread marks its read done just after prepare returns: a moment for it to do so.
  static void letReaderFinish() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
  // Frames, with a real-time pause between them, until `done` holds (false after 20 s).
  template <class F>
  bool framesUntil(F done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  StartGame* screen() const {
    SceneObject* o = world->find("Loading");
    return o ? o->getComponent<StartGame>() : nullptr;
  }
  SceneObject& object(const std::string& path) const {
    for (SceneObject* o : world->objects())
      if (o->path() == path) return *o;
    throw std::runtime_error("no object " + path);
  }
  bool buttonShown() const { return object("Ui/Start").activeInHierarchy(); }
  float fill() const { return object("Ui/JinDu/Bar").getComponent<Image>()->fillAmount; }
  size_t starts() const {
    size_t n = 0;
    for (const auto& c : host.calls())
      if (c.method == "JavaStar") ++n;
    return n;
  }
  int errors(std::string_view needle) const {
    int n = 0;
    for (const LogLine& l : world->log().lines())
      if (l.level == LogLevel::Error && l.text.find(needle) != std::string::npos) ++n;
    return n;
  }

  static constexpr const char* kMenu = R"({"objects": [{"name": "MenuMarker"}]})";
  float report = 0;
  MemoryStore store;
  ScriptedHost host;
  Calendar calendar{"en_US", CivilDate{2026, 3, 1}};
  std::unique_ptr<TempAssets> assets;
  std::unique_ptr<World> world;
  std::unique_ptr<SceneFiles> files;
  std::unique_ptr<GatedSource> source;
};

TEST_F(LoadingScreen, AnInstantLoadStillFillsOnePercentAFrame) {
  boot();
  frame();  // the screen starts its load
  ASSERT_NE(screen()->async, nullptr);
  EXPECT_FALSE(buttonShown());
  source->openAndWait();
  frame();  // the load's progress is taken at the end of this frame
  EXPECT_EQ(screen()->nowprocess, 0u);
  for (uint32_t p = 1; p <= 100; ++p) {
    frame();
    ASSERT_EQ(screen()->nowprocess, p);
    ASSERT_FLOAT_EQ(fill(), static_cast<float>(p) / 100);
  }
  frames(50);
  EXPECT_EQ(screen()->nowprocess, 100u);
  // 3 s after the first full frame: the button replaces the progress display.
  seconds(3.0 - 50 * kFrame - 0.05);
  EXPECT_FALSE(buttonShown());
  EXPECT_TRUE(object("Ui/JinDu").activeSelf());
  seconds(0.1);
  EXPECT_TRUE(buttonShown());
  EXPECT_FALSE(object("Ui/JinDu").activeSelf());
}

TEST_F(LoadingScreen, TheBarWaitsForTheLoad) {
  report = 0.456f / 0.9f;  // the world shows a held load's work as 0.9 of it: 0.456
  boot();
  frame();
  source->waitHeld();
  frames(200);
  EXPECT_EQ(screen()->nowprocess, 45u);
  EXPECT_FLOAT_EQ(fill(), 0.45f);
  EXPECT_FALSE(buttonShown());
  source->openAndWait();
  frames(60);
  EXPECT_EQ(screen()->nowprocess, 100u) << "from 45 one percent a frame";
}

TEST_F(LoadingScreen, ShowRunsOnce) {
  boot();
  frame();
  source->openAndWait();
  seconds(6);
  ASSERT_TRUE(buttonShown());
  // Hidden again by hand: a Show scheduled in every full frame would keep bringing it back.
  object("Ui/Start").setActive(false);
  seconds(10);
  EXPECT_FALSE(buttonShown());
}

TEST_F(LoadingScreen, OnlyThePressSwitchesScene) {
  boot();
  frame();
  Button* start = object("Ui/Start").getComponent<Button>();
  EXPECT_FALSE(start->click()) << "hidden until ready";
  source->openAndWait();
  letReaderFinish();
  seconds(20);
  EXPECT_EQ(world->sceneName(), "boot");
  EXPECT_EQ(world->find("MenuMarker"), nullptr);
  ASSERT_TRUE(start->click());
  EXPECT_EQ(world->sceneName(), "boot") << "the switch comes at the end of a frame";
  ASSERT_TRUE(framesUntil([&] { return world->sceneName() == "main"; }));
  EXPECT_NE(world->find("MenuMarker"), nullptr);
  EXPECT_EQ(world->find("Loading"), nullptr);
  EXPECT_NE(world->find("UIData"), nullptr) << "the app services stay";
}

TEST_F(LoadingScreen, StartNoticeTwoSecondsAfterStartEvenWhileLoading) {
  boot();
  UIData::_Instance->Switch = 0;
  seconds(1.95);
  EXPECT_EQ(starts(), 0u);
  seconds(0.1);
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(UIData::_Instance->Switch, 1);
  EXPECT_LT(screen()->nowprocess, 100u) << "the load is still held";
  source->openAndWait();
  seconds(10);
  EXPECT_EQ(starts(), 1u);
}

TEST_F(LoadingScreen, NoNextSceneLeavesTheScreenWaiting) {
  boot({"boot"});
  seconds(10);
  EXPECT_GE(errors("no scene at build position 1"), 1);
  EXPECT_EQ(screen()->nowprocess, 0u);
  EXPECT_FALSE(buttonShown());
  EXPECT_EQ(starts(), 1u);
}

TEST_F(LoadingScreen, ABrokenMenuNeverOffersTheStartButton) {
  boot({"boot", "main"}, bootScene(), R"({"objects": [)");
  frame();
  source->openAndWait();
  ASSERT_TRUE(framesUntil([&] { return screen()->async->failed(); }));
  seconds(10);
  EXPECT_EQ(errors("background load of 'main' failed"), 1);
  EXPECT_LT(screen()->nowprocess, 100u);
  EXPECT_FALSE(buttonShown());
  EXPECT_EQ(world->sceneName(), "boot");
}

TEST_F(LoadingScreen, WithoutAppServicesTheNoticeIsAnErrorLine) {
  boot({"boot", "main"}, bootScene(false));
  seconds(2.1);
  EXPECT_EQ(errors("no UIData; the start notice is not sent"), 1);
  EXPECT_THAT(host.calls(), IsEmpty());
}

TEST_F(LoadingScreen, PageBootGoesStraightToTheMenu) {
  boot({"boot", "main"},
       R"({"objects": [{"name": "Boot", "components": [{"type": "PageBoot"}]}]})");
  EXPECT_EQ(world->sceneName(), "boot");
  frame();
  EXPECT_EQ(world->sceneName(), "main");
  EXPECT_NE(world->find("MenuMarker"), nullptr);
}

}  // namespace
}  // namespace horde::test
