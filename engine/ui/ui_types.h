#pragma once
// Small value types of the user interface: rectangles, 2D vectors and sizes in scene files,
// numbers kept within 0..1, named choices (alignments, fill methods) written as texts.
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/reflect.h"

namespace horde {

// An axis-aligned rectangle. In canvas units (x, y) is the lower-left corner and y grows up; in
// screen pixels (x, y) is the top-left corner and y grows down.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;

  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 min() const { return {x, y}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open: a point on the right or far edge lies outside, so neighbours never share a point.
  bool contains(glm::vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool operator==(const UiRect&) const = default;
};

// 2D vectors in scene files are written [x, y].
// A width and height that are both above 0 (a canvas's reference resolution).
struct UiSize {
  float width = 0, height = 0;
  bool operator==(const UiSize&) const = default;
};

template <>
struct FieldCodec<UiSize> {
  static FieldType type() { return {FieldKind::Vec2}; }
  static Value get(const UiSize& s) { return glm::vec2(s.width, s.height); }
  static std::string set(UiSize& out, const Value& v) {
    glm::vec2 x{0.0f};
    if (std::string err = FieldCodec<glm::vec2>::set(x, v); !err.empty()) return err;
    if (!(x.x > 0) || !(x.y > 0)) return "width and height must both be above 0";
    out = {x.x, x.y};
    return {};
  }
};

// A number that always stays within 0..1: every assignment clamps (NaN reads as 0).
class UnitFloat {
 public:
  UnitFloat(float v = 0) : v_(clamp(v)) {}
  UnitFloat& operator=(float v) {
    v_ = clamp(v);
    return *this;
  }
  UnitFloat& operator+=(float d) { return *this = v_ + d; }
  UnitFloat& operator-=(float d) { return *this = v_ - d; }
  operator float() const { return v_; }
  float value() const { return v_; }

  static float clamp(float v) { return v >= 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

 private:
  float v_;
};

template <>
struct FieldCodec<UnitFloat> {
  static FieldType type() { return {FieldKind::Float}; }
  static Value get(const UnitFloat& f) { return static_cast<double>(f.value()); }
  static std::string set(UnitFloat& out, const Value& v) {
    float f = 0;
    if (std::string err = FieldCodec<float>::set(f, v); !err.empty()) return err;
    out = f;
    return {};
  }
};

// ---- named choices -----------------------------------------------------------------------

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

// Codec of an enum E that is written as one of its names; E declares them in an overload
// `std::span<const EnumName<E>> enumNames(E)`.
template <class E>
struct EnumCodec {
  static FieldType type() { return {FieldKind::String}; }
  static Value get(E e) {
    for (const auto& n : enumNames(E{}))
      if (n.value == e) return std::string(n.name);
    return std::string();
  }
  static std::string set(E& out, const Value& v) {
    if (!v.is<std::string>()) return reflect_detail::expected("a text", v);
    const std::string& s = v.as<std::string>();
    std::string names;
    for (const auto& n : enumNames(E{})) {
      if (n.name == s) {
        out = n.value;
        return {};
      }
      names += (names.empty() ? "\"" : ", \"") + std::string(n.name) + "\"";
    }
    return "\"" + s + "\" is not one of " + names;
  }
};

// Where content sits inside a rectangle.
enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

inline std::span<const EnumName<Alignment>> enumNames(Alignment) {
  static constexpr EnumName<Alignment> k[] = {
      {"upperLeft", Alignment::UpperLeft},       {"upperCenter", Alignment::UpperCenter},
      {"upperRight", Alignment::UpperRight},     {"middleLeft", Alignment::MiddleLeft},
      {"middleCenter", Alignment::MiddleCenter}, {"middleRight", Alignment::MiddleRight},
      {"lowerLeft", Alignment::LowerLeft},       {"lowerCenter", Alignment::LowerCenter},
      {"lowerRight", Alignment::LowerRight}};
  return k;
}

template <>
struct FieldCodec<Alignment> : EnumCodec<Alignment> {};

// Horizontal share of the free space left of the content: 0 left, 0.5 centre, 1 right.
inline float alignmentX(Alignment a) {
  return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
// Vertical share of the free space above the content: 0 upper, 0.5 middle, 1 lower.
inline float alignmentY(Alignment a) {
  return static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

}  // namespace horde
