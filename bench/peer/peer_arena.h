#pragma once
// The arena crowd workload, built the way the game builds its hordes so that its cost per unit
// can be set beside the peer workload's: N units in 8 hordes follow leaders circling a 128 m
// arena with pillars, scan for the nearest unit of another horde and carry physics colliders.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.h"

namespace horde {

class NavAgent;
class NavSystem;
class PhysicsWorld;

// How units move toward their leader-relative target each step:
//   Path:     a NavAgent whose destination is set every step (the game's zombies);
//   Straight: straight at the target, no navigation;
//   Plan:     a whole path planned on the mesh every step and walked by the unit's own code.
enum class PeerArenaMode { Path, Straight, Plan };

struct PeerArenaConfig {
  int units = 1000;
  PeerArenaMode mode = PeerArenaMode::Path;
  bool search = true;  // nearest unit of another horde, every 0.5 s, staggered over the steps
  bool bodies = true;  // a solid sphere on every unit
  bool areas = false;  // plus a trigger sphere, its overlaps asked every 10 steps
  int warmup = 50;
  int steps = 300;
};

// Reads the HORDE_N, HORDE_MODE, HORDE_SEARCH, HORDE_BODIES, HORDE_AREAS, HORDE_WARMUP and
// HORDE_STEPS variables through `lookup` (null when unset) into `out`, keeping its values for
// the unset ones. Returns an error naming the variable and its value, or an empty string.
std::string readPeerArenaConfig(const std::function<const char*(const char*)>& lookup,
                                PeerArenaConfig& out);
const char* modeName(PeerArenaMode m);

struct PeerArenaResult {
  int polygons = 0;
  int steps = 0;  // measured steps
  double frameMeanUs = 0, frameMedianUs = 0, frameP95Us = 0;
  double scriptMeanUs = 0;  // the bench's own per-unit code (moves or destinations, searches)
  double moveUs = 0, searchUs = 0, navUs = 0, physicsUs = 0;
  double engineUs = 0;  // frame minus script: the engine's step (navigation, physics, hooks)
  double usPerUnit = 0;
  double meanPathPoints = 0;                      // Plan mode
  double plansPerStep = 0, retargetsPerStep = 0;  // Path mode
  double meanDistToTarget = 0;
  double overlapsPerUnit = 0;
  size_t errorLines = 0;  // error lines in the world's log
  std::string firstError;
};

class PeerArena {
 public:
  static constexpr int kHordes = 8;
  static constexpr float kSide = 128.0f, kPillar = 4.0f, kPillarPitch = 24.0f;
  static constexpr float kUnitSpeed = 3.5f, kLeaderSpeed = 2.5f, kCircle = 40.0f;
  static constexpr int kSearchPeriod = 25;  // steps: 0.5 s at 50 Hz
  static constexpr int kOverlapPeriod = 10;

  // Builds the arena, its navigation mesh and the units; throws std::runtime_error when the
  // mesh cannot be built.
  explicit PeerArena(const PeerArenaConfig& config);
  ~PeerArena();
  PeerArena(const PeerArena&) = delete;
  PeerArena& operator=(const PeerArena&) = delete;

  // One 0.02 s step: the bench's code for every unit, then one world frame.
  void step();
  // Warm-up and measured steps, then the figures.
  PeerArenaResult run();

  glm::vec3 leader(int horde, double time) const;
  // Where unit i is heading now: its leader plus its formation offset.
  glm::vec3 target(size_t i) const;
  glm::vec3 position(size_t i) const;
  int horde(size_t i) const { return hordes_[i]; }
  size_t size() const { return units_.size(); }
  // Searches for the unit nearest to unit i among the other hordes (what the staggered scan
  // does for each unit); its index, or -1.
  int searchNearest(size_t i);
  // Centres of the 4 x 4 m pillars.
  static std::vector<glm::vec3> pillarCentres();
  PeerArenaResult figures();

 private:
  struct Sample {
    double frame = 0, script = 0, move = 0, search = 0, nav = 0, physics = 0;
  };
  void moveStraight(size_t i, const glm::vec3& to);
  void movePlanned(size_t i, const glm::vec3& to);

  PeerArenaConfig config_;
  World world_;
  NavSystem* nav_ = nullptr;
  std::unique_ptr<PhysicsWorld> physics_;
  std::vector<SceneObject*> units_;
  std::vector<NavAgent*> agents_;
  std::vector<int> hordes_;
  std::vector<glm::vec3> offsets_;
  std::vector<ObjectRef> nearest_;
  std::vector<glm::vec3> leaders_;
  int step_ = 0;
  // Step-system timestamps around the navigation and physics steps of the current frame.
  double navStart_ = 0, navEnd_ = 0, physicsEnd_ = 0;
  std::vector<Sample> samples_;
  uint64_t pathPoints_ = 0, pathCalls_ = 0, overlaps_ = 0, overlapQueries_ = 0;
  uint64_t plansAtStart_ = 0, retargetsAtStart_ = 0, plansAtEnd_ = 0, retargetsAtEnd_ = 0;
};

}  // namespace horde
