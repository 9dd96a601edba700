/*
 * Runs at most one voice per source through the world's AudioSystem and works out from the game
 * clock whether it still counts as playing. play() stores the start time, length and loop flag,
 * and isPlaying() and playTime() read those, so later edits to the fields do not affect a sound
 * already started.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"

namespace horde {

void AudioSource::describe(ClassBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
}

void AudioSource::error(const std::string& what) const {
  world().log().error("AudioSource on '" + object().path() + "': " + what);
}

void AudioSource::onCreated() {
  if (!(volume >= 0 && volume <= 1))
    error("volume: " + std::to_string(volume) + " is outside 0..1 and will be clamped");
}

void AudioSource::onStart() {
  if (playOnAwake) play();
}

void AudioSource::play() {
  auto* audio = world().service<AudioSystem>();
  if (!audio) {
    error("no audio system is installed");
    return;
  }
  if (clip.empty()) {
    error("play: no clip is set");
    return;
  }
  std::string why;
  const AudioClip* c = audio->clip(clip, &why);
  if (!c) {
    error("clip: " + why);
    return;
  }
  if (voice_) audio->stop(voice_);
  startedAt_ = world().time();
  length_ = c->length;
  looping_ = loop;
  voice_ = audio->play(object().path(), *c, std::clamp(volume, 0.0f, 1.0f), loop, startedAt_);
}

void AudioSource::stop() {
  if (!voice_) return;
  if (auto* audio = world().service<AudioSystem>()) audio->stop(voice_);
  voice_ = 0;
}

// A finished sound keeps its voice_ until stop() or the next play(): a 0.6 s clip started at 10
// stops counting at 10.6.
bool AudioSource::isPlaying() const {
  return voice_ != 0 && (looping_ || world().time() - startedAt_ < length_);
}

double AudioSource::playTime() const {
  return isPlaying() ? world().time() - startedAt_ : 0;
}

// Without this a looping voice would outlast the source that can stop it.
void AudioSource::onDestroyed() {
  stop();
}

}  // namespace horde
