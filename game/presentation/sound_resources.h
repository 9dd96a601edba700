#pragma once
// The match's one sound player, on the object tagged "gameManage": loads a clip by name and
// plays it through one audio source, so a new sound cuts off the one playing.
#include <string>

#include "engine/core/world.h"

namespace horde {

class soundResources : public Component {
 public:
  std::string clip;  // resource path of the last loaded clip; empty when that load found none

  // Reads every clip under "sounds/" at once: a first play in the middle of a match reads no
  // file.
  void onStart() override;
  // Loads "sounds/<str>" and plays it.
  void play(std::string str);
  // Plays `clip` through the object's audio source (added on first use); no clip writes "1".
  void PlayAudioClip();

  static void describe(ClassBuilder<soundResources>& b);
};

}  // namespace horde
