/*
 * Checks the arena's configuration reader and its simulated behaviour, not its speed. The
 * configuration tests replace the process environment with a map, so they depend on nothing
 * outside. The arena tests either call step() themselves and inspect positions between steps, or
 * let run() do the warm-up and measured steps and look at the figures.
 */
#include "bench/peer/peer_arena.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace horde {
namespace {

std::string read(const std::map<std::string, std::string>& env, PeerArenaConfig& c) {
  return readPeerArenaConfig(
      [&](const char* name) {
        auto it = env.find(name);
        // A missing name gives null, as an unset variable would. The returned pointer refers to
        // text inside `env`, which outlives the call.
        return it == env.end() ? nullptr : it->second.c_str();
      },
      c);
}

TEST(PeerArenaConfig, ReadsEveryVariable) {
  PeerArenaConfig c;
  // Each value differs from its default, so a variable that was ignored would show up below.
  ASSERT_EQ(read({{"HORDE_N", "4000"},
                  {"HORDE_MODE", "straight"},
                  {"HORDE_SEARCH", "0"},
                  {"HORDE_BODIES", "0"},
                  {"HORDE_AREAS", "1"},
                  {"HORDE_WARMUP", "0"},
                  {"HORDE_STEPS", "7"}},
                 c),
            "");
  EXPECT_EQ(c.units, 4000);
  EXPECT_EQ(c.mode, PeerArenaMode::Straight);
  EXPECT_FALSE(c.search);
  EXPECT_FALSE(c.bodies);
  EXPECT_TRUE(c.areas);
  EXPECT_EQ(c.warmup, 0);
  EXPECT_EQ(c.steps, 7);
}

TEST(PeerArenaConfig, BadValueNamesTheVariableAndKeepsTheConfig) {
  // Covers both sides of the ranges, trailing text, words in place of numbers and a value too
  // large for int. An empty HORDE_N is an error too, because set but empty is not the same as
  // unset.
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"HORDE_N", "0"},        {"HORDE_N", "-5"},
      {"HORDE_N", "12x"},      {"HORDE_N", ""},
      {"HORDE_MODE", "walk"},  {"HORDE_SEARCH", "2"},
      {"HORDE_BODIES", "yes"}, {"HORDE_STEPS", "0"},
      {"HORDE_WARMUP", "-1"},  {"HORDE_N", "99999999999"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(std::string(bad.name) + "=" + bad.value);
    PeerArenaConfig c;
    // A good HORDE_N sits beside each other bad variable; had the reader stored values as it went,
    // units would be 64 instead of the default.
    std::map<std::string, std::string> env{{"HORDE_N", "64"}};
    env[bad.name] = bad.value;
    const std::string err = read(env, c);
    EXPECT_NE(err.find(bad.name), std::string::npos) << err;
    EXPECT_EQ(c.units, PeerArenaConfig{}.units);  // nothing is taken from a bad set
  }
}

// Point-in-box distance test against the pillar footprints (without the agents' clearance).
bool insidePillar(const glm::vec3& p) {
  for (const glm::vec3& c : PeerArena::pillarCentres())
    if (std::fabs(p.x - c.x) < PeerArena::kPillar / 2 &&
        std::fabs(p.z - c.z) < PeerArena::kPillar / 2)
      return true;
  return false;
}

TEST(PeerArena, UnitsKeepUpWithTheirLeadersAndNavigatedOnesStayOutOfPillars) {
  for (PeerArenaMode mode : {PeerArenaMode::Path, PeerArenaMode::Plan, PeerArenaMode::Straight}) {
    SCOPED_TRACE(modeName(mode));
    // Warm-up and step counts hardly matter here, since the loop below drives the arena itself:
    // 400 steps of 0.02 s make 8 s.
    PeerArena arena({.units = 96, .mode = mode, .search = false, .warmup = 0, .steps = 1});
    bool enteredPillar = false;
    for (int s = 0; s < 400; ++s) {
      arena.step();
      // Looked at after each step, so a unit that merely passes through a pillar is caught as
      // well.
      for (size_t i = 0; i < arena.size(); ++i)
        enteredPillar = enteredPillar || insidePillar(arena.position(i));
    }
    const PeerArenaResult r = arena.figures();
    EXPECT_EQ(r.errorLines, 0u) << r.firstError;
    // Units outpace their leaders (3.5 against 2.5 m/s): after 8 s they ride with them, a
    // target inside a pillar or a crowded spot keeping some a little way off.
    EXPECT_LT(r.meanDistToTarget, 1.0);
    // Straight mode ignores the mesh and may cut through pillars, so nothing is asked of it here.
    if (mode != PeerArenaMode::Straight) {
      EXPECT_FALSE(enteredPillar);
    }
    if (mode == PeerArenaMode::Plan) {
      // Two points are a start and an end with no corner between them.
      EXPECT_GE(r.meanPathPoints, 2.0);
    }
  }
}

TEST(PeerArena, SearchFindsTheNearestUnitOfAnotherHorde) {
  PeerArena arena({.units = 200, .search = true, .warmup = 0, .steps = 1});
  // Sixty steps take each unit through at least two scans of the 25-step cycle, so the search is
  // tried with remembered results from when the crowd stood elsewhere.
  for (int s = 0; s < 60; ++s) arena.step();
  for (size_t i = 0; i < arena.size(); ++i) {
    // Brute force over all pairs gives the reference answer.
    int best = -1;
    float bestD = std::numeric_limits<float>::infinity();
    for (size_t j = 0; j < arena.size(); ++j) {
      const float d = glm::distance(arena.position(i), arena.position(j));
      if (arena.horde(j) != arena.horde(i) && d < bestD) {
        bestD = d;
        best = static_cast<int>(j);
      }
    }
    const int found = arena.searchNearest(i);
    // Must stop the test on failure, because the index is used unsigned right below.
    ASSERT_GE(found, 0);
    EXPECT_NE(arena.horde(static_cast<size_t>(found)), arena.horde(i));
    // Compares distances, not indices, since two rivals equally far away are both right answers.
    EXPECT_FLOAT_EQ(glm::distance(arena.position(i), arena.position(static_cast<size_t>(found))),
                    glm::distance(arena.position(i), arena.position(static_cast<size_t>(best))));
  }
}

TEST(PeerArena, TriggerAreasCountTheBodiesInside) {
  // Own body always inside its own area; without bodies there is nothing to count.
  const struct {
    bool bodies;
    double atLeast, atMost;
  } cases[] = {{true, 1.0, 1e9}, {false, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bodies ? "bodies" : "areas only");
    PeerArena arena({.units = 64,
                     .search = false,
                     .bodies = c.bodies,
                     .areas = true,
                     .warmup = 5,
                     .steps = 30});
    // Overlaps are asked at steps 0, 10, 20 and 30. The first falls in the warm-up and is wiped at
    // step 5, leaving three rounds of 64 queries behind the average.
    const PeerArenaResult r = arena.run();
    EXPECT_GE(r.overlapsPerUnit, c.atLeast);
    EXPECT_LE(r.overlapsPerUnit, c.atMost);
    EXPECT_EQ(r.steps, 30);
  }
}

}  // namespace
}  // namespace horde
