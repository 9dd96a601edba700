/*
 * Turns a clip name into a resource path, checks that the audio system has it, and plays it
 * through an AudioSource on the same object. The `clip` field links the steps: play fills it,
 * PlayAudioClip reads it.
 */
#include "game/presentation/sound_resources.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace horde {

void soundResources::onStart() {
  if (AudioSystem* audio = world().service<AudioSystem>()) audio->preload("sounds");
}

void soundResources::play(std::string str) {
  // Spelled in the field's own buffer, so a sound builds no new text.
  clip.assign("sounds/");
  clip += str;
  AudioSystem* audio = world().service<AudioSystem>();
  // Clearing the path makes PlayAudioClip log and return, so a failed load does not reach the
  // source.
  if (!audio || !audio->clip(clip)) clip.clear();
  PlayAudioClip();
}

void soundResources::PlayAudioClip() {
  if (clip.empty()) {
    world().log().error("1");
    return;
  }
  AudioSource* source = object().getComponent<AudioSource>();
  if (!source) {
    // The source is added only if its class is registered; otherwise the sound is reported and
    // dropped.
    if (!world().classes().find(typeid(AudioSource))) {
      world().log().error("soundResources on '" + object().path() +
                          "': AudioSource is not registered; '" + clip + "' not played");
      return;
    }
    source = &object().addComponent<AudioSource>();
  }
  source->clip = clip;
  source->play();
}

void soundResources::describe(ClassBuilder<soundResources>& b) {
  b.hidden("clip", &soundResources::clip)
      .op("play", &soundResources::play)
      .op("PlayAudioClip", &soundResources::PlayAudioClip);
}

}  // namespace horde
