#pragma once
// A scenery pedestrian: walks its path (see PathWalker) at the speed of its type, turning at
// 200 degrees per second, and plays an idle, walking or running state chosen by type and sex,
// or `fixedAni` when that is set. Not a civilian: no horde sees or bites it.
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "game/world/path_walker.h"

namespace horde {

enum class TypeHuman : int { standing = 0, walking = 1, running = 2 };

// Written as its number; a number without a name plays no state and keeps the speed.
template <>
struct FieldCodec<TypeHuman> {
  static FieldType type() { return {FieldKind::Int}; }
  static Value get(TypeHuman t) { return static_cast<int64_t>(t); }
  static std::string set(TypeHuman& out, const Value& v) {
    int raw = 0;
    if (std::string err = FieldCodec<int>::set(raw, v); !err.empty()) return err;
    out = static_cast<TypeHuman>(raw);
    return {};
  }
};

class HumanController : public PathWalker {
 public:
  bool isMale = true;                         // male or female animation set
  TypeHuman typeHuman = TypeHuman::standing;  // standing pedestrians never move
  std::string fixedAni = "HumanIdle00";       // when not empty, played whatever the type
  CompRef<Animator> myAni;                    // this object's animator, found at creation
  float speedWalk = 1;                        // units per second
  float speedRun = 2;

  void onCreated() override;

  // Back at the start with the state and speed of the type.
  void ResetHuman();
  // Plays a dying state once and stops for good.
  void Die();

  static void describe(ClassBuilder<HumanController>& b);

 protected:
  bool standsStill() const override { return typeHuman == TypeHuman::standing; }
  float turnDegreesPerSecond() const override { return 200; }

 private:
  void playState(std::string_view state);
  bool animatorReported_ = false;
};

}  // namespace horde
