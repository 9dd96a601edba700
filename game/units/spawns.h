#pragma once

#include <string_view>

#include <glm/vec3.hpp>

namespace horde {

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

// Loads every template above when the match starts, so that a first bite, kill or fall reads
// no file mid-match. One that fails is reported at its first use, as before.
void preloadAll(World& w);

// A copy of the template at `path`, unrotated; null (the load wrote an error line) if missing.
SceneObject* spawnAt(World& w, std::string_view path, const glm::vec3& at,
                     SceneObject* parent = nullptr);

}  // namespace spawns
}  // namespace horde
