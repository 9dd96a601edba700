#pragma once
// Wiring of the audio module into a game: its component class and its service.
#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace horde {

// Registers `AudioSource`.
void registerAudioClasses(ClassRegistry& classes);

// Makes the audio service over `root` (a null output is silent) and provides it to the world;
// the caller keeps it alive longer than the world.
std::unique_ptr<AudioSystem> installAudio(World& world, AssetRoot root,
                                          std::unique_ptr<AudioOutput> output = nullptr);

}  // namespace horde
