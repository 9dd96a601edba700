// Animation controller files: a file is either refused with a LoadError that names it, or read
// into a controller whose every index points at something that exists.
#include <cmath>
#include <string>

#include "engine/anim/anim_controller.h"
#include "engine/data/load_error.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "game/presentation/register_presentation.h"

namespace horde::fuzz {

namespace {

// Passed to the parser as the file's name; feedAnimController requires the text of every LoadError
// to start with it.
constexpr const char* kLabel = "anim/fuzzed.json";

// Filled on the first call and never deleted, so registration runs once per process and every
// later input reads the same registry.
const AnimBehaviourRegistry& behaviours() {
  static const AnimBehaviourRegistry* registry = [] {
    auto* r = new AnimBehaviourRegistry();
    registerPresentationBehaviours(*r);
    return r;
  }();
  return *registry;
}

// The sign is tested before the cast, since -1 as a size_t would turn into a huge number. With a
// count of 0 no index is valid.
bool validIndex(int i, size_t count) {
  return i >= 0 && static_cast<size_t>(i) < count;
}

// Relies on check not coming back after a failure: each index is tested first and only then used
// for a lookup, so keep that order when adding rules.
void checkController(const AnimController& c) {
  const size_t states = c.states.size(), params = c.parameters.size();
  check(states > 0, "a controller without states");
  check(validIndex(c.defaultState, states), "the default state does not exist");
  for (size_t s = 0; s < states; ++s) {
    const AnimState& st = c.states[s];
    // Looking a state up by its own name must lead back to its own index. With states "Idle",
    // "Run", "Idle" the lookup can give only one of 0 and 2, so one of the two fails here.
    check(c.findState(st.name) == static_cast<int>(s), "two states share a name");
    // The comparison alone already refuses NaN, but infinity would pass it, hence isfinite.
    check(std::isfinite(st.clip.length) && st.clip.length > 0, "a clip length not above 0");
    check(std::isfinite(st.clip.speed) && st.clip.speed >= 0, "a negative clip speed");
    for (const AnimBehaviourDecl& b : st.behaviours) {
      check(b.type != nullptr, "a behaviour without a class");
      check(b.instantiate() != nullptr, "a behaviour that cannot be made");
    }
    for (int t : st.transitions) {
      check(validIndex(t, c.transitions.size()), "a state lists a missing transition");
      // A transition's owner is stored twice, in the state's list and in its from index, and the
      // two must agree.
      check(c.transitions[t].from == static_cast<int>(s), "a state lists another's transition");
    }
  }
  for (int t : c.anyStateTransitions) {
    check(validIndex(t, c.transitions.size()), "a missing any-state transition");
    check(c.transitions[t].from == AnimTransition::kAnyState, "an any-state list entry has a from");
  }
  for (const AnimTransition& t : c.transitions) {
    check(t.from == AnimTransition::kAnyState || validIndex(t.from, states), "bad transition from");
    check(validIndex(t.to, states), "bad transition to");
    // With neither an exit time nor a condition, nothing could ever set the transition off.
    check(t.hasExitTime || !t.conditions.empty(), "a transition that can never fire");
    check(std::isfinite(t.exitTime) && t.exitTime >= 0, "a negative exit time");
    for (const AnimCondition& cond : t.conditions) {
      check(validIndex(cond.parameter, params), "a condition on a missing parameter");
      const AnimParamType type = c.parameters[cond.parameter].type;
      // Bool takes IsTrue and IsFalse, Trigger takes TriggerSet alone, and Int takes whatever is
      // left. A mode added to the enum is therefore accepted for Int until it is excluded here.
      const bool fits =
          (type == AnimParamType::Bool &&
           (cond.mode == AnimConditionMode::IsTrue || cond.mode == AnimConditionMode::IsFalse)) ||
          (type == AnimParamType::Trigger && cond.mode == AnimConditionMode::TriggerSet) ||
          (type == AnimParamType::Int && cond.mode != AnimConditionMode::IsTrue &&
           cond.mode != AnimConditionMode::IsFalse && cond.mode != AnimConditionMode::TriggerSet);
      check(fits, "a condition mode that does not fit its parameter's type");
    }
  }
  for (const AnimParameter& p : c.parameters)
    check(p.type == AnimParamType::Int || p.defaultValue == 0 || p.defaultValue == 1,
          "a bool or trigger default other than 0 or 1");
}

}  // namespace

int feedAnimController(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    checkController(parseAnimController("fuzzed", kLabel, text, behaviours()));
  } catch (const LoadError& e) {
    // This handler stands before the general one because a LoadError is a proper refusal, while
    // any other exception counts as a broken promise.
    check(std::string_view(e.what()).starts_with(kLabel),
          "an error not naming the file: " + std::string(e.what()));
  } catch (const std::exception& e) {
    fail(std::string("not a LoadError: ") + e.what());
  }
  return 0;
}

}  // namespace horde::fuzz
