#pragma once
// The audio service: clips by resource path (read once), the output sounds go to, and a record
// of every play (game time, object path, clip) for tests and the driver. Provided to the world
// by installAudio.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_output.h"
#include "engine/core/string_hash.h"

namespace horde {

// The texts are kept by the audio system (each distinct one once) and live as long as it.
struct AudioPlay {
  double time = 0;          // game clock when it started
  std::string_view object;  // path of the playing object
  std::string_view clip;    // resource path of the clip
  float volume = 1;
  bool loop = false;
};

// The most recent plays, oldest first, in a ring that keeps its memory once it has grown.
class PlayHistory {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const AudioPlay& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  const AudioPlay& front() const { return (*this)[0]; }
  const AudioPlay& back() const { return (*this)[size_ - 1]; }

 private:
  friend class AudioSystem;
  // Adds the newest play, dropping the oldest once `limit` are kept.
  void push(const AudioPlay& p, size_t limit);
  // Drops the oldest until at most `limit` are kept.
  void trim(size_t limit);
  void clear() { head_ = size_ = 0; }
  static constexpr size_t kReserved = 4096;

  std::vector<AudioPlay> ring_;
  size_t head_ = 0;  // the oldest
  size_t size_ = 0;
};

class AudioSystem {
 public:
  // A null output is a silent one.
  explicit AudioSystem(AssetRoot root, std::unique_ptr<AudioOutput> output = nullptr);

  // The clip at a resource path, or null with the reason in `error`. Read once; a path that
  // failed is not retried.
  const AudioClip* clip(std::string_view path, std::string* error = nullptr);
  // Reads every clip under the resource folder `folder` ("sounds" or below it) now, as clip()
  // would on first use, so that a first play in the middle of a match reads no file. Returns
  // how many clips loaded; the ones that failed keep their reason for clip(). A folder that is
  // not a resource path loads nothing.
  size_t preload(std::string_view folder);
  // Registers a clip under its path (tests and tools), replacing what was there.
  const AudioClip& addClip(AudioClip clip);

  // Starts a voice and records the play.
  VoiceId play(std::string_view objectPath, const AudioClip& clip, float volume, bool loop,
               double time);
  void stop(VoiceId voice);

  // The most recent plays, oldest first; at most historyLimit() of them are kept.
  const PlayHistory& plays() const { return plays_; }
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
  // The texts the history points at: each object path and clip path once.
  std::string_view keep(std::string_view text);

  std::unordered_set<std::string, StringHash, std::equal_to<>> texts_;
  PlayHistory plays_;
  uint64_t playCount_ = 0;
  size_t historyLimit_ = 4096;
  VoiceId nextVoice_ = 1;
};

}  // namespace horde
