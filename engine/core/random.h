#pragma once
// The game's one seeded random generator (xoshiro128**): same seed, same draws on every machine.
#include <array>
#include <cstdint>

namespace horde {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint32_t nextU32();
  // Integer in [lo, hi): never yields hi; returns lo when hi <= lo.
  int range(int lo, int hi);
  // Float in [lo, hi]: both ends can come out; returns lo when hi <= lo.
  float range(float lo, float hi);
  // Float in [0, 1].
  float value();
  // Generator state, for determinism hashes.
  std::array<uint32_t, 4> state() const { return s_; }

  // How a raw draw becomes a float: raw 0 gives 0 (or lo), the largest raw gives 1 (or hi).
  static float unitFromRaw(uint32_t raw);
  static float rangeFromRaw(float lo, float hi, uint32_t raw);

 private:
  std::array<uint32_t, 4> s_{};
};

}  // namespace horde
