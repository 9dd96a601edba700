/*
 * Registers the audio component class and builds the audio service; the world gets a raw pointer
 * to it while the returned unique_ptr owns it.
 */
#include "engine/audio/audio_module.h"

#include "engine/audio/audio_source.h"

namespace horde {

void registerAudioClasses(ClassRegistry& classes) {
  classes.add<AudioSource>("AudioSource");
}

std::unique_ptr<AudioSystem> installAudio(World& world, AssetRoot root,
                                          std::unique_ptr<AudioOutput> output) {
  auto audio = std::make_unique<AudioSystem>(std::move(root), std::move(output));
  world.provide<AudioSystem>(audio.get());
  return audio;
}

}  // namespace horde
