// Animation sounds: the chance per state entry, one source that cuts off the previous sound,
// missing clips, and scenes without the match's sound player.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "game/presentation/sound_resources.h"
#include "tests/game/presentation/presentation_test_support.h"

namespace horde::test {
namespace {

class Sounds : public PresentationTest {
 protected:
  Sounds() {
    for (const char* path : {"sounds/bite", "sounds/groan"}) {
      AudioClip clip;
      clip.path = path;
      // Skips the seven characters of "sounds/", so the clip at "sounds/bite" is named "bite", the
      // short form the tests play it by.
      clip.name = path + 7;
      clip.length = 1.0;
      audio->addClip(clip);
    }
  }
  soundResources& player() {
    SceneObject& gm = world.createObject("gm");
    // The state behaviour finds the sound player through this tag; the last test shows what
    // happens when the object or its component is absent.
    gm.setTag("gameManage");
    return gm.addComponent<soundResources>();
  }
  // An animator whose state "bite" plays "bite" with chance `gl`.
  Animator& animated(float gl, const std::string& clip = "bite") {
    // The chance is written into the controller's text, so each animator gets a controller path of
    // its own ("unit0", "unit1", ...) and the cases don't share one.
    const std::string path = "unit" + std::to_string(controllers_++);
    // The raw string is interrupted twice to insert the clip name and the chance; to_string turns
    // 30.5 into 30.500000, which JSON accepts. State "idle" carries no sound, so only entering
    // "bite" can play one.
    anim->addText(path, R"({"states": [{"name": "idle", "clip": {"length": 1}},
      {"name": "bite", "clip": {"length": 1}, "behaviours": [{"type": "sound", "str": ")" +
                            clip + R"(", "gl": )" + std::to_string(gl) + "}]}]}");
    auto& a = world.createObject("unit").addComponent<Animator>();
    a.controller = path;
    return a;
  }
  int controllers_ = 0;
};

TEST_F(Sounds, StateEntryPlaysWithItsChance) {
  player();
  struct Case {
    float gl;
    int low, high;  // plays out of 2000 entries
  };
  // The bounds for 30 are 600 ± 80 plays; the standard deviation is sqrt(2000 × 0.3 × 0.7), about
  // 20.5, so they lie nearly four deviations out. Chances 100 and 0 leave no room for luck and
  // must match exactly.
  for (const Case& c :
       {Case{100, 2000, 2000}, Case{0, 0, 0}, Case{30, 520, 680}, Case{30.5f, 530, 690}}) {
    SCOPED_TRACE(c.gl);
    Animator& a = animated(c.gl);
    frames(1);
    // The play count runs on through all cases, so each case measures its own difference.
    const uint64_t before = audio->playCount();
    // Playing the state by name counts as a new entry even when the animator is already in "bite",
    // and no frame is needed in between.
    for (int i = 0; i < 2000; ++i) a.play("bite");
    const auto plays = static_cast<int>(audio->playCount() - before);
    EXPECT_GE(plays, c.low);
    EXPECT_LE(plays, c.high);
  }
  EXPECT_EQ(audio->plays().back().clip, "sounds/bite");
  EXPECT_EQ(audio->plays().back().object, "gm");
}

TEST_F(Sounds, NewSoundCutsOffThePlayingOne) {
  soundResources& p = player();
  p.play("bite");
  // The clips last 1 s, so "bite" is still sounding at 0.3 s when the next one cuts it off.
  run(0.3);
  p.play("groan");
  const auto sources = p.object().getComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0]->clip, "sounds/groan");
  EXPECT_TRUE(sources[0]->isPlaying());
  EXPECT_DOUBLE_EQ(sources[0]->playTime(), 0);
  EXPECT_EQ(audio->playCount(), 2u);
}

TEST_F(Sounds, MissingClipLogsOneAndLeavesTheCurrentSound) {
  soundResources& p = player();
  p.play("bite");
  run(0.2);
  const size_t mark = world.log().size();
  p.play("nothing/here");
  EXPECT_EQ(errorsSince(mark), std::vector<std::string>{"1"});
  // The failed lookup empties the player's own clip field, while the audio source keeps its clip
  // and plays on.
  EXPECT_TRUE(p.clip.empty());
  AudioSource* s = p.object().getComponent<AudioSource>();
  EXPECT_EQ(s->clip, "sounds/bite");
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(audio->playCount(), 1u);
}

TEST_F(Sounds, NoClipBeforeAnyPlayLogsOne) {
  soundResources& p = player();
  const size_t mark = world.log().size();
  p.PlayAudioClip();
  EXPECT_EQ(errorsSince(mark), std::vector<std::string>{"1"});
  // The audio source is added when there is something to play, so a call without a clip leaves the
  // object without one.
  EXPECT_EQ(p.object().getComponent<AudioSource>(), nullptr);
}

TEST_F(Sounds, WithoutTheMatchSoundPlayerNothingPlaysAndEachEntryLogsOnce) {
  struct Case {
    const char* label;
    bool tagged;  // an object tagged "gameManage" without soundResources
  };
  // The order matters: objects stay in the world between cases, so the case without a tagged
  // object has to come first.
  for (const Case& c : {Case{"no object", false}, Case{"no component", true}}) {
    SCOPED_TRACE(c.label);
    if (c.tagged) world.createObject("gm").setTag("gameManage");
    Animator& a = animated(100);
    frames(1);
    const size_t mark = world.log().size();
    a.play("bite");
    a.play("bite");
    const auto errors = errorsSince(mark);
    // Two entries give two errors; the message is not held back after the first.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("soundResources"), std::string::npos);
    EXPECT_EQ(audio->playCount(), 0u);
  }
}

}  // namespace
}  // namespace horde::test
