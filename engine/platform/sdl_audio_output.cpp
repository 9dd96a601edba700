/*
 * Feeds an SDL audio device from an AudioMixer: SDL's audio thread pulls samples through callback,
 * while the caller's play, stop and volume calls go to the same mixer.
 */
#include "engine/platform/sdl_audio_output.h"

#include <SDL.h>

#include "engine/platform/audio_mixer.h"
#include "engine/platform/sdl_library.h"

namespace horde {

SdlAudioOutput::SdlAudioOutput() {
  std::string why;
  if (!sdl::acquire(SDL_INIT_AUDIO, why)) {
    problem_ = "no audio: " + why;
    // stop and setMasterVolume use the mixer unchecked, so one is made even without sound.
    mixer_ = std::make_unique<AudioMixer>(48000);
    return;
  }
  started_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  // The mixer is made once the rate is known; the callback does not run before unpausing.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  // Only the rate may differ from the request, so callback can rely on stereo floats.
  mixer_ = std::make_unique<AudioMixer>(device_ ? have.freq : 48000);
  if (!device_) {
    problem_ = std::string("no audio device: ") + SDL_GetError();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closing ends the callbacks before the mixer they use is destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  if (started_) sdl::release(SDL_INIT_AUDIO);
}

void SdlAudioOutput::callback(void* self, unsigned char* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // Bytes to stereo frames: 8192 / (2 * 4) = 1024.
  out->mixer_->mix(reinterpret_cast<float*>(stream),
                   static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

void SdlAudioOutput::play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  if (device_) mixer_->play(voice, clip, volume, loop);
}

void SdlAudioOutput::stop(VoiceId voice) {
  mixer_->stop(voice);
}

void SdlAudioOutput::setMasterVolume(float v) {
  mixer_->setMasterVolume(v);
}

}  // namespace horde
