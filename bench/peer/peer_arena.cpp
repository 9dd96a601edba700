/*
 * Simulates hordes of units trailing circling leaders and times the parts of a step. The
 * constructor builds the ground, pillars and mesh first, because the units are then placed on that
 * mesh. step() moves the leaders, runs the bench's own per-unit code for the chosen mode and then
 * one world frame, in which small step systems store the timestamps that step() turns into a
 * sample. Units are known by their index into parallel lists, with agents_ filled only in Path
 * mode. Counters restart when the warm-up ends, and figures() reduces samples and counters to the
 * result.
 */
#include "bench/peer/peer_arena.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "engine/core/nearest.h"
#include "engine/core/random.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"

namespace horde {

namespace {

// Serves as the world's fixed step, the length passed to each frame and the factor for the
// hand-made moves, so the three cannot drift apart.
constexpr double kStep = 0.02;
constexpr const char* kUnitTag = "unit";
constexpr float kBodyRadius = 0.4f, kAreaRadius = 0.6f;

// Which horde a unit runs with: what the nearest-rival filter reads.
struct HordeMember final : Component {
  int horde = 0;
  // Lets searchNearest() turn the object it finds back into a unit number.
  int index = 0;  // the unit's place in the arena's lists
  static void describe(ClassBuilder<HordeMember>& b) {
    b.field("horde", &HordeMember::horde).field("index", &HordeMember::index);
  }
};

// A steady clock never runs backwards, so differences are never negative; dividing nanoseconds by
// 1000.0 keeps the fractions of a microsecond.
double nowUs() {
  using namespace std::chrono;
  return static_cast<double>(
             duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
         1000.0;
}

// Writes `out` only on success. The end pointer must reach the end of the text: "12x" parses as 12
// but stops at the x, so it is refused, while a number too large for int comes back with an error
// code.
std::string readInt(const char* name, const char* text, int lo, int hi, int& out) {
  const std::string_view s(text);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
    return std::string(name) + "='" + text + "': expected a whole number from " +
           std::to_string(lo) + " to " + std::to_string(hi);
  out = v;
  return {};
}

std::string readFlag(const char* name, const char* text, bool& out) {
  int v = 0;
  // Going through an int means only 0 and 1 pass; "2" and "yes" both yield readInt's message and
  // leave `out` alone.
  std::string err = readInt(name, text, 0, 1, v);
  if (err.empty()) out = v != 0;
  return err;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// The peer's percentile: the value at index q * (n - 1) of the sorted samples.
double percentile(std::vector<double> v, double q) {
  // Without this exit, size() - 1 would wrap round to a huge index.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is cut down, not rounded or interpolated: with 300 samples the median is element 149
  // (from 149.5) and the p95 is element 284 (from 284.05).
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

// Gives the same words that readPeerArenaConfig accepts for HORDE_MODE, so a printed mode can be
// fed back in.
const char* modeName(PeerArenaMode m) {
  switch (m) {
    case PeerArenaMode::Path:
      return "path";
    case PeerArenaMode::Straight:
      return "straight";
    case PeerArenaMode::Plan:
      return "plan";
  }
  return "?";
}

std::string readPeerArenaConfig(const std::function<const char*(const char*)>& lookup,
                                PeerArenaConfig& out) {
  // Values gather in a copy that reaches `out` only if all of them are good, so an error in the
  // last variable also discards the ones read before it.
  PeerArenaConfig c = out;
  std::string err;
  auto num = [&](const char* name, int lo, int hi, int& field) {
    // Once an error is set, later variables are skipped, so the message names the first bad one in
    // reading order.
    if (const char* v = lookup(name); v && err.empty()) err = readInt(name, v, lo, hi, field);
  };
  auto flag = [&](const char* name, bool& field) {
    if (const char* v = lookup(name); v && err.empty()) err = readFlag(name, v, field);
  };
  num("HORDE_N", 1, 1000000, c.units);
  if (const char* v = lookup("HORDE_MODE"); v && err.empty()) {
    const std::string_view m(v);
    if (m == "path")
      c.mode = PeerArenaMode::Path;
    else if (m == "straight")
      c.mode = PeerArenaMode::Straight;
    else if (m == "plan")
      c.mode = PeerArenaMode::Plan;
    else
      err = std::string("HORDE_MODE='") + v + "': expected path, straight or plan";
  }
  flag("HORDE_SEARCH", c.search);
  flag("HORDE_BODIES", c.bodies);
  flag("HORDE_AREAS", c.areas);
  num("HORDE_WARMUP", 0, 1000000, c.warmup);
  num("HORDE_STEPS", 1, 1000000, c.steps);
  if (err.empty()) out = c;
  return err;
}

std::vector<glm::vec3> PeerArena::pillarCentres() {
  // Centres fall at 14, 38, 62, 86 and 110 m on each axis (the next, 134, is past the 128 m side),
  // which makes 25 pillars.
  std::vector<glm::vec3> out;
  // A pillar fills [12, 16] m of every 24 m, on both axes.
  for (float x = 12 + kPillar / 2; x < kSide; x += kPillarPitch)
    for (float z = 12 + kPillar / 2; z < kSide; z += kPillarPitch) out.emplace_back(x, 0, z);
  return out;
}

PeerArena::PeerArena(const PeerArenaConfig& config)
    : config_(config), world_({.seed = 12345, .fixedStepSeconds = kStep, .echoLog = false}) {
  ClassRegistry& classes = world_.classes();
  registerNavClasses(classes);
  registerPhysicsClasses(classes);
  classes.add<HordeMember>("HordeMember");

  // Step systems run in the order they were added: the timestamps bracket each module's step.
  world_.addSystem(SystemPhase::Step, [this] { navStart_ = nowUs(); });
  nav_ = &installNavigation(world_);
  world_.addSystem(SystemPhase::Step, [this] { navEnd_ = nowUs(); });
  // With neither bodies nor areas physics_ stays null, and the two timestamps around this place
  // follow each other directly, so the physics time is close to zero.
  if (config_.bodies || config_.areas) physics_ = installPhysics(world_);
  world_.addSystem(SystemPhase::Step, [this] { physicsEnd_ = nowUs(); });

  SceneObject& ground = world_.createObject("Ground");
  // Half the 0.2 m thickness below zero puts the top of the ground at y = 0, the height of the
  // leaders and targets.
  ground.transform().setPosition({kSide / 2, -0.1f, kSide / 2});
  ground.addComponent<NavSurface>().size = {kSide, 0.2f, kSide};
  for (const glm::vec3& c : pillarCentres()) {
    SceneObject& p = world_.createObject("Pillar");
    p.transform().setPosition(c + glm::vec3(0, 1.5f, 0));
    p.addComponent<NavObstacle>().size = {kPillar, 3.0f, kPillar};
  }
  if (!nav_->rebuild() || !nav_->mesh())
    throw std::runtime_error("arena: the navigation mesh did not build: " +
                             (world_.log().size() ? world_.log().lines().back().text : ""));

  for (int h = 0; h < kHordes; ++h) leaders_.push_back(leader(h, 0));
  // Rounds up so that fewer units than hordes still gives 1: 1000 units make 125 per horde, 4
  // units make 1.
  const int perHorde = (config_.units + kHordes - 1) / kHordes;
  // A radius growing with the square root keeps the density the same for any crowd: 125 units get
  // 5.6 m, about 0.79 m² each.
  const float spread = std::sqrt(static_cast<float>(perHorde)) * 0.5f;
  Random rng(12345);
  const size_t n = static_cast<size_t>(config_.units);
  units_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const int h = static_cast<int>(i % kHordes);
    const float a = rng.value() * 2 * std::numbers::pi_v<float>;
    // The square root spreads points evenly over the disc; a plain random radius would bunch them
    // at the centre.
    const float r = std::sqrt(rng.value()) * spread;
    const glm::vec3 off(std::cos(a) * r, 0, std::sin(a) * r);
    const glm::vec3 jitter(rng.range(-2.0f, 2.0f), 0, rng.range(-2.0f, 2.0f));
    // A jittered start may fall inside a pillar, where no path begins: start on the mesh.
    const glm::vec3 start = leaders_[static_cast<size_t>(h)] + off + jitter;
    SceneObject& o = world_.createObject("Unit");
    o.setTag(kUnitTag);
    // Falls back to the raw start when the mesh has no point within the search distance.
    o.transform().setPosition(nav_->nearestPoint(start, kPillar).value_or(start));
    auto& member = o.addComponent<HordeMember>();
    member.horde = h;
    member.index = static_cast<int>(i);
    if (config_.mode == PeerArenaMode::Path) {
      NavAgent& agent = o.addComponent<NavAgent>();
      agent.speed = kUnitSpeed;
      // Full speed within one step, as the peer's units move.
      agent.acceleration = kUnitSpeed / static_cast<float>(kStep);
      agent.radius = kBodyRadius;
      agents_.push_back(&agent);
    }
    if (config_.bodies) o.addComponent<SphereCollider>().radius = kBodyRadius;
    if (config_.areas) {
      // A second, separate sphere, so the trigger can be larger than the solid body and be left
      // out of the overlap counts.
      auto& area = o.addComponent<SphereCollider>();
      area.radius = kAreaRadius;
      area.isTrigger = true;
    }
    units_.push_back(&o);
    // The offset is kept without the jitter, so the jitter disturbs only the start and units
    // settle into the plain formation.
    hordes_.push_back(h);
    offsets_.push_back(off);
  }
  nearest_.resize(n);
  // Reserved up front so that storing a sample does not reallocate in the middle of a run.
  samples_.reserve(static_cast<size_t>(config_.steps));
}

// Defined here because the header only forward-declares PhysicsWorld, and unique_ptr needs the
// complete type to delete it.
PeerArena::~PeerArena() = default;

glm::vec3 PeerArena::leader(int horde, double time) const {
  // Leaders start 45 degrees apart. Speed over radius gives the turning rate, 2.5 / 40 = 0.0625
  // rad/s, or a full circle in about 100 s.
  const double a =
      2 * std::numbers::pi * horde / kHordes + time * kLeaderSpeed / static_cast<double>(kCircle);
  return {kSide / 2 + kCircle * static_cast<float>(std::cos(a)), 0,
          kSide / 2 + kCircle * static_cast<float>(std::sin(a))};
}

glm::vec3 PeerArena::target(size_t i) const {
  // Reads leaders_ as step() last set it, so the leaders must be moved before any target is asked
  // for.
  return leaders_[static_cast<size_t>(hordes_[i])] + offsets_[i];
}

glm::vec3 PeerArena::position(size_t i) const {
  return units_[i]->transform().position();
}

int PeerArena::searchNearest(size_t i) {
  const int mine = hordes_[i];
  // The filter reads HordeMember without a null check, which holds because the constructor gives
  // one to each object it tags as a unit. Rejecting the unit's own horde also rejects the unit
  // itself.
  SceneObject* found = findNearestRemembered(
      world_, kUnitTag, position(i), nearest_[i],
      [mine](SceneObject& o) { return o.getComponent<HordeMember>()->horde != mine; });
  return found ? found->getComponent<HordeMember>()->index : -1;
}

void PeerArena::moveStraight(size_t i, const glm::vec3& to) {
  const float maxStep = kUnitSpeed * static_cast<float>(kStep);
  glm::vec3 p = position(i);
  const glm::vec3 d = to - p;
  const float len = glm::length(d);
  // A step is at most 0.07 m (3.5 m/s for 0.02 s). A nearer target is taken exactly, which
  // prevents overshoot and also keeps a zero distance out of the division.
  p = len > maxStep ? p + d * (maxStep / len) : to;
  units_[i]->transform().setPosition(p);
}

void PeerArena::movePlanned(size_t i, const glm::vec3& to) {
  const glm::vec3 from = position(i);
  const std::vector<glm::vec3> path = nav_->mesh()->findPath(from, to);
  pathPoints_ += path.size();
  ++pathCalls_;
  // Fewer than two points leave nowhere to walk, so the unit stays put; the call has still been
  // counted in the mean path length.
  if (path.size() < 2) return;
  // Walk one step's length along the corners.
  float left = kUnitSpeed * static_cast<float>(kStep);
  glm::vec3 cur = from;
  for (size_t k = 1; k < path.size() && left > 0; ++k) {
    const glm::vec3 seg = path[k] - cur;
    const float len = glm::length(seg);
    // With 0.07 m to go and a corner 0.03 m away, the unit reaches the corner and spends the other
    // 0.04 m on the next leg. A zero-length leg also lands here, so the division below never sees
    // zero.
    if (len <= left) {
      cur = path[k];
      left -= len;
    } else {
      cur += seg * (left / len);
      left = 0;
    }
  }
  units_[i]->transform().setPosition(cur);
}

void PeerArena::step() {
  const bool measured = step_ >= config_.warmup;
  // Runs before any work of the first measured step, so that step's own plans and queries count.
  // With a warm-up of 0 this is the very first step.
  if (step_ == config_.warmup) {
    pathPoints_ = pathCalls_ = overlaps_ = overlapQueries_ = 0;
    plansAtStart_ = nav_->stats().fullPlans;
    retargetsAtStart_ = nav_->stats().retargets;
  }
  const double t0 = nowUs();
  // Multiplying the step count avoids the rounding error that repeated adding would build up.
  const double time = step_ * kStep;
  for (int h = 0; h < kHordes; ++h) leaders_[static_cast<size_t>(h)] = leader(h, time);
  const size_t n = units_.size();
  switch (config_.mode) {
    case PeerArenaMode::Path:
      // Only hands over destinations; the walking happens inside the world frame and is timed as
      // navigation, whereas the other modes do their walking here.
      for (size_t i = 0; i < n; ++i) agents_[i]->setDestination(target(i));
      break;
    case PeerArenaMode::Straight:
      for (size_t i = 0; i < n; ++i) moveStraight(i, target(i));
      break;
    case PeerArenaMode::Plan:
      for (size_t i = 0; i < n; ++i) movePlanned(i, target(i));
      break;
  }
  const double t1 = nowUs();
  // Step 3 searches for units 3, 28, 53 and so on, so each unit gets a turn once in 25 steps and
  // 1000 units cost 40 searches a step.
  if (config_.search)
    for (size_t i = static_cast<size_t>(step_ % kSearchPeriod); i < n; i += kSearchPeriod)
      searchNearest(i);
  const double t2 = nowUs();
  // The time spent here enters the script figure but neither move nor search, so script can exceed
  // their sum.
  if (physics_ && config_.areas && step_ % kOverlapPeriod == 0)
    for (size_t i = 0; i < n; ++i) {
      // The solid bodies inside this unit's trigger sphere (its own included).
      overlaps_ += physics_->overlapSphere(position(i), kAreaRadius, false).size();
      ++overlapQueries_;
    }
  const double t3 = nowUs();
  // Preset so that a frame in which the step systems do not run yields zero times instead of
  // differences from an older frame.
  navStart_ = navEnd_ = physicsEnd_ = t3;
  world_.frame(kStep);
  const double t4 = nowUs();
  if (measured && samples_.size() < static_cast<size_t>(config_.steps))
    samples_.push_back(
        {t4 - t0, t3 - t0, t1 - t0, t2 - t1, navEnd_ - navStart_, physicsEnd_ - navEnd_});
  ++step_;
  plansAtEnd_ = nav_->stats().fullPlans;
  retargetsAtEnd_ = nav_->stats().retargets;
}

// Continues from the current step count, so steps already made by hand are not repeated.
PeerArenaResult PeerArena::run() {
  while (step_ < config_.warmup + config_.steps) step();
  return figures();
}

PeerArenaResult PeerArena::figures() {
  PeerArenaResult r;
  r.polygons = nav_->mesh()->polygonCount();
  r.steps = static_cast<int>(samples_.size());
  std::vector<double> frame, script, move, search, nav, physics;
  for (const Sample& s : samples_) {
    frame.push_back(s.frame);
    script.push_back(s.script);
    move.push_back(s.move);
    search.push_back(s.search);
    nav.push_back(s.nav);
    physics.push_back(s.physics);
  }
  r.frameMeanUs = mean(frame);
  r.frameMedianUs = percentile(frame, 0.5);
  r.frameP95Us = percentile(frame, 0.95);
  r.scriptMeanUs = mean(script);
  r.moveUs = mean(move);
  r.searchUs = mean(search);
  r.navUs = mean(nav);
  r.physicsUs = mean(physics);
  r.engineUs = r.frameMeanUs - r.scriptMeanUs;
  // Relies on at least one unit, the minimum readPeerArenaConfig lets through.
  r.usPerUnit = r.frameMeanUs / static_cast<double>(units_.size());
  r.meanPathPoints = pathCalls_ ? static_cast<double>(pathPoints_) / pathCalls_ : 0;
  // At least 1, so asking for figures before any measured step does not divide by zero.
  const double steps = std::max(1, r.steps);
  r.plansPerStep = static_cast<double>(plansAtEnd_ - plansAtStart_) / steps;
  r.retargetsPerStep = static_cast<double>(retargetsAtEnd_ - retargetsAtStart_) / steps;
  double dist = 0;
  // Measures from the positions after the last frame to the targets set at the start of that step.
  for (size_t i = 0; i < units_.size(); ++i) dist += glm::distance(position(i), target(i));
  r.meanDistToTarget = dist / static_cast<double>(units_.size());
  r.overlapsPerUnit = overlapQueries_ ? static_cast<double>(overlaps_) / overlapQueries_ : 0;
  for (const LogLine& l : world_.log().lines())
    if (l.level == LogLevel::Error) {
      // The test sees the count before it is raised, so only the first error's text is kept while
      // all are counted.
      if (r.errorLines++ == 0) r.firstError = l.text;
    }
  return r;
}

}  // namespace horde
