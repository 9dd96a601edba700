// The city's per-frame and per-step costs as a match meets them: many walkers on their paths,
// the sight-line ray through a district of occluders, and minimap refreshes of a full city.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/anim_module.h"
#include "engine/data/resource_path.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/presentation/camera_ray.h"
#include "game/presentation/mini_map_controller.h"
#include "game/presentation/register_view.h"
#include "game/world/human_controller.h"
#include "game/world/register_walkers.h"
#include "game/world/vehicle_controller.h"
#include "tests/support/allocation_count.h"

namespace horde {
namespace {

// Three looping states without transitions: nothing in the controller itself leads from one state
// to another.
constexpr const char* kHuman = R"({"states": [
  {"name": "HumanIdle00", "clip": {"length": 2, "loop": true}},
  {"name": "HumanWalkingM01", "clip": {"length": 1, "loop": true}},
  {"name": "HumanWalkingF01", "clip": {"length": 1, "loop": true}}]})";

// The world and engine modules that the benchmarks below share; each run builds a fresh one. The
// members are constructed before the constructor body runs, so world already exists when the
// classes are registered and the modules installed.
struct City {
  City() {
    ClassRegistry& c = world.classes();
    registerUiClasses(c);
    registerAnimClasses(c);
    registerRenderClasses(c);
    registerPhysicsClasses(c);
    registerWalkerClasses(c);
    registerViewClasses(c);
    anim = installAnimation(world, AssetRoot(std::filesystem::temp_directory_path()));
    // The controller is handed over as text under the name that Animator::controller uses below,
    // so no controller file has to exist in the temporary folder.
    anim->addText("human", kHuman);
    render = installRender(world, AssetRoot(AssetRoot::defaultRoot()));
    physics = installPhysics(world);
    ui = installUi(world);
  }
  std::unique_ptr<AnimControllerLibrary> anim;
  std::unique_ptr<RenderAssets> render;
  // The position among the members matters. Destruction runs in reverse, so ui and physics go
  // before the world, while anim and render outlive it and the objects in it.
  World world{{.seed = 5, .echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<UiSystem> ui;
};

// Walkers on square loops of side 20, half pedestrians, half vehicles.
void BM_WalkersFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city;
  SceneObject& human = city.world.createTemplate("bench/human");
  human.addComponent<Animator>().controller = "human";
  auto& h = human.addComponent<HumanController>();
  h.typeHuman = TypeHuman::walking;
  h.fixedAni = "";
  // Four corners that end back at the origin, a loop of 80 units in all. The vehicle template gets
  // the same path below.
  h.pointPath = {{0, 0, 20}, {20, 0, 20}, {20, 0, 0}, {0, 0, 0}};
  SceneObject& car = city.world.createTemplate("bench/car");
  auto& v = car.addComponent<VehicleController>();
  v.speedMove = 8;
  v.pointPath = h.pointPath;
  for (int i = 0; i < n; ++i) {
    SceneObject& root = city.world.createObject("block");
    // Blocks stand 25 apart, 40 to a row. The integer division picks the row: walker 99 is in
    // column 19 of row 2, at (475, 0, 50).
    root.transform().setPosition({static_cast<float>(i % 40) * 25, 0, (i / 40) * 25.0f});
    city.world.instantiate(i % 2 ? car : human, &root);
  }
  // Two seconds of game time pass before the allocation count is read, so setup and first-frame
  // allocations stay out of the result.
  for (int i = 0; i < 120; ++i) city.world.frame(1.0 / 60);  // turns and legs under way
  int frames = 0;
  const uint64_t allocBefore = allocationCount();
  for (auto _ : state) {
    city.world.frame(1.0 / 60);
    ++frames;
  }
  // The counter divides frames * n by the measured time and inverts it, which leaves the time per
  // walker and frame: 0.5 s for 1000 frames of 1000 walkers gives 500 ns.
  state.counters["ns_per_walker"] = benchmark::Counter(
      static_cast<double>(frames) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocationCount() - allocBefore) / std::max(frames, 1);
}
BENCHMARK(BM_WalkersFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The sight-line ray over a grid of `range(0)` buildings, `range(1)` of them on the line.
void BM_CameraRayStep(benchmark::State& state) {
  const int buildings = static_cast<int>(state.range(0));
  const int onRay = static_cast<int>(state.range(1));
  City city;
  SceneObject& floor = city.world.createObject("floor");
  floor.transform().setPosition({0, -1, 0});
  floor.addComponent<BoxCollider>().size = {2000, 1, 2000};
  for (int i = 0; i < buildings; ++i) {
    SceneObject& b = city.world.createObject("building");
    b.setTag("obj");
    // The first ones stand between the camera and the origin, the rest far off the line.
    const glm::vec3 at = i < onRay ? glm::vec3(0, 9 - i * 1.5f, -9 + i * 1.5f)
                                   : glm::vec3(40 + (i % 30) * 12, 5, (i / 30) * 12);
    // The camera stands at (0, 10, -10), so points with y = -z and x = 0 lie on its line to the
    // origin: the first three are at heights 9, 7.5 and 6. The others start at x = 40, well clear
    // of that line.
    b.transform().setPosition(at);
    b.addComponent<BoxCollider>().size = {1, 1, 1};
    auto& r = b.addComponent<MeshRenderer>();
    r.materialPath = "ToumingOff";
    r.material().setMainTexture("facade");
  }
  SceneObject& cam = city.world.createObject("Main Camera");
  cam.transform().setPosition({0, 10, -10});
  cam.transform().setEulerAngles({45, 0, 0});
  cam.addComponent<cameraRay>().pointStartRay = cam.ref();
  // Ten frames let the scene settle before allocations are counted.
  for (int i = 0; i < 10; ++i) city.world.frame(0.02);
  int steps = 0;
  const uint64_t allocBefore = allocationCount();
  for (auto _ : state) {
    city.world.frame(0.02);
    ++steps;
  }
  // Read after the timed loop, this is the size of hitObj at the last step. It shows whether a run
  // really had occluders in hand next to its timing.
  state.counters["faded"] = static_cast<double>(cam.getComponent<cameraRay>()->hitObj.size());
  state.counters["allocs_per_step"] =
      static_cast<double>(allocationCount() - allocBefore) / std::max(steps, 1);
}
// The first two cases differ only in the buildings on the line, the last two only in the total
// number, so the cost of hits and the cost of a larger district can be read apart.
BENCHMARK(BM_CameraRayStep)
    ->Args({200, 0})
    ->Args({200, 3})
    ->Args({2000, 3})
    ->Unit(benchmark::kMicrosecond);

// One minimap refresh with `range(0)` civilians (each destroys and makes one icon).
void BM_MiniMapRefresh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city;
  SceneObject& canvas = city.world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  SceneObject& rect = city.world.createObject("MiniMap", &canvas);
  rect.addComponent<RectTransform>().sizeDelta = {180, 180};
  auto& map = rect.addComponent<MiniMapController>();
  SceneObject& icon = city.world.createTemplate("bench/icon");
  icon.addComponent<RectTransform>();
  icon.addComponent<Image>();
  // One template serves both kinds of icon, so the player's icon and a civilian's cost the same to
  // make.
  map.iconYou = icon.ref();
  map.iconPeo = icon.ref();
  map.timeUpdate = 0;  // a refresh every step
  SceneObject& marker = city.world.createObject("playerTarget");
  map.player = marker.ref();
  for (int i = 0; i < n; ++i) {
    SceneObject& c = city.world.createObject("civilian");
    c.setTag("people");
    // Rows of 50, spaced 2 apart, starting at (-50, 0, -50). With 500 civilians the last one
    // stands at (48, 0, -32).
    c.transform().setPosition({static_cast<float>(i % 50) * 2 - 50, 0, (i / 50) * 2.0f - 50});
  }
  // These frames run before the timed loop, so the first refreshes are not measured.
  for (int i = 0; i < 5; ++i) city.world.frame(0.02);
  int steps = 0;
  for (auto _ : state) {
    city.world.frame(0.02);
    ++steps;
  }
  // The whole frame's time is shared among the civilians, not just the icon work. Any fixed cost
  // per frame therefore weighs ten times more per civilian at 50 than at 500.
  state.counters["ns_per_civilian"] = benchmark::Counter(
      static_cast<double>(steps) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MiniMapRefresh)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horde
