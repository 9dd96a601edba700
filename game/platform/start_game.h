#pragma once
// The loading screen: loads the next scene of the build (the menu) in the background while the
// bar fills one percent a frame, never ahead of the real load; 3 s after the bar is full the
// start button replaces the progress display, and pressing it lets the loaded scene take over.
// 2 s after the screen starts, the host gets the start notice.
#include <cstdint>
#include <memory>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace horde {

class StartGame : public Component {
 public:
  CompRef<Image> processBar;  // its fill amount shows nowprocess
  // The background load; none until the load sequence starts. (A load handle has no scene
  // form, so it is not a declared field.)
  std::shared_ptr<AsyncSceneLoad> async;
  uint32_t nowprocess = 0;  // shown progress in percent
  CompRef<Button> Btn;      // start button, hidden until the bar has been full for 3 s
  ObjectRef JinDu;          // the progress display

  // Start button: lets the loaded scene take over.
  void StarLoadScene();
  // Shows the start button and hides the progress display.
  void Show();
  // The start notice through the app services.
  void KelvoStarJava();

  void onStart() override;
  void onUpdate() override;

  static void describe(ClassBuilder<StartGame>& b);

 private:
  Task loadScene();
  bool showScheduled_ = false;
};

}  // namespace horde
