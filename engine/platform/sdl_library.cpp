#include "engine/platform/sdl_library.h"

#include <mutex>

#include <SDL.h>

namespace horde::sdl {

namespace {
std::mutex mutex;
int users = 0;
}  // namespace

bool acquire(uint32_t subsystems, std::string& error) {
  std::lock_guard lock(mutex);
  // SDL_Quit then closes SDL's D-Bus connection too, instead of leaving it to the process end.
  if (users == 0) SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
  if (SDL_InitSubSystem(subsystems) != 0) {
    error = SDL_GetError();
    return false;
  }
  ++users;
  return true;
}

void release(uint32_t subsystems) {
  std::lock_guard lock(mutex);
  SDL_QuitSubSystem(subsystems);
  if (--users == 0) SDL_Quit();
}

}  // namespace horde::sdl
