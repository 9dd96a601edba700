#pragma once
// A quiet world with the presentation classes, the animation, audio, look and UI modules over a
// throwaway assets root, and a screen the test can resize.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/core/screen.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/presentation/register_presentation.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() {
    ClassRegistry& c = world.classes();
    registerUiClasses(c);
    registerAnimClasses(c);
    registerAudioClasses(c);
    registerRenderClasses(c);
    registerPresentationClasses(c);
    anim = installAnimation(world, AssetRoot(assets.path()));
    registerPresentationBehaviours(anim->behaviours());
    audio = installAudio(world, AssetRoot(assets.path()));
    render = installRender(world, AssetRoot(assets.path()));
    world.provide<Screen>(&screen);
    ui = installUi(world);
  }

  // Runs frames of 1/60 s until the game clock has advanced by `seconds`.
  void run(double seconds) {
    const double end = world.time() + seconds;
    while (world.time() < end - 1e-9) world.frame(1.0 / 60);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
  }
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  // The services outlive the world; the UI system goes first.
  std::unique_ptr<AnimControllerLibrary> anim;
  std::unique_ptr<AudioSystem> audio;
  std::unique_ptr<RenderAssets> render;
  Screen screen;
  World world{{.echoLog = false}};
  std::unique_ptr<UiSystem> ui;
};

}  // namespace horde::test
