/*
 * Computes short mono sound effects from formulas and stores them as 16-bit WAV files. A name or a
 * built-in table entry gives a recipe; synthesize runs that recipe's oscillators, noise and
 * filters sample by sample, then evens out the loudness and fades the ends, and writeWav stores
 * the result. The seeded generator is the one source of randomness, so equal recipe, length and
 * seed give equal samples. Oscillators and filters carry state from one sample to the next, so
 * samples must be computed in order.
 */
#include "tools/synth/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace horde::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tiny deterministic generator (xorshift) for noise.
struct Noise {
  uint32_t s;
  // The multiplier spreads neighbouring seeds apart. The + 1 keeps seed 0 from giving state 0,
  // where xorshift would return the same value forever.
  explicit Noise(uint32_t seed) : s(seed * 2654435761u + 1) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The low 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just under 2, so the
    // result lies in [-1, 1).
    return static_cast<float>(s & 0xFFFFFF) / 8388608.0f - 1.0f;
  }
};

// One-pole low-pass; band-pass as the difference of two.
struct LowPass {
  float a = 0, y = 0;
  // `a` is the share of the gap to the input closed per sample; a higher cutoff brings it nearer
  // to 1, so the output follows faster.
  LowPass(double cutoff) { a = static_cast<float>(1 - std::exp(-2 * kPi * cutoff / kSampleRate)); }
  float operator()(float x) { return y += a * (x - y); }
};

// A resonant two-pole band-pass (formants of voices).
struct BandPass {
  double b0, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double f, double q) { set(f, q); }
  // Changes only the coefficients and keeps the stored samples, so a recipe can move the centre
  // frequency on every sample without restarting the filter. A higher `q` gives a narrower band.
  void set(double f, double q) {
    const double w = 2 * kPi * f / kSampleRate, alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    // Dividing the coefficients by a0 lets the filter step do without a division, and the gain at
    // the centre frequency is 1.
    b0 = alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  float operator()(float x) {
    // The input one sample back has weight zero in this filter, and the one two back has -b0, so
    // x1 appears only in the shift below.
    const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
    // The older value must be moved first, or x2 would receive the new input.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
  }
};

float saw(double phase) {
  // Phase counts whole cycles and only its fraction matters: 2.25 gives 2 * 0.25 - 1 = -0.5.
  return static_cast<float>(2 * (phase - std::floor(phase)) - 1);
}
float square(double phase, double duty = 0.5) {
  return phase - std::floor(phase) < duty ? 1.0f : -1.0f;
}
float sine(double phase) {
  return static_cast<float>(std::sin(2 * kPi * phase));
}

// Attack-decay envelope: rises over `attack` seconds, then falls exponentially.
float env(double t, double attack, double decay) {
  if (t < attack) return static_cast<float>(t / attack);
  // `decay` is a time constant: that many seconds after the peak the level is down to about 37
  // percent.
  return static_cast<float>(std::exp(-(t - attack) / decay));
}

// Notes one after another, each a soft square with its own decay.
void notes(std::vector<float>& out, const std::vector<double>& freqs, double each, double detune) {
  double phase = 0, phase2 = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The last note holds for the rest of the clip. With two notes of 0.08 s, t = 0.30 gives index
    // 3, cut to 1. `freqs` must not be empty, since size() - 1 would wrap.
    const auto n = std::min(static_cast<size_t>(t / each), freqs.size() - 1);
    const double local = t - static_cast<double>(n) * each;
    const double f = freqs[n];
    // Phase is summed up, not computed from t, so the wave runs on without a jump when the note
    // changes.
    phase += f / kSampleRate;
    phase2 += f * (1 + detune) / kSampleRate;
    const bool last = n + 1 == freqs.size();
    // The last note rings longer: with 0.08 s notes its decay is 0.096 s against 0.04 s for the
    // others.
    const float e = env(local, 0.01, last ? each * 1.2 : each * 0.5);
    out[i] = (square(phase, 0.3) * 0.5f + saw(phase2) * 0.3f + sine(phase * 0.5) * 0.4f) * e * 0.5f;
  }
}

}  // namespace

const char* recipeName(Recipe r) {
  // Indexed by the enum's value, so the order here must match the order of Recipe.
  static constexpr const char* k[] = {"groan", "bite", "hit",     "shot", "coin",   "click", "win",
                                      "lose",  "heal", "berserk", "area", "scream", "die"};
  return k[static_cast<int>(r)];
}

std::vector<ClipSpec> builtinClips() {
  return {
      {"groan1", Recipe::Groan, 1.3, 1}, {"groan2", Recipe::Groan, 1.1, 2},
      {"groan3", Recipe::Groan, 1.5, 3}, {"bite", Recipe::Bite, 0.3, 4},
      {"hit", Recipe::Hit, 0.25, 5},     {"shot", Recipe::Shot, 0.35, 6},
      {"coin", Recipe::Coin, 0.4, 7},    {"click", Recipe::Click, 0.08, 8},
      {"win", Recipe::Win, 1.6, 9},      {"lose", Recipe::Lose, 1.8, 10},
      {"heal", Recipe::Heal, 0.8, 11},   {"berserk", Recipe::Berserk, 0.9, 12},
      {"area", Recipe::Area, 0.9, 13},   {"scream", Recipe::Scream, 0.7, 14},
      {"die", Recipe::Die, 1.0, 15},
  };
}

// Matches parts of the lower-cased name, and the first hit wins, so the order of the tests
// matters: "zombie_die" is Die because "die" is tried before "zombie".
std::optional<Recipe> recipeFor(std::string_view name) {
  std::string n(name);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the cast.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](std::string_view w) { return n.find(w) != std::string::npos; };
  if (has("win") || has("victory") || has("success")) return Recipe::Win;
  if (has("lose") || has("fail") || has("defeat") || has("gameover")) return Recipe::Lose;
  if (has("coin") || has("money") || has("gold") || has("reward")) return Recipe::Coin;
  if (has("click") || has("button") || has("btn") || has("ui")) return Recipe::Click;
  if (has("bite") || has("eat")) return Recipe::Bite;
  if (has("shot") || has("shoot") || has("spit") || has("bullet") || has("fire"))
    return Recipe::Shot;
  if (has("heal") || has("recover") || has("cure")) return Recipe::Heal;
  if (has("berserk") || has("kuangbao") || has("rage")) return Recipe::Berserk;
  if (has("area") || has("boom") || has("explo") || has("circle")) return Recipe::Area;
  if (has("scream") || has("people") || has("civilian") || has("afraid") || has("help"))
    return Recipe::Scream;
  if (has("die") || has("death") || has("dead")) return Recipe::Die;
  if (has("hit") || has("atk") || has("attack") || has("punch") || has("hurt")) return Recipe::Hit;
  if (has("groan") || has("zombie") || has("moan") || has("run") || has("walk") || has("stand"))
    return Recipe::Groan;
  return std::nullopt;
}

std::vector<float> synthesize(Recipe recipe, double seconds, uint32_t seed) {
  // At least 0.01 s is made, so a zero or negative length still gives a short clip.
  const auto count = static_cast<size_t>(std::max(0.01, seconds) * kSampleRate);
  std::vector<float> out(count, 0.0f);
  Noise noise(seed);
  // Taken from the whole number of samples, so u = t / len starts at 0 and stays below 1.
  const double len = static_cast<double>(count) / kSampleRate;
  double phase = 0;
  switch (recipe) {
    case Recipe::Groan:
    case Recipe::Die: {
      // A rough voice: a saw through two formants, pitch sagging, amplitude swelling.
      const double base = 70 + 25 * (seed % 4);
      // The first formant is set again for every sample below; the second stays at 1100 Hz.
      BandPass f1(420, 4), f2(1100, 6);
      LowPass rough(300);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate, u = t / len;
        // By the end Die has dropped to about 55 percent of its starting pitch, Groan only to
        // about 85 percent.
        const double sag = recipe == Recipe::Die ? 1 - 0.45 * u : 1 - 0.15 * u;
        const double f =
            base * sag * (1 + 0.03 * std::sin(2 * kPi * 5.5 * t)) + 8 * rough(noise.next());
        phase += f / kSampleRate;
        f1.set(380 + 120 * std::sin(kPi * u), 4);
        const float v = saw(phase) + 0.3f * noise.next();
        // Zero at the start and near zero at the end. The power 0.7 moves the loudest point
        // forward, to about 0.37 of the clip.
        const float swell = static_cast<float>(std::sin(kPi * std::pow(u, 0.7)));
        out[i] = (f1(v) * 1.6f + f2(v) * 0.8f) * swell;
      }
      break;
    }
    case Recipe::Bite: {
      BandPass crunch(1800, 1.2);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += (120 - 200 * t) / kSampleRate;
        // Two snaps of the jaw, then a wet tail.
        const float snaps =
            env(t, 0.002, 0.03) + 0.8f * (t > 0.09 ? env(t - 0.09, 0.002, 0.05) : 0);
        out[i] = crunch(noise.next()) * 2.5f * snaps + sine(phase) * 0.6f * env(t, 0.003, 0.06);
      }
      break;
    }
    case Recipe::Hit: {
      LowPass body(900);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pitch drops from 205 Hz towards 45 Hz, which gives the thump.
        phase += (160 * std::exp(-t * 14) + 45) / kSampleRate;
        out[i] =
            sine(phase) * env(t, 0.002, 0.08) + body(noise.next()) * env(t, 0.001, 0.02) * 1.5f;
      }
      break;
    }
    case Recipe::Shot: {
      BandPass hiss(2500, 1.5);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += (900 * std::exp(-t * 9) + 120) / kSampleRate;
        out[i] = hiss(noise.next()) * 2 * env(t, 0.003, 0.07) +
                 square(phase, 0.4) * 0.25f * env(t, 0.005, 0.1);
      }
      break;
    }
    case Recipe::Coin:
      notes(out, {987.77, 1318.51}, 0.08, 0.002);
      break;
    case Recipe::Click:
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += 1900 / kSampleRate;
        out[i] = (sine(phase) * 0.7f + noise.next() * 0.2f) * env(t, 0.001, 0.012);
      }
      break;
    case Recipe::Win:
      notes(out, {523.25, 659.25, 783.99, 1046.5}, 0.16, 0.004);
      break;
    case Recipe::Lose:
      notes(out, {392.0, 311.13, 261.63, 196.0}, 0.28, 0.012);
      break;
    case Recipe::Heal: {
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate, u = t / len;
        phase += (500 + 700 * u) / kSampleRate;
        // Swings the loudness between 0 and 1, 14 times a second.
        const float shimmer = 0.5f + 0.5f * static_cast<float>(std::sin(2 * kPi * 14 * t));
        out[i] = (sine(phase) + 0.5f * sine(phase * 1.5)) * 0.5f * shimmer *
                 static_cast<float>(std::sin(kPi * u));
      }
      break;
    }
    case Recipe::Berserk: {
      BandPass growl(600, 2);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate, u = t / len;
        phase += (55 + 40 * u) / kSampleRate;
        const float v = saw(phase) * (1 + 0.5f * static_cast<float>(std::sin(2 * kPi * 30 * t)));
        // The square root puts the loudest point a quarter of the way in.
        out[i] = (growl(v) * 2 + saw(phase * 2) * 0.2f) *
                 static_cast<float>(std::sin(kPi * std::sqrt(u)));
      }
      break;
    }
    case Recipe::Area: {
      LowPass rumble(180), mid(700);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += (70 * std::exp(-t * 3) + 30) / kSampleRate;
        // One noise value feeds both filters, so the rumble and the sharper crack are two bands of
        // the same burst.
        const float n = noise.next();
        out[i] = sine(phase) * env(t, 0.005, 0.3) + rumble(n) * 3 * env(t, 0.002, 0.35) +
                 mid(n) * env(t, 0.001, 0.05);
      }
      break;
    }
    case Recipe::Scream: {
      BandPass f1(900, 5), f2(2400, 7);
      for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate, u = t / len;
        const double f = 520 + 260 * std::sin(kPi * u) + 18 * std::sin(2 * kPi * 7 * t);
        phase += f / kSampleRate;
        const float v = saw(phase) + 0.1f * noise.next();
        out[i] = (f1(v) * 1.5f + f2(v)) * static_cast<float>(std::sin(kPi * std::pow(u, 0.5)));
      }
      break;
    }
  }
  // Normalise to a common loudness, then fade the ends.
  float peak = 0;
  for (float s : out) peak = std::max(peak, std::abs(s));
  // The loudest sample ends up at 0.85. A silent clip gets gain 0, which avoids dividing by zero.
  const float gain = peak > 0 ? 0.85f / peak : 0;
  // At most 1/200 s, and at most a quarter of the clip, so the two fades cannot overlap. If it
  // comes to 0, neither division below is reached.
  const size_t fade = std::min<size_t>(count / 4, kSampleRate / 200);
  for (size_t i = 0; i < count; ++i) {
    float g = gain;
    if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
    if (count - 1 - i < fade) g *= static_cast<float>(count - 1 - i) / static_cast<float>(fade);
    out[i] = std::clamp(out[i] * g, -1.0f, 1.0f);
  }
  return out;
}

bool writeWav(const std::filesystem::path& file, const std::vector<float>& samples) {
  std::ofstream f(file, std::ios::binary);
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    // Shifting the bytes out one by one gives the little-endian order that WAV needs, whatever the
    // machine's own order.
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    f.write(b, 4);
  };
  auto u16 = [&](uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    f.write(b, 2);
  };
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  // Bytes per second: one channel of 2-byte samples. The next two values are the bytes per sample
  // frame and the bits per sample.
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  // Samples must lie within [-1, 1], as synthesize leaves them; 0.85 becomes 27852, while a larger
  // value than 1 would not fit 16 bits.
  for (float s : samples)
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
  return static_cast<bool>(f);
}

}  // namespace horde::synth
