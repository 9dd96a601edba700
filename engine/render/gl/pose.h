#pragma once
// The pose of a figure mesh from its animator: the current state's name says what the body
// does and the state's normalised time how far it is. Names are matched by the words they
// contain, so controllers can name their states freely:
//   run / walk / move / chase / flee   stride cycle (one stride pair per clip loop), bobbing
//   atk / attack / bite / strike       lunge forward and back within one clip length
//   die / dead / fall                  falls onto its back and stays lying
//   recover / rise / revive / getup    gets up from lying
//   afraid / cower / fear / scared     crouches with the arms over the head, trembling
//   anything else (stand, idle)        stands, breathing
#include <string_view>

namespace horde {

struct FigurePose {
  float stridePhase = 0;  // radians
  float stride = 0;       // 0 standing .. 1 running
  float lunge = 0;        // 0 .. 1 upper body thrown forward, arms raised
  float fall = 0;         // 0 upright .. 1 lying on the back
  float cower = 0;        // 0 .. 1 crouched, arms over the head
  float bob = 0;          // metres the body lifts
  bool operator==(const FigurePose&) const = default;
};

enum class PoseKind { Stand, Run, Walk, Lunge, Fall, Rise, Cower };

// What a state's name says the body does.
PoseKind poseKindOf(std::string_view state);
FigurePose poseOf(PoseKind kind, double normalizedTime);
inline FigurePose poseOf(std::string_view state, double normalizedTime) {
  return poseOf(poseKindOf(state), normalizedTime);
}

}  // namespace horde
