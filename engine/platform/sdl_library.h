#pragma once
// Shared start and stop of SDL for the window and the audio output: SDL itself (and its D-Bus
// connection) is shut down when the last user lets go, so nothing of it outlives the game.
#include <cstdint>
#include <string>

namespace horde::sdl {

// Starts the subsystems (SDL_INIT_* flags); false with SDL's reason in `error`.
bool acquire(uint32_t subsystems, std::string& error);
// Stops them; the last release quits SDL.
void release(uint32_t subsystems);

}  // namespace horde::sdl
