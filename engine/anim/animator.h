#pragma once
// Plays an animation controller on a scene object: parameter values, the current state and its
// normalised time, transitions, and the state-entered notifications of state behaviours.
//
// Every frame (onUpdate) the animator advances by the frame's scaled duration, so a time scale
// of 0 stops it (nothing advances and no transition fires). One advance: a pending entry of the
// default state is announced, the state's time grows by duration × clip speed, then the first
// transition that may fire does so (any-state transitions first, then the current state's, in
// file order); at most one transition per advance. A transition enters its target at
// normalised time 0 and consumes the triggers its conditions use.
//
// Normalised time = time in the state × clip speed / clip length. It keeps growing past 1 for
// looping and non-looping clips alike (2.5 = the middle of the third loop); clipTime() gives
// the time within the clip for the pose.
//
// The controller is bound when the animator is created, and again whenever the `controller`
// field has changed by the next call. Until the first advance the default state is current but
// its entry is not yet announced, so listeners registered at creation or start hear it; play()
// announces its entry at once. Unknown parameter or state names write an error line to the
// world's log and change nothing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_controller.h"
#include "engine/anim/state_behaviour.h"
#include "engine/core/block_pool.h"
#include "engine/core/world.h"

namespace horde {

class Animator : public Component {
 public:
  std::string controller;  // resource path under anim/

  Animator() : values_(inlineValues_) {}
  // A copy takes the controller path only; it starts over in the default state.
  Animator(const Animator& o) : Component(o), controller(o.controller), values_(inlineValues_) {}

  void setBool(std::string_view name, bool value);
  void setInteger(std::string_view name, int value);
  // A trigger stays set until a transition consumes it or it is reset.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getBool(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool hasParameter(std::string_view name) const;

  // Jumps to the state at normalised time 0 (also when it is the current one) and announces
  // the entry; false (and an error line) for an unknown state.
  bool play(std::string_view state);

  // Empty when there is no usable controller.
  const std::string& stateName() const;
  bool isInState(std::string_view state) const { return stateName() == state; }
  double normalizedTime() const;
  // Seconds into the clip for the pose: wrapped for looping clips, held at the end otherwise.
  double clipTime() const;
  // The bound controller, or null when none could be loaded.
  const AnimController* controllerData() const;

  // `listener` (typically a component of this object) hears every entry of `state`, or of
  // every state when `state` is empty. It must stay alive while registered.
  void addStateListener(StateBehaviour& listener, std::string_view state = {});
  void removeStateListener(StateBehaviour& listener);

  // Advances by `seconds` of game time; onUpdate calls it with the frame's scaled duration.
  void advance(double seconds);

  void onCreated() override { ensureBound(); }
  void onUpdate() override;

  static void describe(ClassBuilder<Animator>& b);

 private:
  struct Listener {
    StateBehaviour* behaviour;
    std::string state;  // empty: every state
    int index;          // resolved state index; kEveryState, or kUnresolved until bound
  };
  static constexpr int kEveryState = -1;
  static constexpr int kUnresolved = -2;

  void ensureBound() const { const_cast<Animator*>(this)->bindIfChanged(); }
  // Asked on every call: a cheap comparison, with the rebinding itself out of line.
  void bindIfChanged() {
    // Never while a behaviour of the old controller is being told about an entry.
    if (announcing_ > 0 || (bindTried_ && boundPath_ == controller)) return;
    bind();
  }
  void bind();
  bool resolve(Listener& l);
  // The parameter of that name and type, or -1 after an error line.
  int parameter(std::string_view name, AnimParamType type, const char* use) const;
  void enter(int state);
  void announceEntry();
  bool tryTransition(const AnimTransition& t);
  void error(const std::string& what) const;

  // Driver entry points (operations take texts).
  void setBoolOp(std::string name, bool value) { setBool(name, value); }
  void setIntegerOp(std::string name, int value) { setInteger(name, value); }
  void setTriggerOp(std::string name) { setTrigger(name); }
  void resetTriggerOp(std::string name) { resetTrigger(name); }
  void playOp(std::string state) { play(state); }

  // What every advance and parameter write reads comes first, together, values included:
  // thousands of animators are visited each frame, each one a few cache lines.
  std::string boundPath_;
  std::shared_ptr<const AnimController> controller_;
  int current_ = -1;
  int announcing_ = 0;  // depth of entry announcements in progress
  bool bindTried_ = false;
  bool pendingEntry_ = false;
  double time_ = 0;            // in the state, × clip speed
  double normalizedTime_ = 0;  // read-only mirror for the driver, and the exit-time test
  int* values_;                // per parameter: inlineValues_, or moreValues_ for many
  static constexpr size_t kInlineValues = 8;
  int inlineValues_[kInlineValues] = {};
  // Made anew for every animator (a new zombie binds one): from the recycling pool.
  PooledVector<int> moreValues_;
  // Instances of the behaviours declared in the file; state i owns
  // [behaviourStart_[i], behaviourStart_[i + 1]).
  PooledVector<std::unique_ptr<StateBehaviour>> behaviours_;
  PooledVector<size_t> behaviourStart_;
  std::vector<Listener> listeners_;
  uint64_t entrySerial_ = 0;

  std::string state_;  // read-only mirror for the driver
};

}  // namespace horde
