/*
 * Builds a navigation mesh from boxes with Recast and Detour, and answers point, link and path
 * queries on it. The boxes become one triangle soup, which is cut into square tiles; several
 * threads turn each tile into Detour data, and the calling thread then adds the results to the
 * mesh in order. Only after that can the state of the links be read, because a link may end in
 * another tile than it starts in. A failed build gives no mesh and a text saying why.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

#include "engine/nav/internal/detour_mesh.h"

namespace horde {

namespace {

// Recast objects freed by their own functions.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
// Frees the Recast object at every early return of buildTile, whichever stage failed.
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// All boxes as one triangle soup; each box keeps its own triangle range and bounds so that a
// tile rasterizes only the boxes that touch it.
struct Soup {
  // `bmin` and `bmax` are world bounds, used to skip boxes outside a tile and to limit the columns
  // visited; `toLocal`, `lo` and `hi` serve the exact test in columnInBox.
  struct Range {
    float bmin[3], bmax[3];
    int firstTri, triCount;
    glm::mat4 toLocal;
    glm::vec3 lo, hi;  // the box in its local space
  };
  // Three floats per vertex, three indices per triangle and one area per triangle. Each box adds 8
  // vertices and 12 triangles, so the second box starts at vertex 8 and triangle 12.
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  std::vector<Range> boxes;
};

// Corner i of a box: bit 0 picks +x, bit 1 +y, bit 2 +z.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                              {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

// Appends one box to the soup. Only faces of a `walkable` box that are flat enough get the
// walkable area; an obstacle gets the null area on every face, its top included.
void addBox(Soup& soup, const NavBox& box, bool walkable, float minWalkableNormalY) {
  glm::vec3 c[8];
  const glm::vec3 h = box.size * 0.5f;
  glm::vec3 mid(0.0f);
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 local =
        box.center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    c[i] = glm::vec3(box.toWorld * glm::vec4(local, 1.0f));
    mid += c[i] * 0.125f;
  }
  Soup::Range r{};
  r.toLocal = glm::inverse(box.toWorld);
  // The absolute half size keeps `lo` below `hi` even for a negative size; columnInBox relies on
  // that order.
  r.lo = box.center - glm::abs(h);
  r.hi = box.center + glm::abs(h);
  for (int a = 0; a < 3; ++a) {
    r.bmin[a] = c[0][a];
    r.bmax[a] = c[0][a];
    for (int i = 1; i < 8; ++i) {
      r.bmin[a] = std::min(r.bmin[a], c[i][a]);
      r.bmax[a] = std::max(r.bmax[a], c[i][a]);
    }
  }
  // Must be read before the corners go in: it shifts the box's own indices 0 to 7 to their place
  // in the shared vertex list.
  const int base = static_cast<int>(soup.verts.size() / 3);
  for (const glm::vec3& p : c) soup.verts.insert(soup.verts.end(), {p.x, p.y, p.z});
  r.firstTri = static_cast<int>(soup.areas.size());
  for (const auto& f : kFaces) {
    const glm::vec3 faceMid = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
    for (int t = 0; t < 2; ++t) {
      // Splits the face into a fan around its first corner: t = 0 takes corners 0, 1, 2 and t = 1
      // takes corners 0, 2, 3.
      int a = f[0], b = f[1 + t], d = f[2 + t];
      glm::vec3 n = glm::cross(c[b] - c[a], c[d] - c[a]);
      // Outward winding whatever the transform (mirroring scales flip it).
      if (glm::dot(n, faceMid - mid) < 0) {
        std::swap(b, d);
        n = -n;
      }
      const float len = glm::length(n);
      // `n.y / len` is the cosine of the slope, so a limit of 45 degrees asks for about 0.707 or
      // more. The length test comes first to keep a triangle without area from dividing by zero.
      const bool flat = len > 0 && n.y / len >= minWalkableNormalY;
      soup.tris.insert(soup.tris.end(), {base + a, base + b, base + d});
      soup.areas.push_back(walkable && flat ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
  }
  r.triCount = static_cast<int>(soup.areas.size()) - r.firstTri;
  soup.boxes.push_back(r);
}

// Where the vertical line through (x, z) runs inside the box: false if it misses it.
bool columnInBox(const Soup::Range& r, float x, float z, float& y0, float& y1) {
  // `a` is the line's local position at world height 0 and `b` its local change per unit of world
  // height, so the parameters below are world heights. For an unturned box with local y from 0 to
  // 2, raised by 3, a.y is -3 and b.y is 1, which gives heights 3 to 5.
  const glm::vec3 a(r.toLocal * glm::vec4(x, 0.0f, z, 1.0f));
  const glm::vec3 b(r.toLocal[1]);
  float t0 = -1e30f, t1 = 1e30f;
  for (int i = 0; i < 3; ++i) {
    // The line runs parallel to this pair of faces: it is either between them at every height or
    // misses the box, and dividing by `b[i]` would be meaningless.
    if (std::fabs(b[i]) < 1e-9f) {
      if (a[i] < r.lo[i] || a[i] > r.hi[i]) return false;
      continue;
    }
    float u = (r.lo[i] - a[i]) / b[i], v = (r.hi[i] - a[i]) / b[i];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
  }
  y0 = t0;
  y1 = t1;
  // The heights must lie between all three pairs of faces at once; when the lower limit ends up
  // above the upper one, the line passes the box by.
  return t0 <= t1;
}

// Voxelizes a box: its faces (the walkable top of a surface, the outline of an obstacle, all
// of it conservatively), then its inside as solid columns, because faces alone would leave a
// hollow box that agents could walk in.
bool rasterizeBox(rcContext& ctx, const Soup& soup, const Soup::Range& r, rcHeightfield& hf,
                  int mergeThreshold) {
  // A triangle has three indices but one area, hence the two different offsets into the soup.
  if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3),
                            soup.tris.data() + r.firstTri * 3, soup.areas.data() + r.firstTri,
                            r.triCount, hf, mergeThreshold))
    return false;
  const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
  // Cuts the box's cell range to this tile's field, as a large box can reach far past it. A box
  // wholly to one side leaves an empty range and the loops do nothing.
  const int x0 = std::max(0, static_cast<int>(std::floor((r.bmin[0] - hf.bmin[0]) * ics)));
  const int x1 =
      std::min(hf.width - 1, static_cast<int>(std::floor((r.bmax[0] - hf.bmin[0]) * ics)));
  const int z0 = std::max(0, static_cast<int>(std::floor((r.bmin[2] - hf.bmin[2]) * ics)));
  const int z1 =
      std::min(hf.height - 1, static_cast<int>(std::floor((r.bmax[2] - hf.bmin[2]) * ics)));
  const float top = hf.bmax[1] - hf.bmin[1];
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      float y0, y1;
      if (!columnInBox(r, hf.bmin[0] + (x + 0.5f) * hf.cs, hf.bmin[2] + (z + 0.5f) * hf.cs, y0, y1))
        continue;
      // Spans count from the floor of the field, so the world heights are made relative to it
      // before the range test and the rounding.
      y0 -= hf.bmin[1];
      y1 -= hf.bmin[1];
      if (y1 < 0 || y0 > top) continue;
      // Rounds outward and keeps at least one cell of thickness. With cells 0.25 high, a column
      // from 0.6 to 1.1 gives 2.4 and 4.4, so the span runs from 2 to 5.
      const int lo = std::clamp(static_cast<int>(std::floor(y0 * ich)), 0, RC_SPAN_MAX_HEIGHT);
      const int hi = std::clamp(static_cast<int>(std::ceil(y1 * ich)), lo + 1, RC_SPAN_MAX_HEIGHT);
      // The null area does not wipe out a walkable top: when two spans merge with tops within
      // `mergeThreshold` cells, Recast keeps the larger area value, and null is the smallest.
      if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(lo),
                     static_cast<unsigned short>(hi), RC_NULL_AREA, mergeThreshold))
        return false;
    }
  return true;
}

// Parallel arrays in the layout Detour expects: entry i of each belongs to link i, and `verts`
// holds six floats per link, start then end.
struct Links {
  std::vector<float> verts, rad;
  std::vector<unsigned short> flags;
  std::vector<unsigned char> areas, dirs;
  std::vector<unsigned int> ids;
};

// One tile's work order and result. An empty `error` with null `data` means a tile with nothing to
// walk on, which is no failure. build() must hand `data` to the mesh or free it.
struct TileJob {
  int tx = 0, tz = 0;
  unsigned char* data = nullptr;
  int size = 0;
  std::string error;
};

// Voxelizes one tile and turns it into Detour tile data (none when nothing is walkable there).
void buildTile(const rcConfig& base, const Soup& soup, const Links& links, const NavSettings& s,
               const float origin[3], float tileWorld, int maxPolys, TileJob& job) {
  rcConfig cfg = base;
  // Widens the tile by the border on each side, so that erosion and regions near the edge take
  // account of what lies beyond it and neighbouring tiles meet. Height limits come unchanged from
  // `base`.
  cfg.bmin[0] = origin[0] + job.tx * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmin[2] = origin[2] + job.tz * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = origin[0] + (job.tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
  cfg.bmax[2] = origin[2] + (job.tz + 1) * tileWorld + cfg.borderSize * cfg.cs;
  rcContext ctx(false);
  auto fail = [&](const char* stage) { job.error = std::string(stage) + " failed"; };

  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("creating the voxel field");
  for (const Soup::Range& r : soup.boxes) {
    if (r.bmax[0] < cfg.bmin[0] || r.bmin[0] > cfg.bmax[0] || r.bmax[2] < cfg.bmin[2] ||
        r.bmin[2] > cfg.bmax[2])
      continue;
    // Surfaces come first: an obstacle merged into ground later keeps the ground unwalkable.
    if (!rasterizeBox(ctx, soup, r, *solid, cfg.walkableClimb)) return fail("voxelizing the boxes");
  }
  // Runs before the other two filters because it can turn spans walkable again, such as a low step
  // above walkable ground; those must still pass the ledge and headroom tests.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("compacting the voxel field");
  // Later stages read only the compact field, so the voxels are released early; several tiles may
  // be in memory at once.
  solid.reset();
  // Pulls the walkable area back from walls and edges by the agent's radius, so that later queries
  // can treat the agent as a point. It has to happen before regions are cut.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
    return fail("keeping the agent radius off walls");
  // rcBuildRegions grows its regions from these distances, so this step cannot be left out or
  // moved after it.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("splitting into regions");

  RecastPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return fail("tracing contours");
  // Nothing walkable is left here: returning without an error or data makes build() pass over the
  // tile.
  if (cset->nconts == 0) return;
  RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
    return fail("building polygons");
  if (pmesh->npolys == 0) return;
  RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh))
    return fail("building the height detail");
  // The height detail sits one cell above the polygons; bring it down to them, so that the
  // mesh lies on the ground rather than a cell above it.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;
  // Detour stores vertex indices in 16 bits, and `maxPolys` is the room each tile has in the
  // mesh's polygon references.
  if (pmesh->nverts >= 0xffff || pmesh->npolys > maxPolys)
    return fail("the tile is too detailed (lower the tile size)");
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavWalkFlag : 0;

  dtNavMeshCreateParams p;
  // Fields not set below must be zero, since Detour reads the whole structure.
  std::memset(&p, 0, sizeof(p));
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Each tile is offered all the links; Detour stores a link only in the tile its start lies in,
  // so none is taken twice.
  p.offMeshConVerts = links.verts.data();
  p.offMeshConRad = links.rad.data();
  p.offMeshConFlags = links.flags.data();
  p.offMeshConAreas = links.areas.data();
  p.offMeshConDir = links.dirs.data();
  p.offMeshConUserID = links.ids.data();
  p.offMeshConCount = static_cast<int>(links.ids.size());
  // Detour's second tile axis is called y but runs along world z.
  p.tileX = job.tx;
  p.tileY = job.tz;
  p.tileLayer = 0;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  // These sizes are in world units, unlike the cell counts of the same names in `cfg`.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  if (!dtCreateNavMeshData(&p, &job.data, &job.size)) return fail("packing the tile");
}

// Returns what is wrong, or an empty text. Comparisons written as !(a >= b) also refuse NaN, which
// would slip through a plain a < b.
std::string checkSettings(const NavSettings& s) {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (!positive(s.cellSize) || !positive(s.cellHeight)) return "cell sizes must be positive";
  if (!positive(s.agentRadius) || !positive(s.agentHeight)) return "agent size must be positive";
  if (!(s.agentMaxClimb >= 0) || !(s.agentMaxSlope > 0 && s.agentMaxSlope < 90))
    return "agent climb must be >= 0 and slope between 0 and 90 degrees";
  // With cells of 0.25 the smallest tile is 4 wide. This also keeps `tileSize` in cells from
  // coming out as zero in build().
  if (!(s.tileSize >= 16 * s.cellSize)) return "tiles must be at least 16 cells wide";
  if (s.maxPathPolys < 8 || s.queryNodes < 64) return "path and search sizes are too small";
  return {};
}

}  // namespace

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the `Impl` needs its full type, which the included internal
// header provides.
NavMesh::~NavMesh() = default;

// Returns the mesh with `error` empty, or null with `error` set.
std::unique_ptr<NavMesh> NavMesh::build(const NavBuildInput& input, const NavSettings& s,
                                        std::string& error) {
  error.clear();
  if (std::string bad = checkSettings(s); !bad.empty()) {
    error = "navigation settings: " + bad;
    return nullptr;
  }
  if (input.surfaces.empty()) {
    error = "there is no walkable surface";
    return nullptr;
  }
  const float minNormalY = std::cos(glm::radians(s.agentMaxSlope));
  Soup soup;
  for (const NavBox& b : input.surfaces) addBox(soup, b, true, minNormalY);
  // Boxes below this index are surfaces and the rest obstacles; the loops over bounds depend on
  // surfaces having been added first.
  const size_t surfaceCount = soup.boxes.size();
  for (const NavBox& b : input.obstacles) addBox(soup, b, false, minNormalY);

  // The mesh spans the surfaces; obstacles only widen the height range.
  float bmin[3], bmax[3];
  for (int a = 0; a < 3; ++a) {
    bmin[a] = soup.boxes[0].bmin[a];
    bmax[a] = soup.boxes[0].bmax[a];
  }
  for (size_t i = 0; i < soup.boxes.size(); ++i) {
    const auto& r = soup.boxes[i];
    for (int a = 0; a < 3; ++a) {
      // An obstacle beside the surfaces must not add tiles, so only its height counts.
      if (i >= surfaceCount && a != 1) continue;
      bmin[a] = std::min(bmin[a], r.bmin[a]);
      bmax[a] = std::max(bmax[a], r.bmax[a]);
    }
  }
  bmax[1] += s.agentHeight;
  // Voxel heights round up to whole cells: start the cells just under the lowest walkable top
  // so that ground at that height comes out at its true height.
  float lowestTop = soup.boxes[0].bmax[1];
  for (size_t i = 1; i < surfaceCount; ++i) lowestTop = std::min(lowestTop, soup.boxes[i].bmax[1]);
  // Puts the floor a whole number of cells, less a hundredth, under the lowest top. With the top
  // at 0, the lowest point at -1 and cells of 0.25, that is -1.25 + 0.0025 = -1.2475. The top is
  // then 4.99 cells up, rounds to 5 and comes out at 0.0025; without the hundredth a rounding
  // error could lift it a full cell.
  bmin[1] = lowestTop - s.cellHeight * (std::ceil((lowestTop - bmin[1]) / s.cellHeight) + 1.0f) +
            s.cellHeight * 0.01f;

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Each value rounds to the stricter side. With cells of 0.25, a height of 1.9 needs 8 cells, a
  // climb of 0.4 allows 1 and a radius of 0.4 takes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  // The settings give the side of a square in cells, while Recast wants an area: 8 becomes 64
  // cells.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = static_cast<int>(s.tileSize / s.cellSize);
  // The border must exceed the erosion radius, or the erosion at the field's outer edge would eat
  // into the tile itself. A radius of 2 cells gives a border of 5.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  cfg.bmin[1] = bmin[1];
  cfg.bmax[1] = bmax[1];

  // Taken from the whole cell count, not from the setting: a tile size of 10 with cells of 0.3
  // gives 33 cells and tiles 9.9 wide. Using 10 would leave gaps between tiles.
  const float tileWorld = cfg.tileSize * cfg.cs;
  const int tilesX = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWorld)));
  const int tilesZ = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWorld)));
  // Multiplied as long long so that a huge area cannot overflow int and get past the limit.
  if (static_cast<long long>(tilesX) * tilesZ > 16384) {
    error = "the walkable area (" + std::to_string(static_cast<int>(bmax[0] - bmin[0])) + " x " +
            std::to_string(static_cast<int>(bmax[2] - bmin[2])) + " m) is too large";
    return nullptr;
  }
  const int tileCount = tilesX * tilesZ;
  // Tile and polygon numbers share 22 bits of a reference, which leaves 10 of 32 for Detour's
  // salt, the fewest it accepts. 20 tiles need 5 bits and leave 16 for polygons after the cap;
  // 16384 tiles need 14 and leave 8, or 256 polygons per tile.
  int tileBits = 0;
  while ((1 << tileBits) < tileCount) ++tileBits;
  const int polyBits = std::min(16, 22 - tileBits);

  Links links;
  for (const NavLinkDef& l : input.links) {
    links.verts.insert(links.verts.end(),
                       {l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z});
    links.rad.push_back(l.radius);
    links.flags.push_back(kNavWalkFlag);
    links.areas.push_back(RC_WALKABLE_AREA);
    links.dirs.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    // Comes back as `userId` on the stored connection, which is how the link states are matched
    // further down.
    links.ids.push_back(l.id);
  }

  auto impl = std::make_unique<Impl>();
  impl->settings = s;
  rcVcopy(impl->bmin, bmin);
  rcVcopy(impl->bmax, bmax);
  impl->mesh = dtAllocNavMesh();
  dtNavMeshParams mp;
  std::memset(&mp, 0, sizeof(mp));
  // Must be the same origin that buildTile gets, so that a job's tx and tz name the same square in
  // the mesh's grid.
  rcVcopy(mp.orig, bmin);
  mp.tileWidth = tileWorld;
  mp.tileHeight = tileWorld;
  mp.maxTiles = tileCount;
  mp.maxPolys = 1 << polyBits;
  if (!impl->mesh || dtStatusFailed(impl->mesh->init(&mp))) {
    error = "cannot set up the tile grid";
    return nullptr;
  }

  // Tiles are independent: build them on a few threads, add them in a fixed order.
  std::vector<TileJob> jobs(static_cast<size_t>(tileCount));
  for (int z = 0; z < tilesZ; ++z)
    for (int x = 0; x < tilesX; ++x) {
      jobs[static_cast<size_t>(z * tilesX + x)].tx = x;
      jobs[static_cast<size_t>(z * tilesX + x)].tz = z;
    }
  // Hands every job index to exactly one thread. The workers share only read-only input and write
  // to their own job, so no lock is needed as long as `jobs` is not resized.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++)
      buildTile(cfg, soup, links, s, bmin, tileWorld, 1 << polyBits, jobs[i]);
  };
  // hardware_concurrency() may return 0, which the next step raises to 1. More threads than tiles
  // would have nothing to do.
  const unsigned wanted = s.buildThreads > 0 ? static_cast<unsigned>(s.buildThreads)
                                             : std::min(8u, std::thread::hardware_concurrency());
  const unsigned threads =
      std::min<unsigned>(std::max(1u, wanted), static_cast<unsigned>(jobs.size()));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well; with one thread the pool stays empty.
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  for (TileJob& j : jobs) {
    if (!j.error.empty() && error.empty())
      error = "tile " + std::to_string(j.tx) + "," + std::to_string(j.tz) + ": " + j.error;
    if (!j.data) continue;
    // After the first error the remaining tiles are only freed. A tile that was added belongs to
    // the mesh through DT_TILE_FREE_DATA, but one that was refused is still ours to free.
    if (!error.empty() ||
        dtStatusFailed(impl->mesh->addTile(j.data, j.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(j.data);
      if (error.empty())
        error = "cannot add tile " + std::to_string(j.tx) + "," + std::to_string(j.tz);
      continue;
    }
    ++impl->tiles;
  }
  if (!error.empty()) return nullptr;
  if (impl->tiles == 0) {
    error = "nothing is walkable (every surface is covered or too small)";
    return nullptr;
  }

  // Which links joined the ground at both ends: edge 0 of a link polygon is its start, 1 its end.
  for (const NavLinkDef& l : input.links) impl->links[l.id] = NavLinkState::StartOffMesh;
  const dtNavMesh& nav = *impl->mesh;
  // Runs once all tiles are in, since adding a tile can join links that start in a neighbour. A
  // link that no tile stored keeps the StartOffMesh set above.
  for (int t = 0; t < nav.getMaxTiles(); ++t) {
    const dtMeshTile* tile = nav.getTile(t);
    if (!tile || !tile->header) continue;
    // Detour counts the link polygons here too, not just the ground.
    impl->polygons += tile->header->polyCount;
    for (int c = 0; c < tile->header->offMeshConCount; ++c) {
      const dtOffMeshConnection& con = tile->offMeshCons[c];
      const dtPoly& poly = tile->polys[con.poly];
      bool startJoined = false, endJoined = false;
      for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
        if (tile->links[k].edge == 0) startJoined = true;
        if (tile->links[k].edge == 1) endJoined = true;
      }
      impl->links[con.userId] = !startJoined ? NavLinkState::StartOffMesh
                                : !endJoined ? NavLinkState::EndOffMesh
                                             : NavLinkState::Connected;
    }
  }
  // Polygons without the walk flag are invisible to every query that uses this filter.
  impl->filter.setIncludeFlags(kNavWalkFlag);
  impl->filter.setExcludeFlags(0);
  impl->query = dtAllocNavMeshQuery();
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, s.queryNodes))) {
    error = "cannot set up path search";
    return nullptr;
  }
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

const NavSettings& NavMesh::settings() const {
  return impl_->settings;
}
int NavMesh::tileCount() const {
  return impl_->tiles;
}
int NavMesh::polygonCount() const {
  return impl_->polygons;
}
glm::vec3 NavMesh::boundsMin() const {
  return {impl_->bmin[0], impl_->bmin[1], impl_->bmin[2]};
}
glm::vec3 NavMesh::boundsMax() const {
  return {impl_->bmax[0], impl_->bmax[1], impl_->bmax[2]};
}

std::optional<glm::vec3> NavMesh::nearestPoint(const glm::vec3& p,
                                               const glm::vec3& halfExtents) const {
  dtPolyRef ref = 0;
  float out[3];
  const float ext[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  impl_->query->findNearestPoly(&p.x, ext, &impl_->filter, &ref, out);
  // With no polygon inside the search box `ref` stays 0, and `out` must not be read.
  if (!ref) return std::nullopt;
  return glm::vec3(out[0], out[1], out[2]);
}

NavLinkState NavMesh::linkState(uint32_t id) const {
  auto it = impl_->links.find(id);
  // An unknown id gives the same answer as a link whose start missed the ground.
  return it == impl_->links.end() ? NavLinkState::StartOffMesh : it->second;
}

// Finds a corridor of polygons first, then pulls a straight line of corner points through it. The
// search uses the node pool of the mesh's one query object, so despite being const it must not run
// on two threads at once.
std::vector<glm::vec3> NavMesh::findPath(const glm::vec3& from, const glm::vec3& to) const {
  const Impl& m = *impl_;
  // Each end may be up to 2 units off the mesh sideways and 4 up or down; beyond that the result
  // is empty.
  const float ext[3] = {2.0f, 4.0f, 2.0f};
  dtPolyRef a = 0, b = 0;
  float pa[3], pb[3];
  m.query->findNearestPoly(&from.x, ext, &m.filter, &a, pa);
  m.query->findNearestPoly(&to.x, ext, &m.filter, &b, pb);
  if (!a || !b) return {};
  std::vector<dtPolyRef> path(static_cast<size_t>(m.settings.maxPathPolys));
  int n = 0;
  m.query->findPath(a, b, pa, pb, &m.filter, path.data(), &n, static_cast<int>(path.size()));
  if (n == 0) return {};
  // The goal was out of reach or the corridor was cut at `maxPathPolys`: the end point is moved
  // onto the last polygon reached, so the path stops there instead of aiming at ground it does not
  // cover.
  if (path[static_cast<size_t>(n - 1)] != b)
    m.query->closestPointOnPoly(path[static_cast<size_t>(n - 1)], pb, pb, nullptr);
  std::vector<float> pts(static_cast<size_t>(m.settings.maxPathPolys) * 3);
  int count = 0;
  // Also limited to `maxPathPolys` points, matching the three floats per point reserved above; a
  // path with more corners ends early.
  m.query->findStraightPath(pa, pb, path.data(), n, pts.data(), nullptr, nullptr, &count,
                            m.settings.maxPathPolys);
  std::vector<glm::vec3> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(pts[static_cast<size_t>(i) * 3], pts[static_cast<size_t>(i) * 3 + 1],
                     pts[static_cast<size_t>(i) * 3 + 2]);
  return out;
}

}  // namespace horde
