#pragma once
// A behaviour on an animation state: entering the state plays the clip "sounds/<str>" with a
// chance of gl percent, through the match's soundResources (on the object tagged "gameManage").
#include <string>
#include <string_view>

#include "engine/anim/state_behaviour.h"

namespace horde {

class sound : public StateBehaviour {
 public:
  std::string str;  // clip name under "sounds/"
  float gl = 100;   // chance in percent

  void onStateEnter(Animator& animator, std::string_view state) override;

  static void describe(BehaviourBuilder<sound>& b);
};

}  // namespace horde
