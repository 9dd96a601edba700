#include "fuzz/inputs/fuzz_inputs.h"

namespace horde::fuzz {

std::span<const Target> targets() {
  // The driver's game is booted once and kept, so it comes last: the others reset the app
  // services' statics, which the kept game would otherwise see change under it.
  static constexpr Target kTargets[] = {
      {"scene_files", feedSceneFiles},   {"anim_controller", feedAnimController},
      {"rich_text", feedRichText},       {"host_callbacks", feedHostCallbacks},
      {"day_history", feedDayHistory},   {"style_unlocked", feedStyleUnlocked},
      {"driver_lines", feedDriverLines},
  };
  return kTargets;
}

}  // namespace horde::fuzz
