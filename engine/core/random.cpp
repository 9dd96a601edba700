#include "engine/core/random.h"

namespace horde {

namespace {
uint64_t splitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::reseed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = splitMix(x), b = splitMix(x);
  s_ = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
        static_cast<uint32_t>(b >> 32)};
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::nextU32() {
  const uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Multiply-shift keeps the draw unbiased enough for game use and never reaches `span`.
  const uint64_t r = (static_cast<uint64_t>(nextU32()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r));
}

float Random::unitFromRaw(uint32_t raw) {
  // 24 bits over [0, 2^24 - 1] mapped so that both 0 and 1 are reachable.
  return static_cast<float>(raw >> 8) / static_cast<float>((1u << 24) - 1);
}

float Random::rangeFromRaw(float lo, float hi, uint32_t raw) {
  if (!(hi > lo)) return lo;
  const float t = unitFromRaw(raw);
  // Weighted ends: exact lo at t = 0 and exact hi at t = 1, and no overflow of hi - lo.
  const float v = lo * (1.0f - t) + hi * t;
  return v < lo ? lo : (v > hi ? hi : v);
}

float Random::value() {
  return unitFromRaw(nextU32());
}

float Random::range(float lo, float hi) {
  if (!(hi > lo)) return lo;
  return rangeFromRaw(lo, hi, nextU32());
}

}  // namespace horde
