#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (resizable, high-DPI
// aware, vsync), its events turned into the game's terms, and a fullscreen toggle (F11 or
// Alt+Enter, handled here). Positions are drawable pixels (origin top left), so on a high-DPI
// screen they match what the renderer draws.
#include <memory>
#include <string>

#include "engine/core/input.h"

namespace horde {

struct WindowDef {
  std::string title = "Horde";
  int width = 1280, height = 720;  // window size in screen points
  bool hidden = false;             // screenshots and benchmarks: no window on the desktop
  bool vsync = true;
  bool fullscreen = false;
};

enum class PointerPhase { Down, Move, Up, Cancel };
enum class GamepadButton { A, B, X, Y, Start, Back, LeftShoulder, RightShoulder };

// Receives the window's events; every hook is optional.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void onQuit() {}
  virtual void onResize(int drawableWidth, int drawableHeight) {
    (void)drawableWidth, (void)drawableHeight;
  }
  virtual void onFocus(bool focused) { (void)focused; }
  // Only keys the game knows (engine/core/input.h).
  virtual void onKey(Key key, bool down) { (void)key, (void)down; }
  // Mouse is pointer 0, touches 1..9.
  virtual void onPointer(PointerPhase phase, float x, float y, int pointer) {
    (void)phase, (void)x, (void)y, (void)pointer;
  }
  // The left stick, each axis -1..1, y up; 0,0 when centred.
  virtual void onGamepadStick(float x, float y) { (void)x, (void)y; }
  virtual void onGamepadButton(GamepadButton button, bool down) { (void)button, (void)down; }
};

class DesktopWindow {
 public:
  // Throws std::runtime_error when no display or no OpenGL 3.3 core context can be had.
  explicit DesktopWindow(const WindowDef& def);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Delivers every pending event.
  void pollEvents(WindowEvents& sink);
  // Waits up to `timeoutMs` for an event, then delivers what is pending.
  void waitEvents(WindowEvents& sink, int timeoutMs);
  void swap();
  void drawableSize(int& width, int& height) const;
  void toggleFullscreen();
  bool fullscreen() const;
  bool focused() const;
  // Monotonic seconds.
  static double seconds();

 private:
  struct Impl;
  void handle(const void* event, WindowEvents& sink);
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
