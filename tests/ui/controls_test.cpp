// Image fill and slider values: always within their ranges, however they are written.
#include <cmath>
#include <limits>

#include "engine/ui/slider.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// Checks image fills and sliders from the value that is set to the shape that results. Values go
// in by assignment, by setter and through the field table, and must come out within range by each
// route. Further tests turn a fill amount into a rectangle or an arc, and a slider value into the
// rects of its fill and handle, which are read after a frame has run.
class Controls : public UiTest {};

// Plain assignment must clamp just as setFillAmount does, and NaN, which compares false with
// everything, must become 0.
TEST_F(Controls, FillAmountStaysWithinZeroAndOne) {
  auto& img = canvas().addComponent<Image>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in, out;
  } cases[] = {{-1, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {2, 1}, {nan, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.in);
    img.fillAmount = k.in;
    EXPECT_EQ(img.fillAmount, k.out);
    img.setFillAmount(k.in);
    EXPECT_EQ(img.fillAmount, k.out);
  }
  // A cooldown counting down past 0, and a refill past 1.
  img.fillAmount = 0.1f;
  // 0.1 - 0.3 is below 0, so compound assignment has to clamp too. The next step then adds 5 and
  // stops at 1.
  img.fillAmount -= 0.3f;
  EXPECT_EQ(img.fillAmount, 0);
  img.fillAmount += 5;
  EXPECT_EQ(img.fillAmount, 1);
  // Through the field table (scene files, the driver) as well.
  const FieldInfo* f = img.classInfo().field("fillAmount");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->set(img, Value(1.5)), "");
  EXPECT_EQ(img.fillAmount, 1);
  // Reading through the table gives the clamped 1, not the 1.5 that was written.
  EXPECT_EQ(f->get(img).as<double>(), 1.0);
}

// `part` is x, y, width and height as shares of the image, with y counted from the bottom: a
// quarter filled from the top starts at 1 - 0.25 = 0.75.
TEST_F(Controls, FillShowsTheShareFromItsOrigin) {
  const struct {
    const char* name;
    ImageType type;
    FillMethod method;
    FillOrigin origin;
    UiRect part;
  } cases[] = {
      {"simple ignores fill",
       ImageType::Simple,
       FillMethod::Horizontal,
       FillOrigin::Right,
       {0, 0, 1, 1}},
      {"from the left",
       ImageType::Filled,
       FillMethod::Horizontal,
       FillOrigin::Left,
       {0, 0, 0.25f, 1}},
      {"from the right",
       ImageType::Filled,
       FillMethod::Horizontal,
       FillOrigin::Right,
       {0.75f, 0, 0.25f, 1}},
      {"from the bottom",
       ImageType::Filled,
       FillMethod::Vertical,
       FillOrigin::Bottom,
       {0, 0, 1, 0.25f}},
      {"from the top",
       ImageType::Filled,
       FillMethod::Vertical,
       FillOrigin::Top,
       {0, 0.75f, 1, 0.25f}},
      {"a side that does not suit reads as the default",
       ImageType::Filled,
       FillMethod::Vertical,
       FillOrigin::Right,
       {0, 0, 1, 0.25f}},
  };
  auto& img = canvas().addComponent<Image>();
  img.fillAmount = 0.25f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    img.type = k.type;
    img.fillMethod = k.method;
    img.fillOrigin = k.origin;
    const ImageFill f = img.fill();
    EXPECT_FALSE(f.radial);
    EXPECT_THAT(f.part, RectNear(k.part.x, k.part.y, k.part.width, k.part.height));
  }

  // The type is still Filled from the last case and the amount still 0.25, so the sweep is 0.25 x
  // 360 = 90 degrees. Clockwise sweeps are negative, and the start is 90 degrees for the top and
  // 270 for the bottom.
  img.fillMethod = FillMethod::Radial360;
  img.fillOrigin = FillOrigin::Top;
  ImageFill f = img.fill();
  EXPECT_TRUE(f.radial);
  EXPECT_EQ(f.startDegrees, 90);
  EXPECT_EQ(f.sweepDegrees, -90);  // a quarter, clockwise
  img.fillClockwise = false;
  img.fillOrigin = FillOrigin::Bottom;
  f = img.fill();
  EXPECT_EQ(f.startDegrees, 270);
  EXPECT_EQ(f.sweepDegrees, 90);
}

// `set` is the value written; `value` and `normalized` are what must be read back.
struct SliderCase {
  const char* name;
  float min, max;
  bool whole;
  float set;
  float value, normalized;
};

TEST_F(Controls, SliderValueIsClampedAndRounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Normalized is (value - min) / (max - min), which also works backwards: (3 - 10) / (0 - 10) =
  // 0.7. An empty range would divide by zero, so it gives 0. With a maximum of 9.5, 9.6 would
  // round to 10, so the rounded result must be held at 9.5.
  const SliderCase cases[] = {
      {"inside", 0, 1, false, 0.5f, 0.5f, 0.5f},
      {"above", 0, 1, false, 2, 1, 1},
      {"below", 0, 1, false, -1, 0, 0},
      {"infinite", 0, 1, false, std::numeric_limits<float>::infinity(), 1, 1},
      {"rounds up", 0, 10, true, 3.6f, 4, 0.4f},
      {"rounds down", 0, 10, true, 3.4f, 3, 0.3f},
      {"rounding never leaves the range", 0, 9.5f, true, 9.6f, 9.5f, 1},
      {"offset range", 10, 20, false, 12.5f, 12.5f, 0.25f},
      {"backwards range", 10, 0, false, 3, 3, 0.7f},
      {"empty range", 5, 5, false, 9, 5, 0},
      {"NaN is ignored", 0, 1, false, nan, 0.3f, 0.3f},
  };
  auto& s = canvas().addComponent<Slider>();
  for (const SliderCase& k : cases) {
    SCOPED_TRACE(k.name);
    s.minValue = k.min;
    s.maxValue = k.max;
    s.wholeNumbers = k.whole;
    // Gives each case a known value first; the NaN case expects this 0.3 to remain.
    s.setValue(0.3f);
    s.setValue(k.set);
    EXPECT_NEAR(s.value(), k.value, 1e-5);
    EXPECT_NEAR(s.normalizedValue(), k.normalized, 1e-5);
  }
}

TEST_F(Controls, SliderRangeChangesAndFieldWritesAreClampedOnRead) {
  auto& s = canvas().addComponent<Slider>();
  s.maxValue = 10;
  s.setValue(8);
  s.maxValue = 5;  // the range shrinks under the value
  EXPECT_EQ(s.value(), 5);
  const FieldInfo* f = s.classInfo().field("value");
  ASSERT_NE(f, nullptr);
  // The write is accepted although -7 is out of range; the clamp shows when the value is read.
  ASSERT_EQ(f->set(s, Value(-7.0)), "");
  EXPECT_EQ(s.value(), 0);
  // Half of the range 0 to 5 is 2.5. The 3 below counts as 1, the end of the range.
  s.setNormalizedValue(0.5f);
  EXPECT_EQ(s.value(), 2.5f);
  s.setNormalizedValue(3);
  EXPECT_EQ(s.value(), 5);
}

TEST_F(Controls, SliderFillAndHandleFollowTheValue) {
  SceneObject& c = canvas();
  SceneObject& bar = rect("Bar", c, {0, 0}, {200, 20});
  SceneObject& fill = rect("Fill", bar, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  SceneObject& handle = rect("Handle", bar, {0, 0}, {0, 1}, {0, 0}, {10, 0});
  auto& s = bar.addComponent<Slider>();
  s.fillRect = fill.ref();
  s.handleRect = handle.ref();
  s.setValue(0.3f);  // like the shop's level x 0.1
  frame();
  // The fill covers 0.3 of the bar's 200 units, so it is 60 wide from the bar's left edge at 540.
  // The handle, 10 wide, is centred on the fill's end at 600 and so starts at 595.
  EXPECT_THAT(fill.getComponent<RectTransform>()->canvasRect(), RectNear(540, 350, 60, 20));
  EXPECT_THAT(handle.getComponent<RectTransform>()->canvasRect(), RectNear(595, 350, 10, 20));
}

}  // namespace
}  // namespace horde::test
