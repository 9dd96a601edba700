#pragma once
// Plays a clip for a scene object. Playing is timed with the game clock (scaled time): a clip
// counts as playing for its length of game time after play(), so headless runs are
// deterministic and a paused game (time scale 0) holds its sounds. A looping clip plays until
// stop().
#include <string>

#include "engine/audio/audio_output.h"
#include "engine/core/world.h"

namespace horde {

class AudioSource : public Component {
 public:
  std::string clip;  // resource path, "sounds/..."
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = false;  // play at the source's start, before its first frame

  AudioSource() = default;
  // A copy takes the fields; it is not playing.
  AudioSource(const AudioSource& o)
      : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake) {}

  // Plays `clip` from its start, cutting off what this source was playing. A clip that cannot
  // be found writes an error line and leaves the current sound playing.
  void play();
  void stop();
  bool isPlaying() const;
  // Game seconds since the current sound started (0 when not playing).
  double playTime() const;

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

  static void describe(ClassBuilder<AudioSource>& b);

 private:
  void error(const std::string& what) const;
  VoiceId voice_ = 0;  // 0: nothing started
  double startedAt_ = 0;
  double length_ = 0;
  bool looping_ = false;
};

}  // namespace horde
