/*
 * Opens the SDL window with its OpenGL context and turns SDL events into calls on a WindowEvents
 * sink. The constructor takes the SDL subsystems, the window and the context in that order.
 * pollEvents and waitEvents both feed events one by one to handle, which keeps the state in Impl
 * up to date (focus, pads, finger numbers, stick position) and calls the sink before it returns.
 * Keys and buttons the game has no name for are dropped on the way.
 */
#include "engine/platform/desktop_window.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <SDL.h>

#include "engine/platform/sdl_library.h"

namespace horde {

namespace {

// SDL keycodes follow the keyboard layout, so Key::W is the key that types w, wherever it sits.
// Return and keypad Enter share Key::Enter, so releasing either one reports Enter as up. nullopt
// makes handle drop the key.
std::optional<Key> keyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_a:
      return Key::A;
    case SDLK_d:
      return Key::D;
    case SDLK_s:
      return Key::S;
    case SDLK_w:
      return Key::W;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_F11:
      return Key::F11;
    default:
      return std::nullopt;
  }
}

// Buttons without a GamepadButton, such as the D-pad, give nullopt, and handle then tells the sink
// nothing.
std::optional<GamepadButton> buttonOf(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    default:
      return std::nullopt;
  }
}

// The same mask goes to acquire and to release, because SDL counts its users per subsystem and the
// two have to balance.
constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

}  // namespace

// Keeps the SDL types out of the header, so code that includes it does not need SDL.
struct DesktopWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Assumed true until the first focus event; after that it changes only when handle sees one.
  bool focused = true;
  // Keyed by instance id, because that is what a removal event carries; an added event carries a
  // device index instead.
  std::unordered_map<SDL_JoystickID, SDL_GameController*> pads;
  std::unordered_map<SDL_FingerID, int> fingers;  // touch finger -> pointer 1..9
  // The left stick before dead zone and clamping, y already up. SDL reports each axis in its own
  // event, so the other axis has to be remembered to judge the whole tilt.
  float stickX = 0, stickY = 0;
};

DesktopWindow::DesktopWindow(const WindowDef& def) : impl_(std::make_unique<Impl>()) {
  // The hint is a double negative: "0" leaves high-DPI allowed. Both hints are set before video
  // starts, so they already hold when the window is made.
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
  std::string why;
  if (!sdl::acquire(kSubsystems, why)) throw std::runtime_error("no display: " + why);
  // Without a display SDL falls back to drawing nowhere; a player would see nothing, so that
  // only goes when asked for by name (SDL_VIDEODRIVER).
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL returns null when no video driver is running, and a std::string must not be built from
  // null.
  const std::string name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name == "evdev") &&
      !SDL_getenv("SDL_VIDEODRIVER")) {
    // A throwing constructor never reaches the destructor, so each failure from here on gives back
    // what was taken so far, newest first.
    sdl::release(kSubsystems);
    throw std::runtime_error("no display (DISPLAY or WAYLAND_DISPLAY is not set)");
  }
  // SDL applies these attributes when it creates a window and context, so they have to come before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // With ALLOW_HIGHDPI the drawable can have more pixels than the window has points; handle scales
  // mouse positions for that.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= def.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // The desktop kind of fullscreen keeps the screen's current mode; toggleFullscreen uses the same
  // flag.
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl_->window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
  if (!impl_->window) {
    // Copied before the cleanup, since later SDL calls may replace or clear the error text.
    const std::string why = SDL_GetError();
    sdl::release(kSubsystems);
    throw std::runtime_error("no window: " + why);
  }
  impl_->context = SDL_GL_CreateContext(impl_->window);
  if (!impl_->context) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(impl_->window);
    sdl::release(kSubsystems);
    throw std::runtime_error("no OpenGL 3.3 core context: " + why);
  }
  // The swap interval below belongs to the current context, so this comes first.
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  // Adaptive vsync where the driver has it, else plain vsync.
  if (def.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  // The starting interval is up to the driver, so having no vsync must be asked for too.
  if (!def.vsync) SDL_GL_SetSwapInterval(0);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (SDL_GameController* c = SDL_GameControllerOpen(i))
        impl_->pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

// The context goes before the window it was made for, and release comes last because it may shut
// SDL down entirely.
DesktopWindow::~DesktopWindow() {
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
  SDL_GL_DeleteContext(impl_->context);
  SDL_DestroyWindow(impl_->window);
  sdl::release(kSubsystems);
}

void DesktopWindow::pollEvents(WindowEvents& sink) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(&e, sink);
}

// SDL_WaitEventTimeout takes the first event off the queue, so it is handled here before the rest
// are polled; otherwise it would be lost. On a timeout the sink is not called.
void DesktopWindow::waitEvents(WindowEvents& sink, int timeoutMs) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeoutMs)) {
    handle(&e, sink);
    pollEvents(sink);
  }
}

void DesktopWindow::handle(const void* event, WindowEvents& sink) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  int ww = 1, wh = 1, dw = 1, dh = 1;
  // Asked again for each event, as a resize or a move to another screen can change the ratio
  // between two events.
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
  // Mouse positions come in window points; the game works in drawable pixels.
  const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
  // A 1280 x 720 window with a 2560 x 1440 drawable gives 1440 / 720 = 2, so mouse y 100 becomes
  // pixel 200. The max keeps a zero-sized window from dividing by zero.
  const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
  switch (e.type) {
    case SDL_QUIT:
      sink.onQuit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // SIZE_CHANGED also comes when the program changes the size itself, as a fullscreen switch
        // does. The event's own numbers are window points, so the drawable size is sent instead.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          sink.onResize(dw, dh);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // Stored before the sink is called, so a hook that asks focused() gets the new answer.
          impl_->focused = true;
          sink.onFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          impl_->focused = false;
          sink.onFocus(false);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          // The zeros are no real position: a Cancel only says that pointer 0 is gone.
          sink.onPointer(PointerPhase::Cancel, 0, 0, 0);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Keycode k = e.key.keysym.sym;
      // The shortcut takes only the first press, so holding the key does not flip the window back
      // and forth. The sink misses that press but still gets the release.
      if (down && !e.key.repeat &&
          (k == SDLK_F11 ||
           ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))) {
        toggleFullscreen();
        break;
      }
      // Drops auto-repeat, so the sink gets one down per press however long the key is held.
      if (e.key.repeat) break;
      if (auto key = keyOf(k)) sink.onKey(*key, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      sink.onPointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                     static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy, 0);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      sink.onPointer(PointerPhase::Move, static_cast<float>(e.motion.x) * sx,
                     static_cast<float>(e.motion.y) * sy, 0);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int pointer = 0;
      // A finger keeps its number from down to up, so the sink can follow several touches at once.
      if (auto it = impl_->fingers.find(e.tfinger.fingerId); it != impl_->fingers.end()) {
        pointer = it->second;
      } else if (e.type == SDL_FINGERDOWN) {
        // Takes the lowest free number: with 1 and 3 in use, the next finger gets 2. Zero means
        // none found yet, which works because 0 belongs to the mouse.
        for (int p = 1; p <= 9 && !pointer; ++p) {
          bool used = false;
          for (auto& [f, q] : impl_->fingers) used = used || q == p;
          if (!used) pointer = p;
        }
        if (!pointer) break;  // more than nine fingers: ignore the rest
        impl_->fingers[e.tfinger.fingerId] = pointer;
      } else {
        // A move or lift of a finger that never got a number, such as a tenth one, ends here.
        break;
      }
      // SDL gives finger positions as fractions of the window, so they scale by the drawable size
      // and not by sx and sy: 0.5 across 2560 pixels is 1280.
      const float x = e.tfinger.x * static_cast<float>(dw),
                  y = e.tfinger.y * static_cast<float>(dh);
      if (e.type == SDL_FINGERDOWN) {
        sink.onPointer(PointerPhase::Down, x, y, pointer);
      } else if (e.type == SDL_FINGERMOTION) {
        sink.onPointer(PointerPhase::Move, x, y, pointer);
      } else {
        sink.onPointer(PointerPhase::Up, x, y, pointer);
        sink.onPointer(PointerPhase::Cancel, x, y, pointer);  // no hover on glass
        // Gives the number back; lifted fingers would otherwise go on holding one of the nine.
        impl_->fingers.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
        impl_->pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = impl_->pads.find(e.cdevice.which); it != impl_->pads.end()) {
        SDL_GameControllerClose(it->second);
        impl_->pads.erase(it);
        // Without this, a tilt held while the pad was pulled could go on steering. The stick state
        // is shared by all pads, so removing one centres the stick for the others too, until their
        // next axis event.
        impl_->stickX = impl_->stickY = 0;
        sink.onGamepadStick(0, 0);
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // SDL's range is -32768 to 32767, so a full negative push lands just beyond -1; the division
      // by length below brings it back.
      const float v = static_cast<float>(e.caxis.value) / 32767.0f;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        impl_->stickX = v;
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        impl_->stickY = -v;  // SDL's y is down
      else
        break;
      // A radial dead zone keeps a resting stick from creeping.
      const float len = std::hypot(impl_->stickX, impl_->stickY);
      // A tilt of (0.1, 0.1) has length 0.14 and counts as centred. Beyond the zone values are not
      // stretched, so output starts at 0.2. A corner reading of (1, 1) has length 1.41 and becomes
      // about (0.71, 0.71), while shorter tilts pass unchanged.
      if (len < 0.2f)
        sink.onGamepadStick(0, 0);
      else
        sink.onGamepadStick(impl_->stickX / std::max(len, 1.0f),
                            impl_->stickY / std::max(len, 1.0f));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto b = buttonOf(e.cbutton.button))
        sink.onGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    default:
      break;
  }
}

void DesktopWindow::swap() {
  SDL_GL_SwapWindow(impl_->window);
}

void DesktopWindow::drawableSize(int& w, int& h) const {
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
}

// Asks SDL for the current state, so it also works for a window that started fullscreen. The new
// size reaches the sink later as a resize event.
void DesktopWindow::toggleFullscreen() {
  const bool on = fullscreen();
  SDL_SetWindowFullscreen(impl_->window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The flag holds two bits, one of them SDL's plain fullscreen bit, so this is true for either kind
// of fullscreen.
bool DesktopWindow::fullscreen() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool DesktopWindow::focused() const {
  return impl_->focused;
}

// Time zero is the first call, not program start. The static is set before the second reading, so
// the unsigned difference cannot wrap, and subtracting whole ticks before converting keeps the
// precision.
double DesktopWindow::seconds() {
  static const Uint64 start = SDL_GetPerformanceCounter();
  return static_cast<double>(SDL_GetPerformanceCounter() - start) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace horde
