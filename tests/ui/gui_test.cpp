// The immediate-mode GUI records what onGui hooks draw in the current frame only.
#include "engine/ui/gui.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// A health-bar-like drawer: a background and a fill whose width follows the screen width.
struct Bar : Component {
  bool show = true;
  float share = 0.5f;
  static void describe(ClassBuilder<Bar>&) {}
  void onGui() override {
    Gui* gui = Gui::of(world());
    if (!show || !gui) return;
    const float w = static_cast<float>(screenOf(world()).width) * 100 * 0.5f / 1280;
    gui->drawTexture({200 - w / 2, 100 - w / 10, w, w / 10}, "blood_black");
    gui->drawTexture({200 - w / 2, 100 - w / 10, w * share, w / 10}, "blood_red", {1, 1, 1, 0.5f});
  }
};

class GuiTest : public UiTest {
 protected:
  GuiTest() {
    world.classes().add<Bar>("Bar");
    bar = &world.createObject("Zombie").addComponent<Bar>();
  }
  Bar* bar = nullptr;
};

TEST_F(GuiTest, RecordsTheDrawsOfTheCurrentFrame) {
  frame();
  auto draws = ui->gui().draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].texture, "blood_black");
  EXPECT_THAT(draws[0].rect, RectNear(175, 95, 50, 5));
  EXPECT_EQ(draws[1].texture, "blood_red");
  EXPECT_THAT(draws[1].rect, RectNear(175, 95, 25, 5));
  EXPECT_EQ(draws[1].tint, Color(1, 1, 1, 0.5f));

  frame();  // the next frame starts afresh
  EXPECT_EQ(ui->gui().draws().size(), 2u);
  bar->show = false;
  frame();
  EXPECT_TRUE(ui->gui().draws().empty());
  bar->show = true;
  bar->object().setActive(false);
  frame();
  EXPECT_TRUE(ui->gui().draws().empty());
}

TEST_F(GuiTest, DrawersSeeTheScreenSize) {
  screen = {2560, 720};
  frame();
  ASSERT_EQ(ui->gui().draws().size(), 2u);
  EXPECT_THAT(ui->gui().draws()[0].rect, RectNear(150, 90, 100, 10));
}

TEST_F(GuiTest, WithoutTheUiSystemThereIsNoGuiAndFramesStillRun) {
  EXPECT_EQ(Gui::of(world), &ui->gui());
  ui.reset();
  EXPECT_EQ(Gui::of(world), nullptr);
  EXPECT_EQ(world.service<UiSystem>(), nullptr);
  frame();  // the drawing phase no longer reaches the gone GUI
}

}  // namespace
}  // namespace horde::test
