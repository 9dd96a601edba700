// Audio: clips from .wav headers or metadata files, sources that play from the start and time
// their sounds with the game clock, and the record of plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/data/load_error.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What the output was asked to do, one line per call.
struct RecordingOutput : AudioOutput {
  // Points at the fixture's own list. The recorder itself is handed over to installAudio, so the
  // tests read what it was asked to do through this list.
  std::vector<std::string>* calls;
  explicit RecordingOutput(std::vector<std::string>* c) : calls(c) {}
  void play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override {
    // Default stream formatting drops trailing zeros: a volume of 1.0f is written as "1", which is
    // why the expected lines end in " 1" and not "1.0".
    std::ostringstream s;
    s << "play " << voice << " " << clip.path << " " << volume << (loop ? " loop" : "");
    calls->push_back(s.str());
  }
  void stop(VoiceId voice) override { calls->push_back("stop " + std::to_string(voice)); }
};

// A RIFF/WAVE file of 16-bit PCM with `frames` sample frames (of silence).
std::string wav(uint32_t sampleRate, uint16_t channels, uint32_t frames, bool extraChunk = false) {
  std::string out;
  // WAV numbers are little-endian, so the lowest byte goes first whatever the host's byte order:
  // 8000 (0x1F40) becomes 40 1F 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
  };
  auto u16 = [&](uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
  };
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  // One frame holds a 2-byte sample per channel, so 22050 stereo frames take 22050 * 4 = 88200
  // bytes.
  const uint32_t dataBytes = frames * blockAlign;
  out += "RIFF";
  // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // header make 36. The extra chunk adds an 8-byte header and 6 bytes of body.
  u32(36 + dataBytes + (extraChunk ? 14 : 0));
  out += "WAVE";
  if (extraChunk) {  // an odd-sized chunk before the format, padded to even
    out += "LIST";
    // The size says 5 while 6 bytes follow, as RIFF pads odd chunks without counting the pad. A
    // reader that skips just 5 bytes would look for "fmt " one byte too early.
    u32(5);
    out += std::string(6, 'x');
  }
  out += "fmt ";
  u32(16);
  // Format tag 1 is PCM. Without the extra chunk it lies at byte 20 and the sample rate at byte
  // 24; the bad-clip cases overwrite those offsets, so a change of layout here must be carried
  // over to them.
  u16(1);
  u16(channels);
  u32(sampleRate);
  u32(sampleRate * blockAlign);
  u16(blockAlign);
  u16(16);
  out += "data";
  u32(dataBytes);
  out += std::string(dataBytes, '\0');
  return out;
}

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    // Done in the body because audio is declared before world yet needs it: by now both members
    // exist. The class is registered before any test adds an AudioSource.
    registerAudioClasses(world.classes());
    audio =
        installAudio(world, AssetRoot(assets.path()), std::make_unique<RecordingOutput>(&calls));
    // Written after the audio system is installed, so clips have to be looked up when they are
    // asked for and not gathered at installation.
    assets.write("sounds/bite.json", R"({"length": 0.5})");
    assets.write("sounds/fx/groan.wav", wav(8000, 1, 8000));  // 1 s
  }
  AudioSource& source(const std::string& name, const std::string& clip) {
    auto& s = world.createObject(name).addComponent<AudioSource>();
    s.clip = clip;
    return s;
  }
  void frames(int n, double seconds = 0.1) {
    for (int i = 0; i < n; ++i) world.frame(seconds);
  }
  // Take the mark from log().size() just before the action under test, so that older lines are
  // left out; a mark of 0 covers the whole log.
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  // Members are destroyed in reverse order, so the list of calls is still there while the world
  // and then the audio system go, and the recorder's pointer to it stays valid until then.
  TempDir assets;
  std::vector<std::string> calls;
  std::unique_ptr<AudioSystem> audio;  // outlives the world
  World world{{.echoLog = false}};
};

TEST_F(AudioTest, PlayAgainRestartsFromTheStart) {
  AudioSource& s = source("gameManage", "sounds/bite");
  s.play();
  frames(3);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.playTime(), 0.3, 1e-9);
  s.play();
  EXPECT_EQ(s.playTime(), 0);
  // Without the restart the clip would have run out two frames into these four, at 0.5 s in all.
  frames(4);
  EXPECT_TRUE(s.isPlaying());  // 0.4 s into the restarted 0.5 s clip
  // Two frames and not one: the first lands right at the clip's 0.5 s, where rounding could decide
  // either way, the second at 0.6 s. Running out sends no stop to the output, so the list below
  // ends with the second play.
  frames(2);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.playTime(), 0);
  // The first voice is cut off before the second starts.
  EXPECT_THAT(calls, ElementsAre("play 1 sounds/bite 1", "stop 1", "play 2 sounds/bite 1"));
}

TEST_F(AudioTest, EveryPlayIsRecordedWithTimeObjectAndClip) {
  SceneObject& parent = world.createObject("gameManage");
  auto& a = world.createObject("voice", &parent).addComponent<AudioSource>();
  a.clip = "sounds/bite";
  a.volume = 0.25f;
  AudioSource& b = source("other", "sounds/fx/groan");
  b.loop = true;
  // Moves the clock off zero, so that a recorded time of 0.2 s can't be mistaken for an unset one.
  frames(2);
  a.play();
  frames(1);
  b.play();
  a.play();
  ASSERT_EQ(audio->plays().size(), 3u);
  const AudioPlay& first = audio->plays()[0];
  // The first play came one 0.1 s frame ago: 0.3 - 0.1 = 0.2. The other two share the present time
  // and are told apart by the order of the calls.
  EXPECT_DOUBLE_EQ(first.time, world.time() - 0.1);
  EXPECT_EQ(first.object, "gameManage/voice");
  EXPECT_EQ(first.clip, "sounds/bite");
  EXPECT_FLOAT_EQ(first.volume, 0.25f);
  EXPECT_EQ(audio->plays()[1].clip, "sounds/fx/groan");
  EXPECT_TRUE(audio->plays()[1].loop);
  EXPECT_DOUBLE_EQ(audio->plays()[2].time, world.time());
  EXPECT_EQ(audio->playCount(), 3u);
}

TEST_F(AudioTest, PlayingIsTimedInScaledGameTime) {
  AudioSource& s = source("a", "sounds/fx/groan");  // 1 s
  AudioSource& looped = source("b", "sounds/bite");
  looped.loop = true;
  s.play();
  looped.play();
  frames(5);
  world.setTimeScale(0);
  // Unscaled, these frames would add 2 s and end the 1 s clip. It holds at 0.5 s instead, and the
  // six frames after the pause take it to 1.1 s.
  frames(20);  // paused: the clip holds
  EXPECT_TRUE(s.isPlaying());
  world.setTimeScale(1);
  frames(6);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(looped.isPlaying());  // a loop plays until stopped
  looped.stop();
  EXPECT_FALSE(looped.isPlaying());
  // Voices are numbered in the order of the plays, so the looped source, played second, has voice
  // 2.
  EXPECT_EQ(calls.back(), "stop 2");
}

TEST_F(AudioTest, ClipThatCannotBeFoundIsAnErrorLineAndTheCurrentSoundGoesOn) {
  AudioSource& s = source("gameManage", "sounds/bite");
  s.play();
  struct Case {
    const char* clip;
    const char* error;
  };
  for (const Case& c : {Case{"sounds/missing", "no file"}, Case{"bite", "starts with \"sounds/\""},
                        Case{"sounds/../x", "\"..\""}, Case{"", "no clip is set"}}) {
    // A fresh mark for each case, since ElementsAre asks for exactly one error line from that one
    // play.
    const size_t mark = world.log().size();
    s.clip = c.clip;
    s.play();
    EXPECT_THAT(errorsSince(mark),
                ElementsAre(AllOf(HasSubstr("AudioSource on 'gameManage'"), HasSubstr(c.error))))
        << c.clip;
  }
  // No frame has run since the first play, so the clip can't have ended by itself; only a failed
  // play could have cut it off. Refused plays leave no record either.
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(audio->plays().size(), 1u);
}

TEST_F(AudioTest, PlayOnAwakePlaysAtStartAndDestroyStopsTheVoice) {
  AudioSource& s = source("horn", "sounds/bite");
  // Set after the component was added and still in time, because the sound starts in the first
  // frame and not in addComponent.
  s.playOnAwake = true;
  EXPECT_THAT(calls, IsEmpty());
  frames(1);
  EXPECT_THAT(calls, ElementsAre("play 1 sounds/bite 1"));
  world.destroy(s.object());
  frames(1);
  EXPECT_THAT(calls, ElementsAre("play 1 sounds/bite 1", "stop 1"));
}

TEST_F(AudioTest, VolumeOutsideItsRangeIsReportedAndClamped) {
  auto& o = world.createObject("loud");
  o.addComponent<AudioSource>();  // created with the default volume: fine
  EXPECT_THAT(errorsSince(0), IsEmpty());
  SceneObject& templ = world.createTemplate("loud");
  auto& t = templ.addComponent<AudioSource>();
  t.clip = "sounds/bite";
  t.volume = 3;
  // Taken after the template's volume is set, so the error line has to come from making the copy.
  const size_t mark = world.log().size();
  AudioSource& copy = *world.instantiate(templ).getComponent<AudioSource>();
  EXPECT_THAT(errorsSince(mark), ElementsAre(HasSubstr("volume")));
  copy.play();
  // The volume of 3 reaches the output as 1, the top of the range.
  EXPECT_EQ(calls.back(), "play 1 sounds/bite 1");
}

TEST_F(AudioTest, HistoryKeepsTheNewestPlaysOldestFirst) {
  // Plays at 0.0, 0.1, 0.2, ...; the history limit changes between rounds of plays.
  const struct {
    const char* what;
    size_t limit;
    int plays;
    std::vector<double> kept;  // times of the plays kept, oldest first
  } rounds[] = {
      {"below the limit", 4, 3, {0.0, 0.1, 0.2}},
      {"over it, wrapping round", 4, 6, {0.5, 0.6, 0.7, 0.8}},
      {"a lower limit drops the oldest", 2, 0, {0.7, 0.8}},
      {"and is kept to", 2, 3, {1.0, 1.1}},
      {"a higher one lets it grow again", 5, 4, {1.1, 1.2, 1.3, 1.4, 1.5}},
      {"0 keeps none", 0, 2, {}},
      {"and refills from empty", 3, 1, {1.8}},
  };
  AudioSource& s = source("a", "sounds/bite");
  uint64_t played = 0;
  // Each play is followed by a 0.1 s frame, so play n, counted from 0 across the rounds, happens
  // at n * 0.1 s. The second round plays at 0.3 to 0.8 and its limit of 4 leaves 0.5 to 0.8.
  for (const auto& r : rounds) {
    // A lower limit has to take effect at once: the third round makes no plays and still expects
    // two of the four records to be gone.
    audio->setHistoryLimit(r.limit);
    for (int i = 0; i < r.plays; ++i) {
      s.play();
      frames(1);
    }
    // The count covers plays that the history has dropped or, at limit 0, never kept, so it ends
    // at 19 while one record is left.
    played += static_cast<uint64_t>(r.plays);
    std::vector<double> times;
    for (size_t i = 0; i < audio->plays().size(); ++i) times.push_back(audio->plays()[i].time);
    // Stops the test on a mismatch, because the next loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(times.size(), r.kept.size()) << r.what;
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], r.kept[i], 1e-9) << r.what;
    if (!times.empty()) {
      EXPECT_EQ(audio->plays().front().object, "a") << r.what;
    }
    EXPECT_EQ(audio->playCount(), played) << r.what;
  }
  audio->clearPlays();
  EXPECT_TRUE(audio->plays().empty());
  s.play();
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_EQ(audio->plays().back().clip, "sounds/bite");
}

TEST_F(AudioTest, ClipsComeFromWavHeadersOrMetadata) {
  // 22050 frames at 44100 per second last 0.5 s. The extra chunk makes the reader search for the
  // format chunk instead of taking it from a fixed offset.
  assets.write("sounds/stereo.wav", wav(44100, 2, 22050, /*extraChunk=*/true));
  const AudioClip* c = audio->clip("sounds/stereo");
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->length, 0.5);
  EXPECT_EQ(c->channels, 2);
  EXPECT_EQ(c->sampleRate, 44100);
  EXPECT_EQ(c->name, "stereo");
  const AudioClip* meta = audio->clip("sounds/bite");
  ASSERT_NE(meta, nullptr);
  EXPECT_DOUBLE_EQ(meta->length, 0.5);
  // A clip described by metadata alone has a length but no sound file to point to.
  EXPECT_TRUE(meta->file.empty());
  EXPECT_EQ(audio->clip("sounds/bite"), meta);  // read once
}

struct BadClip {
  const char* what;
  const char* file;  // under sounds/
  std::string content;
  const char* error;
};

class BadClipTest : public AudioTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClipTest, IsRefusedNamingTheFileAndField) {
  const BadClip& c = GetParam();
  // The clip is asked for without an extension, so a case's file must be named bad.json or bad.wav
  // to be found. The fixture is built anew for each case, so just one of them exists at a time.
  const auto file = assets.write(std::string("sounds/") + c.file, c.content);
  std::string why;
  EXPECT_EQ(audio->clip("sounds/bad", &why), nullptr) << c.what;
  EXPECT_THAT(why, HasSubstr(file.string())) << c.what;
  EXPECT_THAT(why, HasSubstr(c.error)) << c.what;
}

std::string cutShort(std::string w) {
  // Takes sample bytes only, leaving the header as it was: 800 mono frames promise 1600 bytes and
  // 1500 remain. The input must hold at least 100 bytes, or the unsigned size would wrap.
  w.resize(w.size() - 100);
  return w;
}
// `count` bytes from `at` set to `value`.
std::string withBytes(std::string w, size_t at, size_t count, char value) {
  // The range must lie within the string, as operator[] doesn't extend it.
  for (size_t i = 0; i < count; ++i) w[at + i] = value;
  return w;
}

// The byte edits rely on the layout wav() writes without its extra chunk: 4 zero bytes at 24 clear
// the sample rate, and a 2 at byte 20 turns the format tag from 1 into one that isn't PCM.
INSTANTIATE_TEST_SUITE_P(
    Files, BadClipTest,
    ::testing::Values(BadClip{"zero length", "bad.json", R"({"length": 0})", "length"},
                      BadClip{"text length", "bad.json", R"({"length": "long"})", "length"},
                      BadClip{"no length", "bad.json", R"({})", "length: is missing"},
                      BadClip{"unknown field", "bad.json", R"({"length": 1, "pitch": 2})",
                              "pitch: unknown field"},
                      BadClip{"not RIFF", "bad.wav", "hello, this is not a sound file", "header"},
                      BadClip{"samples missing", "bad.wav", cutShort(wav(8000, 1, 800)),
                              "data chunk: is cut short"},
                      BadClip{"zero sample rate", "bad.wav", withBytes(wav(8000, 1, 80), 24, 4, 0),
                              "sample rate"},
                      BadClip{"compressed", "bad.wav", withBytes(wav(8000, 1, 80), 20, 1, 2),
                              "not PCM"},
                      BadClip{"no samples", "bad.wav", wav(8000, 1, 0), "holds no samples"}));

TEST_F(AudioTest, ClipWithBothFilesIsRefused) {
  // Both files are valid and even agree on a length of 1 s, so the refusal can come only from
  // there being two.
  assets.write("sounds/twice.json", R"({"length": 1})");
  assets.write("sounds/twice.wav", wav(8000, 1, 8000));
  std::string why;
  EXPECT_EQ(audio->clip("sounds/twice", &why), nullptr);
  EXPECT_THAT(why, HasSubstr("keep one"));
}

TEST_F(AudioTest, PreloadedClipsAreTheOnesAFirstPlayWouldReadWithTheSameErrors) {
  assets.write("sounds/twice.json", R"({"length": 1})");
  assets.write("sounds/twice.wav", wav(8000, 1, 8000));
  assets.write("sounds/fx/notes.txt", "not a clip");
  // The search goes down into fx, and the count leaves out both the refused pair and the text
  // file.
  EXPECT_EQ(audio->preload("sounds"), 2u);  // bite and fx/groan; twice is refused
  // Read at the preload: the files may go and the clips are still there, as they were loaded.
  std::filesystem::remove_all(assets.path() / "sounds");
  const AudioClip* groan = audio->clip("sounds/fx/groan");
  ASSERT_NE(groan, nullptr);
  EXPECT_DOUBLE_EQ(groan->length, 1.0);
  EXPECT_EQ(groan->name, "groan");
  ASSERT_NE(audio->clip("sounds/bite"), nullptr);
  EXPECT_DOUBLE_EQ(audio->clip("sounds/bite")->length, 0.5);
  std::string why;
  // The refusal is remembered along with its reason: the files are gone by now, so a fresh look
  // would report a missing file instead.
  EXPECT_EQ(audio->clip("sounds/twice", &why), nullptr);
  EXPECT_THAT(why, HasSubstr("keep one"));
  EXPECT_EQ(audio->clip("sounds/fx/notes"), nullptr);
  // A folder that is not there loads nothing.
  EXPECT_EQ(audio->preload("sounds/none"), 0u);
}

}  // namespace
}  // namespace horde::test
