#pragma once
// The audio service: clips by resource path (read once), the output sounds go to, and a record
// of every play (game time, object path, clip) for tests and the driver. Provided to the world
// by installAudio.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_output.h"
#include "engine/core/string_hash.h"

namespace horde {

struct AudioPlay {
  double time = 0;     // game clock when it started
  std::string object;  // path of the playing object
  std::string clip;    // resource path of the clip
  float volume = 1;
  bool loop = false;
};

class AudioSystem {
 public:
  // A null output is a silent one.
  explicit AudioSystem(AssetRoot root, std::unique_ptr<AudioOutput> output = nullptr);

  // The clip at a resource path, or null with the reason in `error`. Read once; a path that
  // failed is not retried.
  const AudioClip* clip(std::string_view path, std::string* error = nullptr);
  // Registers a clip under its path (tests and tools), replacing what was there.
  const AudioClip& addClip(AudioClip clip);

  // Starts a voice and records the play.
  VoiceId play(std::string objectPath, const AudioClip& clip, float volume, bool loop, double time);
  void stop(VoiceId voice);

  // The most recent plays, oldest first; at most historyLimit() of them are kept.
  const std::deque<AudioPlay>& plays() const { return plays_; }
  // Every play since the start, including those no longer kept.
  uint64_t playCount() const { return playCount_; }
  void clearPlays() { plays_.clear(); }
  size_t historyLimit() const { return historyLimit_; }
  void setHistoryLimit(size_t n);

  AudioOutput& output() { return *output_; }

 private:
  struct Entry {
    std::unique_ptr<AudioClip> clip;
    std::string error;
  };
  AssetRoot root_;
  std::unique_ptr<AudioOutput> output_;
  std::unordered_map<std::string, Entry, StringHash, std::equal_to<>> clips_;
  std::deque<AudioPlay> plays_;
  uint64_t playCount_ = 0;
  size_t historyLimit_ = 4096;
  VoiceId nextVoice_ = 1;
};

}  // namespace horde
