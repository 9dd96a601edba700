#pragma once
// The desktop game: the window, the renderer, sound and input around a booted GameApp, and
// the screenshot mode used by tests and docs:
//   horde [--fullscreen] [--no-vsync] [--volume V] [--stats]
//   horde --screenshot FILE --frames N [--scene NAME] [--screen WxH] [--demo]
// --demo lets a demonstration pilot steer the horde and follow it with the camera.
// A screenshot run draws N frames of the fixed frame time, writes frame N as a PNG and exits.
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace horde {

struct DesktopOptions {
  std::string screenshot;  // PNG to write; empty plays normally
  int frames = 1;          // screenshot: frames to draw before the picture
  std::string scene;       // screenshot: scene loaded after booting
  bool fullscreen = false;
  bool vsync = true;
  float volume = 0.8f;  // master volume 0..1
  bool stats = false;   // frame time and draw calls on stderr every second
  bool demo = false;    // the demonstration pilot plays (app/desktop/demo_pilot.h)
};

// Takes the desktop's own flags out of `args` (so the rest goes to parseCommandLine); throws
// std::invalid_argument naming a bad flag.
DesktopOptions takeDesktopFlags(std::vector<std::string>& args);
std::string desktopUsage();
// Fits the game options to a desktop run: the sound device as the audio output (screenshots
// stay silent).
void configureDesktop(GameOptions& game, const DesktopOptions& desktop);
// Opens the window and runs the booted app until the window closes (or the screenshot is
// written); the process's exit code.
int runDesktop(GameApp& app, const DesktopOptions& desktop);

}  // namespace horde
