#pragma once
// The software mixer behind the desktop audio output: clips decoded from PCM WAV files once and
// resampled to the device rate, voices that play them (looping or once) at their own volume,
// a master volume, and a clamped stereo float mix. Thread-safe: the game thread starts and
// stops voices while the audio thread mixes. No SDL here, so it is tested without a device.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_output.h"

namespace horde {

// Decoded samples: stereo interleaved floats at a fixed rate.
struct PcmClip {
  int sampleRate = 0;
  std::vector<float> samples;  // L R L R ...
  size_t frames() const { return samples.size() / 2; }
};

// Decodes a PCM WAV file (8, 16, 24 or 32-bit integer, or 32-bit float; mono or stereo) and
// resamples it to `rate`; false with the reason (naming the file) in `error`.
bool decodeWav(const std::filesystem::path& file, int rate, PcmClip& out, std::string& error);

class AudioMixer {
 public:
  static constexpr size_t kMaxVoices = 64;

  explicit AudioMixer(int sampleRate) : rate_(sampleRate) { voices_.reserve(kMaxVoices); }

  int sampleRate() const { return rate_; }
  // 0..1; applies to every voice.
  void setMasterVolume(float v);
  float masterVolume() const;

  // Starts `clip` (its .wav file) as `voice`; a clip that cannot be decoded is skipped, with the
  // reason kept for lastError(). The oldest voice makes room when kMaxVoices are playing.
  void play(VoiceId voice, const AudioClip& clip, float volume, bool loop);
  void stop(VoiceId voice);
  size_t activeVoices() const;
  std::string lastError() const;

  // Adds nothing and writes `frames` stereo frames of the current mix into `out`.
  void mix(float* out, size_t frames);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const PcmClip> clip;
    size_t position = 0;  // frame
    float volume = 1;
    bool loop = false;
  };
  std::shared_ptr<const PcmClip> load(const AudioClip& clip);

  int rate_;
  mutable std::mutex mutex_;
  float master_ = 1;
  std::vector<Voice> voices_;
  std::unordered_map<std::string, std::shared_ptr<const PcmClip>> clips_;
  std::string lastError_;
};

// An AudioOutput that feeds a mixer (the SDL device output wraps one).
class MixerOutput : public AudioOutput {
 public:
  explicit MixerOutput(AudioMixer& mixer) : mixer_(mixer) {}
  void play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override {
    mixer_.play(voice, clip, volume, loop);
  }
  void stop(VoiceId voice) override { mixer_.stop(voice); }

 private:
  AudioMixer& mixer_;
};

}  // namespace horde
