#pragma once
// The game's low-poly meshes, generated in code. A MeshRenderer's `mesh` names one of them:
// a primitive ("cube", "sphere", "capsule", "cylinder", "plane", "quad") or a resource path
// under "meshes/" (the prefix may be left out):
//
//   zombie0 .. zombie4   figures of the five zombie kinds: plain, ranged (arms forward),
//                        berserker (bulky), healer (with a glow), area (wide)
//   civilian0, civilian1 people
//   building, tower, shop, road, pavement, fence, tree, lamp, bench, bin, hydrant, car, bus, van
//   fx/bite, fx/hit, fx/coin, fx/heal, fx/berserk, fx/area, arrow, fallen, projectile, coin
//
// Paths outside the table are matched by the words they contain ("zombies/zombie3",
// "people/citizen1", "city/house_a"), so content can name meshes naturally. Figures stand on
// y = 0 and face +z; props are unit-sized around their origin like the cube, so a scaled cube
// can be swapped for them. The plane is 10 × 10 in xz, the quad 1 × 1 in xy (seen from both
// sides).
#include <optional>
#include <string_view>

#include "engine/render/gl/mesh_data.h"
#include "engine/render/mesh_renderer.h"

namespace horde {

enum class GeneratedMesh {
  Cube,
  Sphere,
  Capsule,
  Cylinder,
  Plane,
  Quad,
  Zombie0,
  Zombie1,
  Zombie2,
  Zombie3,
  Zombie4,
  Civilian0,
  Civilian1,
  Building,
  Tower,
  Shop,
  Road,
  Pavement,
  Fence,
  Tree,
  Lamp,
  Bench,
  Bin,
  Hydrant,
  Car,
  Bus,
  Van,
  FxBite,
  FxHit,
  FxCoin,
  FxHeal,
  FxBerserk,
  FxArea,
  Arrow,
  Fallen,
  Projectile,
  Count
};

inline constexpr int kGeneratedMeshCount = static_cast<int>(GeneratedMesh::Count);

// The mesh a `mesh` field names, or nothing when neither the table nor a known word fits.
std::optional<GeneratedMesh> generatedMeshNamed(std::string_view meshField);
// The mesh of a primitive (None gives nothing).
std::optional<GeneratedMesh> generatedMeshOf(MeshPrimitive p);
// The table name of a mesh ("zombie2", "cube").
const char* generatedMeshName(GeneratedMesh m);
// Builds the mesh's triangles; `lowDetail` gives figures a far version with fewer boxes and
// the same silhouette (other meshes have one version).
MeshData buildMesh(GeneratedMesh m, bool lowDetail = false);

}  // namespace horde
