#pragma once
// Keeps the followed area in sight: every physics step a ray from `pointStartRay` along its
// forward axis fades every occluder (tag "obj") it passes through to the look of the material
// "Touming", and gives those that left the ray the look of "ToumingOff". Each object keeps its
// own main texture. A step whose ray hits nothing changes nothing.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace horde {

class Material;

class cameraRay : public Component {
 public:
  std::vector<ObjectRef> hitObj;  // occluders faded in the latest step with hits, in hit order
  ObjectRef pointStartRay;        // position = ray origin, forward axis = ray direction

  void onStart() override;
  void onStep() override;

  // Fades `obj` and everything below it ("Touming").
  void ToumingOn(ObjectRef obj);
  // Restores `obj` and everything below it ("ToumingOff").
  void ToumingOff(ObjectRef obj);

  static void describe(ClassBuilder<cameraRay>& b);

 private:
  // Gives `o` and its hierarchy, depth first, the property values of the material at `path`.
  void applyLook(SceneObject& o, std::string_view path);
  void applyTree(SceneObject& o, const Material& look);
  void reportOnce(bool& flag, const std::string& what);

  std::vector<RayHit> hits_;      // reused every step
  std::vector<ObjectRef> found_;  // the new list, built here and swapped into hitObj
  std::string texture_;           // the main texture kept across a copy
  bool startReported_ = false, physicsReported_ = false, lookReported_ = false;
};

}  // namespace horde
