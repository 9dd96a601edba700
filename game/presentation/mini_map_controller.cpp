/*
 * Projects world positions onto the minimap rectangle by a scale fixed at start. onStep adds up
 * physics time and, when a refresh is due, fills listPeople before calling UpdateMiniMap, which
 * turns that list into icons. Icons are created as children of this object and held by reference,
 * so ones that are already gone are skipped.
 */
#include "game/presentation/mini_map_controller.h"

#include <string>

#include "engine/ui/rect_transform.h"
#include "game/units/spawns.h"

namespace horde {

namespace {
constexpr std::string_view kCivilianTag = "people";
}  // namespace

void MiniMapController::reportOnce(bool& flag, const std::string& what) {
  // The flag belongs to the caller's kind of problem, so one that recurs at every refresh is
  // logged a single time.
  if (flag) return;
  flag = true;
  world().log().error("MiniMapController on '" + object().path() + "': " + what);
}

void MiniMapController::onStart() {
  if (const RectTransform* rt = object().getComponent<RectTransform>())
    sizeMinimap = rt->rect().size();
  else
    reportOnce(rectReported_, "no RectTransform; the minimap has no size");
  // Divides per axis, so sizeMap must have no zero component; describe checks that. A rectangle of
  // 100 by 100 for a map of 200 by 200 gives 0.5 on both axes.
  tyLe = sizeMinimap / sizeMap;
  if (SceneObject* proto = iconYou.get())
    iconPlayer = world().instantiate(*proto, &object()).ref();
  else
    reportOnce(iconReported_, "no iconYou template; no player icon");
  // Room for an icon per civilian the match may have; a refresh holds the old icons and the new
  // ones until the frame ends.
  listPeople.reserve(spawns::kUnitRoom);
  iconPeople.reserve(spawns::kUnitRoom);
  if (SceneObject* proto = iconPeo.get())
    world().reserveCopies(*proto, 2 * spawns::kUnitRoom, &object());
}

void MiniMapController::onStep() {
  timeRun += static_cast<float>(world().fixedDeltaTime());
  // With steps of 0.02 s and an interval of 0.05 s, the refresh falls on the third step. The timer
  // then restarts from zero and the excess is dropped. An interval of 0 refreshes on every step.
  if (timeRun < timeUpdate) return;
  world().refsWithTag(kCivilianTag, listPeople);
  UpdateMiniMap();
  timeRun = 0;
}

void MiniMapController::UpdateMiniMap() {
  SceneObject* you = iconPlayer.get();
  SceneObject* tracked = player.get();
  if (you && tracked) place(*you, tracked->transform().position());
  // The old icons go before the template is checked, so a missing template leaves the map without
  // civilians rather than with outdated ones.
  for (const ObjectRef& r : iconPeople)
    if (SceneObject* icon = r.get()) world().destroy(*icon);
  iconPeople.clear();
  iconPeople.reserve(listPeople.size());
  SceneObject* proto = iconPeo.get();
  for (const ObjectRef& r : listPeople) {
    SceneObject* civilian = r.get();
    // UpdateMiniMap can also be called by itself, with the list of the last refresh, in which some
    // civilians may no longer exist.
    if (!civilian) continue;
    if (!proto) {
      reportOnce(iconReported_, "no iconPeo template; civilians are not shown");
      break;
    }
    SceneObject& icon = world().instantiate(*proto, &object());
    place(icon, civilian->transform().position());
    iconPeople.push_back(icon.ref());
  }
}

void MiniMapController::place(SceneObject& icon, const glm::vec3& at) {
  // Height is ignored. At a scale of 0.5, world x 30 and z -40 place the icon at (15, -20) from
  // its anchor.
  if (RectTransform* rt = icon.getComponent<RectTransform>())
    rt->anchoredPosition = glm::vec2(at.x * tyLe.x, at.z * tyLe.y);
  else
    reportOnce(placeReported_, "icon '" + icon.name() + "' has no RectTransform; it is not placed");
}

void MiniMapController::describe(ClassBuilder<MiniMapController>& b) {
  b.field("sizeMap", &MiniMapController::sizeMap,
          [](const glm::vec2& s) -> std::string {
            return s.x != 0 && s.y != 0 ? std::string()
                                        : "both components must be non-zero (the map's extent)";
          })
      .hidden("sizeMinimap", &MiniMapController::sizeMinimap)
      .field("player", &MiniMapController::player)
      .field("iconYou", &MiniMapController::iconYou)
      .field("iconPeo", &MiniMapController::iconPeo)
      .hidden("tyLe", &MiniMapController::tyLe)
      .field("timeUpdate", &MiniMapController::timeUpdate,
             [](const float& t) -> std::string {
               // NaN fails this comparison as well and gets the same message.
               return t >= 0 ? std::string() : "the refresh interval cannot be negative";
             })
      .hidden("timeRun", &MiniMapController::timeRun)
      .hidden("listPeople", &MiniMapController::listPeople)
      .hidden("iconPeople", &MiniMapController::iconPeople)
      .hidden("iconPlayer", &MiniMapController::iconPlayer)
      .op("UpdateMiniMap", &MiniMapController::UpdateMiniMap);
}

}  // namespace horde
