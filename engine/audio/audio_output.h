#pragma once
// Where sounds are heard. The desktop build implements it over the audio device; headless runs
// use the silent one. A voice is one playing of one clip, named by the audio system so that it
// can be stopped again (several sources play at the same time).
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace horde {

using VoiceId = uint64_t;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts `clip` from its beginning as `voice`; volume 0..1.
  virtual void play(VoiceId voice, const AudioClip& clip, float volume, bool loop) = 0;
  // Stops the voice if it is still sounding.
  virtual void stop(VoiceId voice) = 0;
};

class SilentAudioOutput final : public AudioOutput {
 public:
  void play(VoiceId, const AudioClip&, float, bool) override {}
  void stop(VoiceId) override {}
};

}  // namespace horde
