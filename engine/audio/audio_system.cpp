#include "engine/audio/audio_system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/data/load_error.h"
#include "engine/data/resource_path.h"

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

size_t AudioSystem::preload(std::string_view folder) {
  if (resourcePathProblem(folder)) return 0;  // nothing outside the assets is listed
  // A clip is a .wav or a .json metadata file: each resource path once, whichever it has.
  std::vector<std::string> paths;
  std::error_code ec;
  const std::filesystem::path top = root_.root() / folder;
  for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& f = it->path();
    if (!it->is_regular_file(ec) || (f.extension() != ".wav" && f.extension() != ".json")) continue;
    std::filesystem::path rel = f.lexically_relative(root_.root());
    rel.replace_extension();
    paths.push_back(rel.generic_string());
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  size_t loaded = 0;
  for (const std::string& p : paths)
    if (const AudioClip* c = clip(p)) {
      keep(c->path);  // the play history's text, made now rather than at the first play
      ++loaded;
    }
  return loaded;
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

VoiceId AudioSystem::play(std::string_view objectPath, const AudioClip& clip, float volume,
                          bool loop, double time) {
  const VoiceId voice = nextVoice_++;
  output_->play(voice, clip, volume, loop);
  ++playCount_;
  if (historyLimit_ == 0) return voice;
  plays_.push({time, keep(objectPath), keep(clip.path), volume, loop}, historyLimit_);
  return voice;
}

void AudioSystem::stop(VoiceId voice) {
  output_->stop(voice);
}

void AudioSystem::setHistoryLimit(size_t n) {
  historyLimit_ = n;
  plays_.trim(n);
}

std::string_view AudioSystem::keep(std::string_view text) {
  auto it = texts_.find(text);
  if (it == texts_.end()) it = texts_.emplace(text).first;
  return *it;
}

void PlayHistory::push(const AudioPlay& p, size_t limit) {
  if (limit == 0) return;
  trim(limit - 1);
  if (size_ < ring_.size()) {
    ring_[(head_ + size_) % ring_.size()] = p;
  } else {
    // Full below the limit: grow, the oldest first. The first play takes room for the whole
    // history (up to kReserved), so that sounds in play do not grow it step by step.
    std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
    head_ = 0;
    if (ring_.capacity() == 0) ring_.reserve(std::min(limit, kReserved));
    ring_.push_back(p);
  }
  ++size_;
}

void PlayHistory::trim(size_t limit) {
  if (size_ <= limit) return;
  head_ = (head_ + size_ - limit) % ring_.size();
  size_ = limit;
}

}  // namespace horde
