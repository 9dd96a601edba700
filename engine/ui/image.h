#pragma once
// A user-interface image: a sprite (or a plain rectangle) with a tint. A "filled" image shows
// only the fillAmount share of itself (progress bars, cooldown clocks), growing from fillOrigin:
// horizontal fills from the left or right, vertical from the bottom or top, radial360 sweeps a
// full turn starting at the given side, clockwise unless fillClockwise is off.
#include <span>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui_types.h"

namespace horde {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class FillOrigin { Left, Right, Bottom, Top };

inline std::span<const EnumName<ImageType>> enumNames(ImageType) {
  static constexpr EnumName<ImageType> k[] = {{"simple", ImageType::Simple},
                                              {"filled", ImageType::Filled}};
  return k;
}
inline std::span<const EnumName<FillMethod>> enumNames(FillMethod) {
  static constexpr EnumName<FillMethod> k[] = {{"horizontal", FillMethod::Horizontal},
                                               {"vertical", FillMethod::Vertical},
                                               {"radial360", FillMethod::Radial360}};
  return k;
}
inline std::span<const EnumName<FillOrigin>> enumNames(FillOrigin) {
  static constexpr EnumName<FillOrigin> k[] = {{"left", FillOrigin::Left},
                                               {"right", FillOrigin::Right},
                                               {"bottom", FillOrigin::Bottom},
                                               {"top", FillOrigin::Top}};
  return k;
}
template <>
struct FieldCodec<ImageType> : EnumCodec<ImageType> {};
template <>
struct FieldCodec<FillMethod> : EnumCodec<FillMethod> {};
template <>
struct FieldCodec<FillOrigin> : EnumCodec<FillOrigin> {};

// The visible part of an image, in fractions of its rect (0,0 lower left, 1,1 upper right).
struct ImageFill {
  UiRect part{0, 0, 1, 1};  // simple and linear fills: the visible sub-rectangle (also its UVs)
  bool radial = false;
  // Radial fills: the swept pie around the centre, in degrees counter-clockwise from +x; a
  // negative sweep turns clockwise.
  float startDegrees = 0, sweepDegrees = 0;
};

class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  // In files "imageType": a component's "type" key names its class.
  ImageType type = ImageType::Simple;
  UnitFloat fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;
  // A side that does not suit the method (top for a horizontal fill) reads as its default
  // (left for horizontal, bottom for vertical).
  FillOrigin fillOrigin = FillOrigin::Left;
  bool fillClockwise = true;
  std::string sprite;  // resource path of the picture; empty draws a plain rectangle
  bool raycastTarget = true;

  void setFillAmount(float f) { fillAmount = f; }
  // What the renderer draws of the image's rect.
  ImageFill fill() const;

  static void describe(ClassBuilder<Image>& b) {
    b.field("color", &Image::color)
        .field("imageType", &Image::type)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget);
  }
};

inline ImageFill Image::fill() const {
  ImageFill f;
  if (type != ImageType::Filled) return f;
  const float a = fillAmount;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      f.part = fillOrigin == FillOrigin::Right ? UiRect{1 - a, 0, a, 1} : UiRect{0, 0, a, 1};
      break;
    case FillMethod::Vertical:
      f.part = fillOrigin == FillOrigin::Top ? UiRect{0, 1 - a, 1, a} : UiRect{0, 0, 1, a};
      break;
    case FillMethod::Radial360: {
      f.radial = true;
      static constexpr float kStart[] = {180, 0, 270, 90};  // left, right, bottom, top
      f.startDegrees = kStart[static_cast<int>(fillOrigin)];
      f.sweepDegrees = 360.0f * a * (fillClockwise ? -1.0f : 1.0f);
      break;
    }
  }
  return f;
}

}  // namespace horde
