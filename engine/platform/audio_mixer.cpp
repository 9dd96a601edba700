/*
 * Turns WAV files into stereo float clips at one output rate and sums the playing ones into an
 * interleaved buffer. Starting a voice fetches its clip from a cache keyed by file path, decoding
 * on first use, and appends a voice holding a shared pointer to the samples. Each mix call
 * advances the voices' frame positions, so playback moves only as fast as buffers are requested.
 * One mutex guards the voice list, clip cache, master volume and last error.
 */
#include "engine/platform/audio_mixer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace horde {

namespace {

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// Walks the chunks first and validates afterwards, so the fmt and data chunks may come in either
// order. `out` is written only once every check has passed.
bool decodeWav(const std::filesystem::path& file, int rate, PcmClip& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  const std::string label = file.string();
  if (!in) {
    error = label + ": cannot be opened";
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = label + ": header: not a RIFF/WAVE file";
    return false;
  }
  int format = 0, channels = 0, srcRate = 0, bits = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le32(&bytes[at + 4]);
    const size_t body = at + 8;
    // The loop condition guarantees body <= bytes.size(), so this subtraction cannot wrap, whereas
    // body + size could where size_t is 32 bits.
    if (size > bytes.size() - body) {
      error = label + ": chunk " + std::string(reinterpret_cast<char*>(&bytes[at]), 4) +
              ": runs past the end of the file";
      return false;
    }
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      format = le16(&bytes[body]);
      channels = le16(&bytes[body + 2]);
      srcRate = static_cast<int>(le32(&bytes[body + 4]));
      bits = le16(&bytes[body + 14]);
      if (format == 0xFFFE && size >= 26) format = le16(&bytes[body + 24]);  // extensible
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = &bytes[body];
      dataSize = size;
    }
    // Chunks are padded to an even length that the size field leaves out: a 5-byte body advances
    // `at` by 8 + 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  if (!format) {
    error = label + ": fmt chunk: is missing";
    return false;
  }
  if (!data) {
    error = label + ": data chunk: is missing";
    return false;
  }
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == 3 && bits == 32;
  if (!pcm && !flt) {
    error = label + ": fmt chunk: format " + std::to_string(format) + " with " +
            std::to_string(bits) + " bits is not PCM";
    return false;
  }
  if (channels < 1 || channels > 8 || srcRate < 1000 || srcRate > 384000) {
    error = label + ": fmt chunk: " + std::to_string(channels) + " channels at " +
            std::to_string(srcRate) + " Hz is out of range";
    return false;
  }
  const size_t bytesPer = static_cast<size_t>(bits / 8);
  // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
  const size_t frames = dataSize / (bytesPer * static_cast<size_t>(channels));
  auto sample = [&](size_t frame, int ch) -> float {
    const unsigned char* p =
        data + (frame * static_cast<size_t>(channels) + static_cast<size_t>(ch)) * bytesPer;
    if (flt) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    switch (bits) {
      case 8:
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
      case 16:
        return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
      case 24: {
        // The three bytes go into the top of the word so that the shift back by 8 extends the
        // sign: FF FF FF becomes 0xFFFFFF00, then -1.
        int32_t v =
            static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        return static_cast<float>(v >> 8) / 8388608.0f;
      }
      default:
        return static_cast<float>(static_cast<int32_t>(le32(p))) / 2147483648.0f;
    }
  };
  // Linear resampling to the output rate; mono plays on both sides.
  const double step = static_cast<double>(srcRate) / rate;
  // From 22050 to 44100 Hz, step is 0.5 and 100 frames become 200. Output frame 3 reads position
  // 1.5, halfway between frames 1 and 2.
  const auto outFrames = frames == 0 ? 0 : static_cast<size_t>(static_cast<double>(frames) / step);
  out.sampleRate = rate;
  out.samples.assign(outFrames * 2, 0.0f);
  for (size_t i = 0; i < outFrames; ++i) {
    const double src = static_cast<double>(i) * step;
    const auto f0 = static_cast<size_t>(src);
    // The last source frame has no successor, so it is blended with itself. frames - 1 cannot
    // wrap, as the loop doesn't run when frames is 0.
    const size_t f1 = std::min(f0 + 1, frames - 1);
    const auto t = static_cast<float>(src - static_cast<double>(f0));
    for (int side = 0; side < 2; ++side) {
      // Mono gives channel 0 to both sides; with more than two channels, only the first two are
      // heard.
      const int ch = std::min(side, channels - 1);
      out.samples[i * 2 + static_cast<size_t>(side)] =
          sample(f0, ch) * (1 - t) + sample(f1, ch) * t;
    }
  }
  return true;
}

void AudioMixer::setMasterVolume(float v) {
  std::lock_guard lock(mutex_);
  master_ = std::clamp(v, 0.0f, 1.0f);
}

float AudioMixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

// Takes no lock itself: the caller must hold mutex_, which is not recursive. Returns null for a
// clip that failed, also when that failure comes from the cache.
std::shared_ptr<const PcmClip> AudioMixer::load(const AudioClip& clip) {
  const std::string key = clip.file.string();
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  std::shared_ptr<PcmClip> pcm;
  if (clip.file.empty()) {
    lastError_ = clip.path + ": has no sound file yet (metadata only)";
  } else {
    auto decoded = std::make_shared<PcmClip>();
    std::string error;
    if (decodeWav(clip.file, rate_, *decoded, error))
      pcm = std::move(decoded);
    else
      lastError_ = error;
  }
  clips_.emplace(key, pcm);  // a failed file is not retried
  return pcm;
}

void AudioMixer::play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  std::lock_guard lock(mutex_);
  auto pcm = load(clip);
  if (!pcm || pcm->frames() == 0) return;
  // New voices go to the back and removals keep the order, so the front is the oldest.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back({voice, std::move(pcm), 0, std::clamp(volume, 0.0f, 1.0f), loop});
}

void AudioMixer::stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

size_t AudioMixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

std::string AudioMixer::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// `out` must hold frames * 2 floats.
void AudioMixer::mix(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    const PcmClip& c = *v.clip;
    const size_t n = c.frames();
    const float g = v.volume * master_;
    for (size_t i = 0; i < frames; ++i) {
      if (v.position >= n) {
        if (!v.loop) break;
        // The wrap happens just before the next read. Index 0 is valid because play() refuses
        // clips without frames.
        v.position = 0;
      }
      out[i * 2] += c.samples[v.position * 2] * g;
      out[i * 2 + 1] += c.samples[v.position * 2 + 1] * g;
      ++v.position;
    }
  }
  // A one-shot voice goes in the same call that plays its last frame; a looping one stays until
  // stopped or displaced.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->frames(); });
  // Many voices at once must not wrap around: a soft clamp keeps peaks within -1..1.
  for (size_t i = 0; i < frames * 2; ++i) {
    // Clamping follows the full sum, so voices at 0.8 and 0.7 give 1.0, not 1.5.
    const float s = out[i];
    out[i] = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
  }
}

}  // namespace horde
