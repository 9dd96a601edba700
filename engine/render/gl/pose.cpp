/*
 * Turns an animation state's name and normalised time into the numbers that pose a figure. A word
 * search reduces the name to a kind, then the kind picks a formula over time. Nothing is kept
 * between calls, so equal inputs give equal poses.
 */
#include "engine/render/gl/pose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace horde {

namespace {

constexpr float kTwoPi = 6.28318530718f;

float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

bool hasWord(const std::string& s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

PoseKind poseKindOf(std::string_view state) {
  std::string s(state);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The order of these tests settles names holding several words: "fall_recover" is Rise because
  // this runs before the test for "fall".
  if (hasWord(s, {"recover", "rise", "revive", "getup", "get_up", "stand_up"}))
    return PoseKind::Rise;
  if (hasWord(s, {"die", "dead", "death", "fall"})) return PoseKind::Fall;
  if (hasWord(s, {"atk", "attack", "bite", "strike", "hit"})) return PoseKind::Lunge;
  if (hasWord(s, {"afraid", "cower", "fear", "scare", "panic"})) return PoseKind::Cower;
  if (hasWord(s, {"walk"})) return PoseKind::Walk;
  if (hasWord(s, {"run", "move", "chase", "flee"})) return PoseKind::Run;
  return PoseKind::Stand;
}

FigurePose poseOf(PoseKind kind, double normalizedTime) {
  // NaN, infinite and negative times count as 0. At 2.25, frac is 0.25 for repeating motion, while
  // once stays at 1 for poses that hold their end.
  const double nt = std::isfinite(normalizedTime) ? std::max(0.0, normalizedTime) : 0.0;
  const auto frac = static_cast<float>(nt - std::floor(nt));
  const auto once = static_cast<float>(std::min(nt, 1.0));
  FigurePose p;
  switch (kind) {
    case PoseKind::Rise:
      p.fall = 1 - smooth(once);
      break;
    case PoseKind::Fall:
      // smooth clamps its input, so the body is fully down at 0.625 of the clip.
      p.fall = smooth(once * 1.6f);
      break;
    case PoseKind::Lunge:
      p.lunge = std::sin(3.14159265f * frac);
      p.bob = 0.03f * p.lunge;
      break;
    case PoseKind::Cower:
      p.cower = smooth(once * 4);
      p.stridePhase = kTwoPi * frac * 6;  // trembling
      p.stride = 0.04f * p.cower;
      break;
    case PoseKind::Run:
    case PoseKind::Walk:
      p.stride = kind == PoseKind::Walk ? 0.6f : 1.0f;
      p.stridePhase = kTwoPi * frac;
      p.bob = 0.07f * p.stride * std::abs(std::sin(p.stridePhase));
      break;
    case PoseKind::Stand:
      p.bob = 0.015f * std::sin(kTwoPi * frac);
      break;
  }
  return p;
}

}  // namespace horde
