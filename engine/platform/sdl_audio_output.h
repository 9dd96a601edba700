#pragma once
// The desktop's sound: an AudioOutput over the SDL audio device, mixing every playing clip
// with a master volume. Without a usable device it stays silent and says why.
#include <memory>
#include <string>

#include "engine/audio/audio_output.h"

namespace horde {

class AudioMixer;

class SdlAudioOutput final : public AudioOutput {
 public:
  // Opens the default device (48 kHz stereo float, or what the device offers).
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
  void stop(VoiceId voice) override;

  // False when no device could be opened; problem() says why.
  bool open() const { return device_ != 0; }
  const std::string& problem() const { return problem_; }
  void setMasterVolume(float v);
  AudioMixer& mixer() { return *mixer_; }

 private:
  static void callback(void* self, unsigned char* stream, int bytes);
  uint32_t device_ = 0;
  bool started_ = false;  // SDL's audio subsystem is ours to release
  std::unique_ptr<AudioMixer> mixer_;
  std::string problem_;
};

}  // namespace horde
