#include "engine/audio/audio_system.h"

#include "engine/data/load_error.h"

namespace horde {

AudioSystem::AudioSystem(AssetRoot root, std::unique_ptr<AudioOutput> output)
    : root_(std::move(root)), output_(std::move(output)) {
  if (!output_) output_ = std::make_unique<SilentAudioOutput>();
}

const AudioClip* AudioSystem::clip(std::string_view path, std::string* error) {
  auto it = clips_.find(path);
  if (it == clips_.end()) {
    Entry e;
    try {
      e.clip = std::make_unique<AudioClip>(loadAudioClip(root_, path));
    } catch (const LoadError& err) {
      e.error = err.what();
    }
    it = clips_.emplace(std::string(path), std::move(e)).first;
  }
  if (!it->second.clip && error) *error = it->second.error;
  return it->second.clip.get();
}

const AudioClip& AudioSystem::addClip(AudioClip clip) {
  Entry& e = clips_[clip.path];
  e.error.clear();
  if (e.clip)
    *e.clip = std::move(clip);  // pointers handed out earlier stay valid
  else
    e.clip = std::make_unique<AudioClip>(std::move(clip));
  return *e.clip;
}

VoiceId AudioSystem::play(std::string objectPath, const AudioClip& clip, float volume, bool loop,
                          double time) {
  const VoiceId voice = nextVoice_++;
  output_->play(voice, clip, volume, loop);
  ++playCount_;
  if (historyLimit_ == 0) return voice;
  if (plays_.size() >= historyLimit_) plays_.pop_front();
  plays_.push_back({time, std::move(objectPath), clip.path, volume, loop});
  return voice;
}

void AudioSystem::stop(VoiceId voice) {
  output_->stop(voice);
}

void AudioSystem::setHistoryLimit(size_t n) {
  historyLimit_ = n;
  while (plays_.size() > historyLimit_) plays_.pop_front();
}

}  // namespace horde
