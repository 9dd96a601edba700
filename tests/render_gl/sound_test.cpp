// The synthesiser's clips, WAV decoding and the mixer behind the desktop's sound output.
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/data/load_error.h"
#include "engine/platform/audio_mixer.h"
#include "tools/synth/synth.h"

namespace horde {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, made on construction and deleted with its contents on
// destruction.
class TempDir {
 public:
  TempDir() {
    // The process id keeps test processes running side by side apart, and the counter keeps
    // several objects within one process apart: in process 4242 the first two are
    // horde_sound_4242_0 and horde_sound_4242_1.
    path_ = fs::temp_directory_path() /
            ("horde_sound_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing; an exception leaving a
    // destructor would end the whole test run.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

void writeBytes(const fs::path& f, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are on file before a
  // decoder opens it. Opening also truncates, which lets tests reuse one file name.
  std::ofstream(f, std::ios::binary) << bytes;
}

// A WAV file image with a given format chunk and data.
std::string wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                const std::string& data, bool withData = true) {
  // RIFF numbers are little-endian, so the lowest byte goes first: u32(16) gives the bytes 10 00
  // 00 00 in hex.
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  // Six fields of 2+2+4+4+2+2 bytes make up the 16 announced below. The derived ones are bytes per
  // second and bytes per frame: mono 16-bit at 22050 Hz gives 44100 and 2.
  std::string fmt = u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                    u16(static_cast<uint16_t>(channels * bits / 8)) + u16(bits);
  std::string body = "WAVEfmt " + u32(16) + fmt;
  // Without data the chunk is left out entirely, not written empty. No pad byte follows the data,
  // so callers must pass an even number of bytes, as RIFF aligns chunks to two.
  if (withData) body += "data" + u32(static_cast<uint32_t>(data.size())) + data;
  // The RIFF size counts what follows the size field itself. Three 16-bit samples give 4 + 8 + 16
  // + 8 + 6 = 42, in a file of 50 bytes.
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string pcm16(std::initializer_list<int16_t> samples) {
  std::string s;
  for (int16_t v : samples) {
    // Low byte first, as 16-bit WAV data needs: -16384 is 0xC000 and becomes 00 C0.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  return s;
}

TEST(SynthClips, EveryBuiltInClipIsAPlayableWav) {
  TempDir dir;
  const AssetRoot root(dir.path());
  // The clips are written below this folder, and an output stream does not create missing folders.
  fs::create_directories(dir.path() / "sounds");
  for (const synth::ClipSpec& c : synth::builtinClips()) {
    SCOPED_TRACE(c.name);
    const auto samples = synth::synthesize(c.recipe, c.seconds, c.seed);
    float peak = 0, energy = 0;
    for (float s : samples) {
      peak = std::max(peak, std::abs(s));
      // Summed squares divided by the sample count give the mean power. The limit of 1e-3 is an
      // RMS level of about 0.03, so a single loud spike in a long silent clip does not pass.
      energy += s * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f) << "loud enough to hear";
    EXPECT_GT(energy / static_cast<float>(samples.size()), 1e-3f) << "not silence";
    EXPECT_LT(std::abs(samples.front()), 1e-3f) << "no click at the start";
    EXPECT_LT(std::abs(samples.back()), 1e-3f) << "no click at the end";
    // The engine's clip reader and the mixer's decoder both accept the file.
    const fs::path file = dir.path() / "sounds" / (c.name + ".wav");
    ASSERT_TRUE(synth::writeWav(file, samples));
    // The clip is asked for without the .wav ending, by its path relative to the asset root.
    const AudioClip clip = loadAudioClip(root, "sounds/" + c.name);
    EXPECT_NEAR(clip.length, c.seconds, 0.001);
    EXPECT_EQ(clip.channels, 1);
    PcmClip pcm;
    std::string error;
    ASSERT_TRUE(decodeWav(file, 48000, pcm, error)) << error;
    // The tolerance of 0.001 s is 48 frames at this rate, which leaves room for rounding the
    // length to whole samples.
    EXPECT_NEAR(static_cast<double>(pcm.frames()) / 48000, c.seconds, 0.001);
  }
  // The same recipe and seed give the same sound.
  EXPECT_EQ(synth::synthesize(synth::Recipe::Groan, 0.5, 3),
            synth::synthesize(synth::Recipe::Groan, 0.5, 3));
  // A different seed must change the samples, or the seed would have no effect on this recipe.
  EXPECT_NE(synth::synthesize(synth::Recipe::Groan, 0.5, 3),
            synth::synthesize(synth::Recipe::Groan, 0.5, 4));
}

TEST(SynthClips, NamesPickRecipes) {
  using synth::Recipe;
  struct Case {
    const char* name;
    // Empty for a name that should match no recipe.
    std::optional<Recipe> recipe;
  } cases[] = {
      {"zombie_groan", Recipe::Groan},   {"zombie_atk", Recipe::Hit},
      {"zombie_die", Recipe::Die},       {"zombie_recover", Recipe::Heal},
      {"people_scream", Recipe::Scream}, {"people_cry", Recipe::Scream},
      {"ui/click", Recipe::Click},       {"coin_get", Recipe::Coin},
      {"game_win", Recipe::Win},         {"game_lose", Recipe::Lose},
      {"bullet", Recipe::Shot},          {"bite2", Recipe::Bite},
      {"music_theme", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(synth::recipeFor(c.name), c.recipe) << c.name;
}

TEST(WavDecoding, BadFilesNameTheFileAndThePart) {
  TempDir dir;
  // Each file breaks one thing, and `part` is the text its error must contain. The truncated one
  // is cut from 50 bytes to 40: 12 bytes of RIFF header and 24 of format chunk end at 36, so the
  // cut falls right after the "data" tag and before its size.
  struct Case {
    const char* label;
    std::string bytes;
    const char* part;
  } cases[] = {
      {"not riff", "hello, this is not a sound", "header"},
      {"no data", wav(1, 1, 22050, 16, "", false), "data chunk"},
      {"compressed", wav(2, 1, 22050, 4, "xxxx"), "fmt chunk"},
      {"odd rate", wav(1, 1, 10, 16, pcm16({1, 2})), "fmt chunk"},
      {"truncated chunk", wav(1, 1, 22050, 16, pcm16({1, 2, 3})).substr(0, 40), "chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path f = dir.path() / "bad.wav";
    writeBytes(f, c.bytes);
    // Fresh results for each case, so a message left by the previous file cannot satisfy the
    // checks.
    PcmClip pcm;
    std::string error;
    EXPECT_FALSE(decodeWav(f, 48000, pcm, error));
    EXPECT_NE(error.find(f.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.part), std::string::npos) << error;
  }
  PcmClip pcm;
  std::string error;
  EXPECT_FALSE(decodeWav(dir.path() / "missing.wav", 48000, pcm, error));
}

TEST(WavDecoding, FormatsAndRatesConvertToStereoAtTheMixRate) {
  TempDir dir;
  const fs::path f = dir.path() / "a.wav";
  // Stereo 16-bit: left and right stay apart.
  writeBytes(f, wav(1, 2, 1000, 16, pcm16({16384, -16384, 16384, -16384})));
  // Reused for both decodes below: the second must replace the samples, since appending would give
  // 2 + 4 = 6 frames instead of 4.
  PcmClip pcm;
  std::string error;
  ASSERT_TRUE(decodeWav(f, 1000, pcm, error)) << error;
  ASSERT_EQ(pcm.frames(), 2u);
  // Samples are interleaved left, right, and scaled by 32768: 16384 becomes 0.5.
  EXPECT_FLOAT_EQ(pcm.samples[0], 0.5f);
  EXPECT_FLOAT_EQ(pcm.samples[1], -0.5f);
  // Mono 8-bit at half the rate: twice the frames, on both sides.
  writeBytes(f, wav(1, 1, 1000, 8, std::string{static_cast<char>(128), static_cast<char>(192)}));
  ASSERT_TRUE(decodeWav(f, 2000, pcm, error)) << error;
  // Two frames at 1000 Hz last as long as four at 2000 Hz.
  ASSERT_EQ(pcm.frames(), 4u);
  EXPECT_FLOAT_EQ(pcm.samples[0], 0.0f);
  EXPECT_FLOAT_EQ(pcm.samples[1], 0.0f);
  // 8-bit WAV samples are unsigned around 128, so 128 is 0 and 192 is 64 / 128 = 0.5. Index 3 is
  // the right side of frame 1, which lies at source position 0.5, hence 0.25; index 4 is the left
  // side of frame 2, the second source sample itself.
  EXPECT_FLOAT_EQ(pcm.samples[3], 0.25f) << "half-way between the two samples";
  EXPECT_FLOAT_EQ(pcm.samples[4], 0.5f);
}

// Gives each test a mixer and a folder for its clips. Members are destroyed in reverse order, so
// the mixer goes before the files its voices came from.
class MixerTest : public ::testing::Test {
 protected:
  // A clip of `frames` mono samples of `value` at the mixer's rate.
  AudioClip clip(const std::string& name, int16_t value, int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) data += pcm16({value});
    const fs::path f = dir_.path() / (name + ".wav");
    writeBytes(f, wav(1, 1, 1000, 16, data));
    AudioClip c;
    c.path = "sounds/" + name;
    c.file = f;
    return c;
  }
  std::vector<float> mix(size_t frames) {
    // The 99 is far outside the output range, so a slot that mix() skips, or adds to instead of
    // overwriting, shows up. Frame i has its left sample at 2 * i and its right one at 2 * i + 1.
    std::vector<float> out(frames * 2, 99.0f);
    mixer_.mix(out.data(), frames);
    return out;
  }
  TempDir dir_;
  // The same rate as the clips from clip(), so one clip sample is one output frame and no
  // interpolation blurs the expected values.
  AudioMixer mixer_{1000};
};

TEST_F(MixerTest, VoicesAddUpAtTheirVolumesAndTheMaster) {
  mixer_.play(1, clip("a", 8192, 100), 1.0f, false);   // 0.25
  mixer_.play(2, clip("b", 16384, 100), 0.5f, false);  // 0.5 at half volume
  auto out = mix(4);
  // 0.25 * 1.0 + 0.5 * 0.5 = 0.5, on both sides because the clips are mono.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  mixer_.setMasterVolume(0.5f);
  out = mix(1);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  mixer_.setMasterVolume(7);
  // A volume above the range is pulled back to 1, not refused.
  EXPECT_FLOAT_EQ(mixer_.masterVolume(), 1.0f);
}

TEST_F(MixerTest, ClipsEndLoopsWrapAndStopSilences) {
  mixer_.play(1, clip("short", 16384, 3), 1.0f, false);
  auto out = mix(5);
  // Index 4 is the left side of frame 2, the clip's last; index 6 is frame 3, already past its
  // end.
  EXPECT_FLOAT_EQ(out[4], 0.5f);
  EXPECT_FLOAT_EQ(out[6], 0.0f) << "after its three frames the clip is over";
  EXPECT_EQ(mixer_.activeVoices(), 0u);

  mixer_.play(2, clip("loop", 16384, 3), 1.0f, true);
  out = mix(7);
  // Seven frames of a three-frame loop wrap twice within a single mix() call, and no gap may show
  // at the seams.
  for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[i * 2], 0.5f) << i;
  EXPECT_EQ(mixer_.activeVoices(), 1u);
  mixer_.stop(2);
  out = mix(2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  mixer_.stop(12345);  // unknown voices are fine
}

TEST_F(MixerTest, LoudMixesAreClampedAndBadClipsSkipped) {
  const AudioClip loud = clip("loud", 30000, 10);
  for (VoiceId v = 1; v <= 5; ++v) mixer_.play(v, loud, 1.0f, false);
  const auto out = mix(2);
  // 30000 / 32768 is about 0.92, so five voices sum to about 4.6 and must be held at 1.0.
  EXPECT_FLOAT_EQ(out[0], 1.0f);

  // Only the path is set, so there is no sound file to decode.
  AudioClip metadataOnly;
  metadataOnly.path = "sounds/todo";
  mixer_.play(9, metadataOnly, 1, false);
  EXPECT_NE(mixer_.lastError().find("sounds/todo"), std::string::npos);
  // The failed play() takes no voice. The five loud ones still count because only two of their ten
  // frames have been mixed.
  EXPECT_EQ(mixer_.activeVoices(), 5u);
  // More voices than the mixer holds: the oldest make room.
  for (VoiceId v = 10; v < 10 + AudioMixer::kMaxVoices; ++v) mixer_.play(v, loud, 1.0f, false);
  EXPECT_EQ(mixer_.activeVoices(), AudioMixer::kMaxVoices);
}

}  // namespace
}  // namespace horde
