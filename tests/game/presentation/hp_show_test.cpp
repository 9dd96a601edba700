// Health bars: when they show, how long, their size and place on screen, and the empty cases.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/gui.h"
#include "game/presentation/hp_show.h"
#include "tests/game/presentation/presentation_test_support.h"

namespace horde::test {
namespace {

class HealthBars : public PresentationTest {
 protected:
  HealthBars() {
    // Looks along +z at the height of the bar's anchor: a zombie at the origin has its anchor
    // (0, 2, 0) at the centre of the screen.
    SceneObject& cam = world.createObject("camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 2, -10});
    cam.addComponent<Camera>();
  }
  HPshow& bar(float hp = 100) {
    auto& b = world.createObject("zombie").addComponent<HPshow>();
    b.HP = hp;
    b.blood_red = "ui/red";
    b.blood_green = "ui/green";
    b.blood_black = "ui/black";
    return b;
  }
  std::vector<GuiDraw> draws() const {
    auto d = Gui::of(world)->draws();
    return {d.begin(), d.end()};
  }
};

void expectRect(const UiRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(HealthBars, NeverHitOrHealedShowsNothing) {
  HPshow& b = bar();
  run(5);
  EXPECT_FLOAT_EQ(b.HPAll, 100);
  EXPECT_TRUE(draws().empty());
}

TEST_F(HealthBars, HitDrawsBackgroundThenSideColouredFill) {
  for (bool isPlayer : {false, true}) {
    SCOPED_TRACE(isPlayer);
    HPshow& b = bar();
    b.isPlayer = isPlayer;
    run(0.2);
    b.hit(25);
    frames(1);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    // 1280 wide: full health 100 gives 50 × 5, centred on the anchor, bottom edge on it.
    EXPECT_EQ(d[0].texture, "ui/black");
    expectRect(d[0].rect, 615, 355, 50, 5);
    EXPECT_EQ(d[1].texture, isPlayer ? "ui/red" : "ui/green");
    expectRect(d[1].rect, 615, 355, 37.5f, 5);
    world.destroy(b.object());
    frames(1);
  }
}

TEST_F(HealthBars, SizeFollowsTheScreenWidthOnly) {
  struct Case {
    int width, height;
    float barWidth;
  };
  for (const Case& c :
       {Case{1280, 720, 50}, Case{2560, 720, 100}, Case{2560, 1440, 100}, Case{640, 2000, 25}}) {
    SCOPED_TRACE(c.width * 10000 + c.height);
    screen = {c.width, c.height};
    HPshow& b = bar();
    run(0.2);
    b.recover();
    frames(1);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    const float cx = c.width / 2.0f, cy = c.height / 2.0f;
    expectRect(d[0].rect, cx - c.barWidth / 2, cy - c.barWidth / 10, c.barWidth, c.barWidth / 10);
    world.destroy(b.object());
    frames(1);
  }
}

TEST_F(HealthBars, ShownUntilThreeSecondsAfterTheEarliestPendingCall) {
  HPshow& b = bar();
  run(0.2);
  b.hit(10);  // t0
  run(2);
  b.hit(10);  // t0 + 2: does not extend the first
  run(0.9);
  EXPECT_TRUE(b.bloodPlayDO);
  EXPECT_EQ(draws().size(), 2u);
  run(0.2);  // t0 + 3.1
  EXPECT_FALSE(b.bloodPlayDO);
  EXPECT_TRUE(draws().empty());
  run(0.4);
  b.recover();  // t0 + 3.5: shown again ...
  frames(1);
  EXPECT_EQ(draws().size(), 2u);
  run(1.5);  // ... until the pending sequence of t0 + 2 ends at t0 + 5
  EXPECT_FALSE(b.bloodPlayDO);
}

TEST_F(HealthBars, KillingHitHidesAtOnce) {
  HPshow& b = bar();
  run(0.2);
  b.hit(30);
  frames(1);
  ASSERT_EQ(draws().size(), 2u);
  b.hit(80);
  EXPECT_FALSE(b.bloodPlayDO);
  EXPECT_EQ(b.HP, 0);
  frames(1);
  EXPECT_TRUE(draws().empty());
}

TEST_F(HealthBars, HitBeforeFullHealthIsTakenDrawsNothingThenTakesTheLoweredHealth) {
  HPshow& b = bar();
  frames(1);
  b.hit(40);
  frames(1);
  EXPECT_TRUE(b.bloodPlayDO);
  EXPECT_EQ(b.HPAll, 0);
  EXPECT_TRUE(draws().empty());
  run(0.15);
  EXPECT_FLOAT_EQ(b.HPAll, 60);
  const auto d = draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_FLOAT_EQ(d[0].rect.width, 30);
  EXPECT_FLOAT_EQ(d[1].rect.width, 30);
}

TEST_F(HealthBars, FillLongerThanBackgroundAfterHealthAboveFull) {
  // A zombie taken over by a side with more health.
  HPshow& b = bar();
  run(0.2);
  b.HP = 150;
  b.recover();
  frames(1);
  const auto d = draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_FLOAT_EQ(d[0].rect.width, 50);
  EXPECT_FLOAT_EQ(d[1].rect.width, 75);
  EXPECT_FLOAT_EQ(d[1].rect.x, d[0].rect.x);
}

TEST_F(HealthBars, NoMainCameraDrawsNothingWithOneError) {
  world.findFirstWithTag("MainCamera")->setTag("Untagged");
  HPshow& b = bar();
  run(0.2);
  const size_t mark = world.log().size();
  b.hit(10);
  frames(5);
  EXPECT_TRUE(draws().empty());
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("MainCamera"), std::string::npos);
}

}  // namespace
}  // namespace horde::test
