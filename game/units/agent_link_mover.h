#pragma once
// Carries a walker across the off-mesh links its agent reaches (gaps, fences): at once, at
// walking speed, or in a parabolic leap (the default). It takes the crossing over from the
// agent, then tells the agent the link is done so that it walks on along its path.
#include <limits>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"

namespace horde {

enum class OffMeshLinkMoveMethod : int { Teleport = 0, NormalSpeed = 1, Parabola = 2 };

// Stored as its number; a number without a name crosses like Teleport.
template <>
struct FieldCodec<OffMeshLinkMoveMethod> {
  static FieldType type() { return {FieldKind::Int}; }
  static Value get(OffMeshLinkMoveMethod m) { return static_cast<int64_t>(m); }
  static std::string set(OffMeshLinkMoveMethod& out, const Value& v) {
    int raw = 0;
    if (std::string err = FieldCodec<int>::set(raw, v); !err.empty()) return err;
    out = static_cast<OffMeshLinkMoveMethod>(raw);
    return {};
  }
};

class AgentLinkMover : public Component {
 public:
  OffMeshLinkMoveMethod method = OffMeshLinkMoveMethod::Parabola;

  void onStart() override;
  static void describe(ClassBuilder<AgentLinkMover>& b);

 private:
  // Crosses the link the agent stands on, one link a frame, until the agent walks on; started
  // when the agent reaches a link (then it first waits for the frame's sequence phase, where a
  // mover that looked every frame would have seen it), so that a walker costs nothing between
  // links.
  Task cross(bool waitForFrame);

  NavAgent* agent_ = nullptr;
  bool crossing_ = false;  // a crossing sequence runs
};

}  // namespace horde
