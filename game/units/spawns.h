#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include <glm/vec3.hpp>

namespace horde {

class ObjectRef;
class SceneObject;
class World;

// The templates a match copies while it runs, and the helper that places a copy.
namespace spawns {

inline constexpr std::string_view kPeopleHit = "FX/people_hit";
inline constexpr std::string_view kCorpseHit = "FX/Corpse_hit";
inline constexpr std::string_view kGetCoin = "FX/FX_getCoin";
inline constexpr std::string_view kRecoverMark = "zhishi";
inline constexpr std::string_view kRivalName = "name";
inline constexpr std::string_view kFleePoint = "peoplePoint";
inline constexpr std::string_view kRivalHorde = "enemyTarget";

// The units (zombies and civilians together) a match makes room for when it starts, so that a
// growing horde takes no memory from the system mid-match. A step of this many units takes
// about ten milliseconds on a desktop core, past what a phone's frame allows; a match that goes
// beyond it still runs, its lists growing as they need.
inline constexpr size_t kUnitRoom = 8192;

// Loads every template above when the match starts, so that a first bite, kill or fall reads
// no file mid-match, and makes room for kUnitRoom copies of those made per unit (the effects,
// the coin, the recovery mark, the flee point; not the few rivals' parts). One that fails is
// reported at its first use, as before.
void preloadAll(World& w);

// Room for kUnitRoom copies of whichever of the unit templates needs the most (missing ones
// are skipped: their users report them).
void reserveUnits(World& w, std::span<const ObjectRef> templates);

// A copy of the template at `path`, unrotated; null (the load wrote an error line) if missing.
SceneObject* spawnAt(World& w, std::string_view path, const glm::vec3& at,
                     SceneObject* parent = nullptr);

}  // namespace spawns
}  // namespace horde
