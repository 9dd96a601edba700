/*
 * Runs a background load, a bar animation and two timed calls side by side. onStart wires the
 * button, starts the load task and schedules the host notice; onUpdate moves the bar and schedules
 * Show once it is full. The shared load handle ties them together: the task creates it, onUpdate
 * reads its progress and the button releases it.
 */
#include "game/platform/start_game.h"

#include "game/platform/ui_data.h"

namespace horde {

namespace {
constexpr int kNextScene = 1;  // build position of the scene after the loading screen
constexpr double kNoticeSeconds = 2.0;
constexpr double kShowSeconds = 3.0;
constexpr uint32_t kFull = 100;
// A held-back load reports exactly this (the engine's float).
constexpr float kHeldProgress = 0.9f;
}  // namespace

void StartGame::describe(ClassBuilder<StartGame>& b) {
  b.field("processBar", &StartGame::processBar)
      .hidden("nowprocess", &StartGame::nowprocess)
      .field("Btn", &StartGame::Btn)
      .field("JinDu", &StartGame::JinDu)
      .op("StarLoadScene", &StartGame::StarLoadScene)
      .op("Show", &StartGame::Show)
      .op("KelvoStarJava", &StartGame::KelvoStarJava);
}

void StartGame::onStart() {
  if (Button* b = Btn.get()) {
    // The listener holds a CompRef and checks it on each press, so it does not call into a
    // component that is gone.
    b->addListener([self = CompRef<StartGame>(this)] {
      if (StartGame* s = self.get()) s->StarLoadScene();
    });
    b->object().setActive(false);
  } else {
    world().log().error("StartGame on '" + object().path() +
                        "': field Btn is not set; the loaded scene can never be started");
  }
  startTask(loadScene());
  invoke("KelvoStarJava", kNoticeSeconds);
}

Task StartGame::loadScene() {
  async = world().loadSceneAsync(kNextScene);
  // Keeps the loaded scene waiting until StarLoadScene allows it to take over.
  async->setAllowSceneActivation(false);
  while (!async->isDone() && !async->failed()) co_await nextFrame();
}

void StartGame::onUpdate() {
  // The handle does not exist until the load task has run its first step.
  if (!async) return;
  const float progress = async->progress();
  // Progress 0.5 caps the bar at 50. From 0.9 the cap jumps to 100, since a held-back load reports
  // no more than that and the bar would otherwise stop short of full.
  const uint32_t cap = progress < kHeldProgress ? static_cast<uint32_t>(progress * 100.0f) : kFull;
  // One step a frame, so even an instant load takes 100 updates to fill the bar.
  if (nowprocess < cap) nowprocess += 1;
  if (Image* bar = processBar.get())
    bar->setFillAmount(static_cast<float>(nowprocess) / static_cast<float>(kFull));
  // Once: a second run of Show would change nothing.
  if (nowprocess == kFull && !showScheduled_) {
    showScheduled_ = true;
    invoke("Show", kShowSeconds);
  }
}

void StartGame::Show() {
  if (Button* b = Btn.get()) b->object().setActive(true);
  if (SceneObject* d = JinDu.get()) d->setActive(false);
}

void StartGame::StarLoadScene() {
  if (async) async->setAllowSceneActivation(true);
}

void StartGame::KelvoStarJava() {
  if (UIData* app = UIData::_Instance)
    app->KelvoStar();
  else
    world().log().error("StartGame: no UIData; the start notice is not sent");
}

}  // namespace horde
