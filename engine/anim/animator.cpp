/*
 * Plays an animation controller for one object: it keeps parameter values, the current state and
 * its time, and tells behaviours and listeners about each state entered. Public calls go through
 * ensureBound before using the controller, and bind loads it and rebuilds the per-animator data.
 * Each update runs advance, which moves time on and takes at most one transition. Transitions and
 * play both go through enter, whose callbacks may call back into the animator; a serial number and
 * a depth counter keep that consistent.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_library.h"
#include "engine/data/load_error.h"
#include "engine/data/resource_path.h"

namespace horde {

namespace {
// stateName returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNoState;
}

void Animator::describe(ClassBuilder<Animator>& b) {
  b.field("controller", &Animator::controller)
      .hidden("state", &Animator::state_)
      .hidden("normalizedTime", &Animator::normalizedTime_)
      .op("setBool", &Animator::setBoolOp)
      .op("setInteger", &Animator::setIntegerOp)
      .op("setTrigger", &Animator::setTriggerOp)
      .op("resetTrigger", &Animator::resetTriggerOp)
      .op("play", &Animator::playOp);
}

void Animator::error(const std::string& what) const {
  world().log().error("Animator on '" + object().path() + "': " + what);
}

// Drops everything tied to the previous controller before loading. The attempt and its path are
// recorded first, so they stand even when an early return leaves the animator without a
// controller.
void Animator::bind() {
  bindTried_ = true;
  boundPath_ = controller;
  controller_.reset();
  behaviours_.clear();
  behaviourStart_.clear();
  current_ = -1;
  time_ = 0;
  pendingEntry_ = false;
  state_.clear();
  normalizedTime_ = 0;
  // Old indices mean nothing in another controller. Listeners for a named state are looked up
  // again further down; if loading fails they stay unresolved for a later bind.
  for (Listener& l : listeners_)
    if (l.index != kEveryState) l.index = kUnresolved;
  if (controller.empty()) return;

  if (auto problem = resourcePathProblem(controller)) {
    error("controller: resource path " + quotedPath(controller) + " " + *problem);
    return;
  }
  auto* library = world().service<AnimControllerLibrary>();
  if (!library) {
    error("no animation controllers are installed");
    return;
  }
  try {
    controller_ = library->load(controller);
  } catch (const LoadError& e) {
    error(std::string("controller ") + quotedPath(controller) + ": " + e.what());
    return;
  }
  const AnimController& c = *controller_;
  const size_t count = c.parameters.size();
  // values_ points at the inline array or at the vector, so both branches must set it along with
  // the storage.
  if (count > kInlineValues) {
    moreValues_.resize(count);
    values_ = moreValues_.data();
  } else {
    moreValues_.clear();
    values_ = inlineValues_;
  }
  for (size_t i = 0; i < count; ++i) values_[i] = c.parameters[i].defaultValue;
  // Instances of all states lie in one flat list. States with 2, 0 and 1 behaviours give the
  // starts {0, 2, 2, 3}; state s owns the range from start[s] up to start[s + 1], and the extra
  // last entry closes the final state.
  size_t declared = 0;
  for (const AnimState& s : c.states) declared += s.behaviours.size();
  behaviours_.reserve(declared);
  behaviourStart_.reserve(c.states.size() + 1);
  for (const AnimState& s : c.states) {
    behaviourStart_.push_back(behaviours_.size());
    for (const AnimBehaviourDecl& d : s.behaviours) behaviours_.push_back(d.instantiate());
  }
  behaviourStart_.push_back(behaviours_.size());
  // Listeners naming states this controller lacks are dropped with an error line.
  std::erase_if(listeners_, [this](Listener& l) { return !resolve(l); });
  // The default state is current at once, but its entry is announced by the first advance, so
  // listeners added in between still hear it.
  current_ = c.defaultState;
  state_ = c.states[current_].name;
  pendingEntry_ = true;
}

// Returns whether to keep the listener. It needs a loaded controller; every-state and already
// resolved listeners pass straight through.
bool Animator::resolve(Listener& l) {
  if (l.index != kUnresolved) return true;
  l.index = controller_->findState(l.state);
  if (l.index >= 0) return true;
  error("state listener: no state '" + l.state + "' in controller " +
        quotedPath(controller_->path));
  return false;
}

// Gives the index into values_, or -1 after logging the reason. The type must match exactly, so
// setInteger on a bool is refused.
int Animator::parameter(std::string_view name, AnimParamType type, const char* use) const {
  ensureBound();
  if (!controller_) {
    error(std::string(use) + " '" + std::string(name) + "': no controller");
    return -1;
  }
  const int i = controller_->findParameter(name);
  if (i < 0) {
    error(std::string(use) + ": no parameter '" + std::string(name) + "' in controller " +
          quotedPath(controller_->path));
    return -1;
  }
  const AnimParamType actual = controller_->parameters[i].type;
  if (actual != type) {
    error(std::string(use) + ": parameter '" + std::string(name) + "' is of type " +
          animParamTypeName(actual) + ", not " + animParamTypeName(type));
    return -1;
  }
  return i;
}

void Animator::setBool(std::string_view name, bool value) {
  if (int i = parameter(name, AnimParamType::Bool, "setBool"); i >= 0) values_[i] = value ? 1 : 0;
}

void Animator::setInteger(std::string_view name, int value) {
  if (int i = parameter(name, AnimParamType::Int, "setInteger"); i >= 0) values_[i] = value;
}

// The trigger stays set until a transition that tests it is taken, resetTrigger clears it, or the
// animator binds again.
void Animator::setTrigger(std::string_view name) {
  if (int i = parameter(name, AnimParamType::Trigger, "setTrigger"); i >= 0) values_[i] = 1;
}

void Animator::resetTrigger(std::string_view name) {
  if (int i = parameter(name, AnimParamType::Trigger, "resetTrigger"); i >= 0) values_[i] = 0;
}

bool Animator::getBool(std::string_view name) const {
  const int i = parameter(name, AnimParamType::Bool, "getBool");
  return i >= 0 && values_[i] != 0;
}

int Animator::getInteger(std::string_view name) const {
  const int i = parameter(name, AnimParamType::Int, "getInteger");
  return i >= 0 ? values_[i] : 0;
}

bool Animator::hasParameter(std::string_view name) const {
  ensureBound();
  return controller_ && controller_->findParameter(name) >= 0;
}

// Ignores transitions and their conditions, and restarts the state if it is already current.
bool Animator::play(std::string_view state) {
  ensureBound();
  if (!controller_) {
    error("play '" + std::string(state) + "': no controller");
    return false;
  }
  const int i = controller_->findState(state);
  if (i < 0) {
    error("play: no state '" + std::string(state) + "' in controller " +
          quotedPath(controller_->path));
    return false;
  }
  pendingEntry_ = false;  // the default state is left before anyone heard of it
  enter(i);
  return true;
}

const std::string& Animator::stateName() const {
  ensureBound();
  return controller_ ? state_ : kNoState;
}

double Animator::normalizedTime() const {
  ensureBound();
  return normalizedTime_;
}

double Animator::clipTime() const {
  ensureBound();
  if (!controller_ || current_ < 0) return 0;
  const AnimClip& clip = controller_->states[current_].clip;
  // With length 1.2 and time 3.0, a looping clip gives 0.6 and any other stops at 1.2.
  return clip.loop ? std::fmod(time_, clip.length) : std::min(time_, clip.length);
}

const AnimController* Animator::controllerData() const {
  ensureBound();
  return controller_.get();
}

void Animator::addStateListener(StateBehaviour& listener, std::string_view state) {
  ensureBound();
  Listener l{&listener, std::string(state), state.empty() ? kEveryState : kUnresolved};
  // Without a controller the listener is kept unresolved, and the next successful bind looks its
  // state up or drops it.
  if (controller_ && !resolve(l)) return;
  listeners_.push_back(std::move(l));
}

void Animator::removeStateListener(StateBehaviour& listener) {
  // Entries are blanked, not erased, because announceEntry may be walking the list by index. Blank
  // ones are swept out here when nothing is being announced, otherwise when the outermost
  // announcement ends.
  for (Listener& l : listeners_)
    if (l.behaviour == &listener) l.behaviour = nullptr;
  if (announcing_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.behaviour; });
}

// Sets the new state completely before announcing it, so callbacks see it. One of them may play
// another state, so current_ can differ from the argument on return.
void Animator::enter(int state) {
  current_ = state;
  time_ = 0;
  normalizedTime_ = 0;
  state_ = controller_->states[state].name;
  announceEntry();
}

void Animator::announceEntry() {
  // The controller is kept alive and unchanged through the announcement (no rebinding while
  // announcing), so the name stays valid even if a listener plays another state.
  const int state = current_;
  const std::string_view name = controller_->states[state].name;
  // Detects nested entries. If this entry is number 5 and a behaviour calls play, the nested entry
  // becomes 6 and is announced in full; back here 6 differs from 5, and the remaining callbacks
  // for the abandoned state are skipped.
  const uint64_t serial = ++entrySerial_;
  ++announcing_;
  for (size_t i = behaviourStart_[state]; i < behaviourStart_[state + 1]; ++i) {
    if (entrySerial_ != serial) break;  // a behaviour moved the animator on
    behaviours_[i]->onStateEnter(*this, name);
  }
  // Listeners added during the announcement hear the next entry, not this one.
  const size_t count = listeners_.size();
  for (size_t i = 0; i < count && entrySerial_ == serial; ++i) {
    // Fetched anew on each pass, since a callback that adds a listener may reallocate the vector.
    const Listener& l = listeners_[i];
    if (l.behaviour && (l.index == kEveryState || l.index == state))
      l.behaviour->onStateEnter(*this, name);
  }
  if (--announcing_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.behaviour; });
}

void Animator::onUpdate() {
  advance(world().deltaTime());
}

void Animator::advance(double seconds) {
  ensureBound();
  // Zero, negative and NaN steps do nothing, and a pending entry stays pending.
  if (!controller_ || current_ < 0 || !(seconds > 0)) return;
  if (pendingEntry_) {
    pendingEntry_ = false;
    announceEntry();
  }
  // Read after the announcement, because a callback there may have changed the current state.
  const AnimState& s = controller_->states[current_];
  // Time grows without wrapping: length 2, speed 1.5 and a step of 1 second give time 1.5 and
  // normalised time 0.75.
  time_ += seconds * s.clip.speed;
  normalizedTime_ = time_ / s.clip.length;
  // Any-state transitions take precedence over the state's own. The first one taken ends the step,
  // and time past the exit point is not carried into the new state.
  for (int t : controller_->anyStateTransitions)
    if (tryTransition(controller_->transitions[t])) return;
  for (int t : controller_->states[current_].transitions)
    if (tryTransition(controller_->transitions[t])) return;
}

bool Animator::tryTransition(const AnimTransition& t) {
  if (t.from == AnimTransition::kAnyState && t.to == current_ && !t.canTransitionToSelf)
    return false;
  if (t.hasExitTime && normalizedTime_ < t.exitTime) return false;
  for (const AnimCondition& c : t.conditions) {
    const int v = values_[c.parameter];
    bool holds = false;
    switch (c.mode) {
      case AnimConditionMode::IsTrue:
        holds = v != 0;
        break;
      case AnimConditionMode::IsFalse:
        holds = v == 0;
        break;
      case AnimConditionMode::Equals:
        holds = v == c.value;
        break;
      case AnimConditionMode::NotEqual:
        holds = v != c.value;
        break;
      case AnimConditionMode::Greater:
        holds = v > c.value;
        break;
      case AnimConditionMode::Less:
        holds = v < c.value;
        break;
      case AnimConditionMode::TriggerSet:
        holds = v != 0;
        break;
    }
    if (!holds) return false;
  }
  // Triggers are cleared only once all conditions hold, so a failed attempt leaves them set.
  // Clearing comes before enter, so a trigger set again by an entry callback survives.
  for (const AnimCondition& c : t.conditions)
    if (c.mode == AnimConditionMode::TriggerSet) values_[c.parameter] = 0;
  enter(t.to);
  return true;
}

}  // namespace horde
