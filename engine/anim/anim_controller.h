#pragma once
// An animation controller: data loaded from assets/anim/<path>.json. Every name is resolved to
// an index when the file is read, so a running animator never compares names.
//
// {
//   "parameters": [{"name": "attack", "type": "trigger"},
//                  {"name": "run", "type": "bool", "default": false},
//                  {"name": "kind", "type": "int", "default": 0}],
//   "defaultState": "idle",
//   "states": [{"name": "idle",
//               "clip": {"name": "idle", "length": 1.2, "loop": true, "speed": 1},
//               "behaviours": [{"type": "sound", "str": "groan", "gl": 20}]}, ...],
//   "transitions": [
//     {"from": "idle", "to": "attack", "conditions": [{"parameter": "attack", "mode": "set"}]},
//     {"anyState": true, "to": "die", "conditions": [{"parameter": "dead", "mode": "true"}]},
//     {"from": "attack", "to": "idle", "hasExitTime": true, "exitTime": 0.9}]
// }
//
// Clip: "length" (seconds, > 0) is required; "name" defaults to the state's name, "loop" to
// false, "speed" (>= 0) to 1. "defaultState" defaults to the first state.
// Condition modes: bool parameters "true" / "false"; int parameters "equals", "notEqual",
// "greater", "less" with an integer "value"; trigger parameters "set".
// Transition: exactly one of "from" (a state) and "anyState": true; "to"; "conditions" (all
// must hold); "hasExitTime" (default false) with "exitTime" (normalised, >= 0, default 1);
// "canTransitionToSelf" (any-state transitions only, default false). A transition needs
// conditions or an exit time.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/state_behaviour.h"
#include "engine/core/value.h"

namespace horde {

enum class AnimParamType { Bool, Int, Trigger };

struct AnimParameter {
  std::string name;
  AnimParamType type = AnimParamType::Bool;
  int defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimClip {
  std::string name;
  double length = 1;  // seconds
  bool loop = false;
  double speed = 1;
};

// A behaviour class named by a state, with the field values the file gives it.
struct AnimBehaviourDecl {
  const BehaviourClass* type = nullptr;
  std::vector<std::pair<const BehaviourField*, Value>> values;
  // A fresh instance with the file's values applied.
  std::unique_ptr<StateBehaviour> instantiate() const;
};

struct AnimState {
  std::string name;
  AnimClip clip;
  std::vector<AnimBehaviourDecl> behaviours;
  std::vector<int> transitions;  // indices into AnimController::transitions, in file order
};

enum class AnimConditionMode { IsTrue, IsFalse, Equals, NotEqual, Greater, Less, TriggerSet };

struct AnimCondition {
  int parameter = 0;
  AnimConditionMode mode = AnimConditionMode::IsTrue;
  int value = 0;
};

struct AnimTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // a state index, or kAnyState
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  double exitTime = 1;
  bool canTransitionToSelf = false;
};

struct AnimController {
  std::string path;  // resource path under anim/
  std::vector<AnimParameter> parameters;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  std::vector<int> anyStateTransitions;  // indices into transitions, in file order
  int defaultState = 0;

  int findState(std::string_view name) const;
  int findParameter(std::string_view name) const;
};

// Reads a controller; `label` names the file in errors. Throws LoadError naming the file, the
// object (state, transition, parameter) and the field.
AnimController parseAnimController(const std::string& path, const std::string& label,
                                   const std::string& text, const AnimBehaviourRegistry& registry);

const char* animParamTypeName(AnimParamType t);

}  // namespace horde
