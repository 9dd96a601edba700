// Costs of the user interface: hit testing a busy screen, rich-text parsing of labels, laying
// out a long list, and the immediate-mode GUI recording one health bar per zombie.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace horde {
namespace {

// A canvas with `panels` panels of `perPanel` buttons, each with an image and a label.
void buildScreen(World& w, int panels, int perPanel) {
  // One canvas is the root of everything, so the object count grows as 1 + panels * (1 + 2 *
  // perPanel), a button and its label being two objects: 10 panels of 4 buttons make 91, of 20
  // buttons 411.
  SceneObject& c = w.createObject("Canvas");
  c.addComponent<Canvas>();
  for (int p = 0; p < panels; ++p) {
    SceneObject& panel = w.createObject("Panel", &c);
    auto& prt = panel.addComponent<RectTransform>();
    // Each panel sits 37 units right of the last but is 300 wide, so neighbours overlap heavily
    // and one point can lie over several panels. Ten panels run from -450 to -117; the modulo only
    // wraps from the 25th on.
    prt.anchoredPosition = {static_cast<float>(p * 37 % 900) - 450, 0};
    prt.sizeDelta = {300, 600};
    panel.addComponent<Image>();
    for (int i = 0; i < perPanel; ++i) {
      SceneObject& b = w.createObject("Button", &panel);
      auto& rt = b.addComponent<RectTransform>();
      // Rows are 30 apart and 28 high, which leaves a gap of 2 between buttons. Twenty of them run
      // from -280 to 290.
      rt.anchoredPosition = {0, static_cast<float>(i * 30) - 280};
      rt.sizeDelta = {200, 28};
      b.addComponent<Image>();
      b.addComponent<Button>();
      SceneObject& label = w.createObject("Label", &b);
      label.addComponent<RectTransform>();
      label.addComponent<Text>().text = "<color=#FFFFFFFF>按钮</color>";
    }
  }
}

void BM_PickOnABusyScreen(benchmark::State& state) {
  World world({.echoLog = false});
  registerUiClasses(world.classes());
  auto ui = installUi(world);
  buildScreen(world, 10, static_cast<int>(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    // Sweeps the pointer along one row in steps of 13, so successive picks hit different places.
    // The last x is 1209, after which it starts again at 0.
    x = x > 1200 ? 0 : x + 13;
    benchmark::DoNotOptimize(ui->pick(x, 360));
  }
  state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_PickOnABusyScreen)->Arg(4)->Arg(20);

void BM_ParseLabel(benchmark::State& state) {
  const std::string label =
      "<color=#81C194FF><size=10>' 僵尸</size></color> 已被 <color=red>消灭</color>";
  // Kept outside the loop so that its storage can be reused from one parse to the next.
  std::vector<TextRun> runs;
  for (auto _ : state) {
    parseRichText(label, {1, 1, 1, 1}, 14, runs);
    benchmark::DoNotOptimize(runs.data());
  }
  // Counts bytes, not characters: the Chinese characters weigh more than one each.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * label.size()));
}
BENCHMARK(BM_ParseLabel);

void BM_LayoutList(benchmark::State& state) {
  World world({.echoLog = false});
  registerUiClasses(world.classes());
  SceneObject& c = world.createObject("Canvas");
  c.addComponent<Canvas>();
  SceneObject& list = world.createObject("List", &c);
  list.addComponent<RectTransform>().sizeDelta = {300, 700};
  auto& group = list.addComponent<VerticalLayoutGroup>();
  for (int i = 0; i < state.range(0); ++i) {
    SceneObject& e = world.createObject("Entry", &list);
    e.addComponent<RectTransform>().sizeDelta = {280, 24};
  }
  // Calls the layout directly, without running world frames, so nothing else is timed.
  for (auto _ : state) group.apply();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutList)->Arg(8)->Arg(64);

void BM_GuiFrameOfHealthBars(benchmark::State& state) {
  Gui gui;
  const int bars = static_cast<int>(state.range(0));
  for (auto _ : state) {
    gui.beginFrame();
    for (int i = 0; i < bars; ++i) {
      // The bars repeat their x every 40, so 200 bars lie five deep in one row.
      const float x = static_cast<float>(i % 40) * 30;
      gui.drawTexture({x, 100, 50, 5}, "blood_black");
      gui.drawTexture({x, 100, 25, 5}, "blood_red");
    }
    benchmark::DoNotOptimize(gui.draws().data());
  }
  // An item is a whole bar, that is two recorded textures.
  state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(BM_GuiFrameOfHealthBars)->Arg(200);

}  // namespace
}  // namespace horde
