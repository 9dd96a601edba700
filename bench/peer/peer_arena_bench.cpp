// The arena workload side by side with the peer workload: the same parameters from the same
// environment variables (HORDE_N, HORDE_MODE, HORDE_SEARCH, HORDE_BODIES, HORDE_AREAS,
// HORDE_WARMUP, HORDE_STEPS), and a RESULT line with the peer's figures (mean, median and p95
// step time, µs per unit) plus our own breakdown.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/peer/peer_arena.h"

int main() {
  using namespace horde;
  PeerArenaConfig config;
  if (std::string err =
          readPeerArenaConfig([](const char* name) { return std::getenv(name); }, config);
      !err.empty()) {
    std::fprintf(stderr, "peer_arena_bench: %s\n", err.c_str());
    return 2;
  }
  try {
    PeerArena arena(config);
    std::printf("setup N=%d mode=%s search=%d bodies=%d areas=%d\n", config.units,
                modeName(config.mode), config.search, config.bodies, config.areas);
    const PeerArenaResult r = arena.run();
    std::printf(
        "RESULT polys=%d N=%d mode=%s search=%d bodies=%d areas=%d steps=%d frame_mean_us=%.0f "
        "frame_median_us=%.0f frame_p95_us=%.0f script_mean_us=%.0f move_us=%.0f search_us=%.0f "
        "engine_us=%.0f nav_us=%.0f physics_us=%.0f us_per_unit=%.2f mean_path_pts=%.2f "
        "plans_per_step=%.2f retargets_per_step=%.2f mean_dist_to_target=%.2f "
        "overlaps_per_unit=%.2f errors=%zu\n",
        r.polygons, config.units, modeName(config.mode), config.search, config.bodies, config.areas,
        r.steps, r.frameMeanUs, r.frameMedianUs, r.frameP95Us, r.scriptMeanUs, r.moveUs, r.searchUs,
        r.engineUs, r.navUs, r.physicsUs, r.usPerUnit, r.meanPathPoints, r.plansPerStep,
        r.retargetsPerStep, r.meanDistToTarget, r.overlapsPerUnit, r.errorLines);
    if (r.errorLines) std::fprintf(stderr, "first error: %s\n", r.firstError.c_str());
    return r.errorLines ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_arena_bench: %s\n", e.what());
    return 1;
  }
}
