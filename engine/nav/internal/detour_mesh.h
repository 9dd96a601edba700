#pragma once
// Inside the navigation module only: the Detour objects behind a NavMesh.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <unordered_map>

#include "engine/nav/nav_mesh.h"

namespace horde {

// Polygon flag of everything an agent may walk (ground and links).
inline constexpr unsigned short kNavWalkFlag = 1;

struct NavMesh::Impl {
  NavSettings settings;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;  // for the mesh's own queries; agents keep their own
  dtQueryFilter filter;
  int tiles = 0;
  int polygons = 0;
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
  std::unordered_map<uint32_t, NavLinkState> links;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

}  // namespace horde
