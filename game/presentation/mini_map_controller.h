#pragma once
// The minimap: a rectangle of the match's interface showing, from above, the tracked player
// object and every civilian (tag "people"). Every `timeUpdate` seconds of physics steps it moves
// the player icon and rebuilds the civilian icons; in between nothing on it moves. World x maps
// to the rectangle's horizontal axis and world z to its vertical one, the world origin to the
// icons' anchor point, scaled by `tyLe`; nothing is clamped.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"

namespace horde {

class MiniMapController : public Component {
 public:
  glm::vec2 sizeMap{200.0f, 200.0f};  // world extent shown, along world x and z
  glm::vec2 sizeMinimap{0.0f};        // the rectangle's size, interface units (at start)
  ObjectRef player;                   // tracked by the player icon
  ObjectRef iconYou;                  // template of the player icon
  ObjectRef iconPeo;                  // template of a civilian icon
  glm::vec2 tyLe{0.0f};               // interface units per world unit, per axis (at start)
  float timeUpdate = 1.0f;            // refresh interval, seconds
  float timeRun = 0;                  // seconds since the last refresh
  std::vector<ObjectRef> listPeople;  // civilians found at the latest refresh
  std::vector<ObjectRef> iconPeople;  // civilian icons shown
  ObjectRef iconPlayer;               // the player icon, made at start

  void onStart() override;
  void onStep() override;

  // One refresh: moves the player icon, replaces every civilian icon.
  void UpdateMiniMap();

  static void describe(ClassBuilder<MiniMapController>& b);

 private:
  void place(SceneObject& icon, const glm::vec3& world);
  void reportOnce(bool& flag, const std::string& what);
  bool rectReported_ = false, iconReported_ = false, placeReported_ = false;
};

}  // namespace horde
