#include "game/presentation/camera_ray.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "game/units/spawns.h"

namespace horde {

namespace {
constexpr std::string_view kSeeThrough = "Touming";
constexpr std::string_view kSolid = "ToumingOff";
constexpr std::string_view kOccluderTag = "obj";

// True when `m` holds every property value of `look`, its main texture aside: what copying
// `look` into it while keeping its main texture would give.
bool hasLookOf(const Material& m, const Material& look) {
  if (m.renderQueue != look.renderQueue || m.colors() != look.colors() ||
      m.floats() != look.floats() || m.keywords() != look.keywords())
    return false;
  const auto& own = m.textures();
  const auto& wanted = look.textures();
  const size_t ownOthers = own.size() - own.count(kMainTexture);
  const size_t wantedOthers = wanted.size() - wanted.count(kMainTexture);
  if (ownOthers != wantedOthers) return false;
  for (const auto& [property, path] : wanted) {
    if (property == kMainTexture) continue;
    auto it = own.find(property);
    if (it == own.end() || it->second != path) return false;
  }
  return true;
}

}  // namespace

void cameraRay::reportOnce(bool& flag, const std::string& what) {
  if (flag) return;
  flag = true;
  world().log().error("cameraRay on '" + object().path() + "': " + what);
}

void cameraRay::onStart() {
  hits_.reserve(spawns::kUnitRoom);  // the ray may cross a whole crowd
}

void cameraRay::onStep() {
  SceneObject* start = pointStartRay.get();
  if (!start) {
    reportOnce(startReported_, "no pointStartRay; nothing is faded");
    return;
  }
  const PhysicsWorld* physics = world().service<PhysicsWorld>();
  if (!physics) {
    reportOnce(physicsReported_, "no physics is installed; nothing is faded");
    return;
  }
  const Transform& from = start->transform();
  physics->raycastAll(from.position(), from.forward(), std::numeric_limits<float>::infinity(), true,
                      hits_);
  // No hit at all: whatever was faded stays faded.
  if (hits_.empty()) return;

  found_.clear();
  for (const RayHit& hit : hits_) {
    SceneObject* o = hit.object ? hit.object : (hit.collider ? &hit.collider->object() : nullptr);
    if (o && o->compareTag(kOccluderTag)) found_.push_back(o->ref());
  }
  // Restore the old list, then fade the new one. An object on both would be restored and
  // faded again, which leaves it exactly as the fade alone does (a fade sets every property
  // of its whole hierarchy), so its restore is left out. Objects removed since the last step
  // read as gone and are skipped.
  for (const ObjectRef& r : hitObj) {
    SceneObject* o = r.get();
    if (o && std::find(found_.begin(), found_.end(), r) == found_.end()) applyLook(*o, kSolid);
  }
  hitObj.swap(found_);
  for (const ObjectRef& r : hitObj)
    if (SceneObject* o = r.get()) applyLook(*o, kSeeThrough);
}

void cameraRay::ToumingOn(ObjectRef obj) {
  if (SceneObject* o = obj.get()) applyLook(*o, kSeeThrough);
}

void cameraRay::ToumingOff(ObjectRef obj) {
  if (SceneObject* o = obj.get()) applyLook(*o, kSolid);
}

void cameraRay::applyLook(SceneObject& o, std::string_view path) {
  RenderAssets* assets = world().service<RenderAssets>();
  if (!assets) {
    reportOnce(lookReported_, "no render assets are installed; nothing is faded");
    return;
  }
  std::string why;
  std::shared_ptr<const Material> look = assets->material(path, &why);
  if (!look) {
    reportOnce(lookReported_, "material '" + std::string(path) + "': " + why);
    return;
  }
  applyTree(o, *look);
}

void cameraRay::applyTree(SceneObject& o, const Material& look) {
  if (MeshRenderer* r = o.getComponent<MeshRenderer>()) {
    Material& own = r->material();
    // Already in that look: copying again would change nothing (and cost allocations).
    if (!hasLookOf(own, look)) {
      texture_ = own.mainTexture();
      own.copyPropertiesFrom(look);
      own.setMainTexture(texture_);
    }
  }
  for (SceneObject* child : o.children()) applyTree(*child, look);
}

void cameraRay::describe(ClassBuilder<cameraRay>& b) {
  b.hidden("hitObj", &cameraRay::hitObj)
      .field("pointStartRay", &cameraRay::pointStartRay)
      .op("ToumingOn", &cameraRay::ToumingOn)
      .op("ToumingOff", &cameraRay::ToumingOff);
}

}  // namespace horde
