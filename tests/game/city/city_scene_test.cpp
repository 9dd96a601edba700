// The game part of the scene fragment, built with the shipped templates: it loads without an
// error, comes to life (walkers walk, the camera follows, the minimap shows the civilians) and
// stands completely still while the game is paused.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/data/scene_files.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/presentation/mini_map_controller.h"
#include "game/presentation/smooth_follow.h"
#include "game/world/path_walker.h"
#include "tests/game/city/city_test_support.h"
#include "tests/game/city/fragment.h"

namespace horde::test {
namespace {

using nlohmann::json;

// Builds one part of the fragment ("game" or "main") with stand-ins; the load's error lines go
// to `loadErrors`.
class FragmentScene : public CityTest {
 protected:
  // Loads one part the way the game would: templates first, then the scene text, then one batch.
  // The world already exists with its classes registered, because the CityTest constructor has
  // run. Call it once per test; `loadErrors` is overwritten, not extended.
  void build(const std::string& part, const json& extra) {
    world.setTemplateSource(&files);
    const json fragment = cityFragment();
    // Replaces the "human" controller text that CityTest added with the fragment's own, so the
    // walkers are checked against the states the fragment really provides.
    anim->addText("human", fragment.at("files").at("assets/anim/human.json").dump());
    json scene = fragmentScene(fragment.at(part), extra);
    for (json& o : scene["objects"]) {
      if (o["name"] == "Main Camera") o["components"].push_back({{"type", "Camera"}});
      if (o["name"] == "Canvas") o["components"] = json::array({{{"type", "Canvas"}}});
    }
    auto prepared = files.prepareText(part, "city fragment (" + part + ")", scene.dump());
    // Marked after the text is prepared, so `loadErrors` covers building the objects and
    // committing the batch.
    const size_t mark = world.log().size();
    world.beginBatch();
    files.build(world, *prepared);
    world.commitBatch();
    loadErrors = errorsSince(mark);
  }
  std::vector<PathWalker*> walkers() const {
    std::vector<PathWalker*> out;
    for (SceneObject* o : world.objects())
      if (auto* w = o->getComponent<PathWalker>()) out.push_back(w);
    return out;
  }

  // A member of the derived class, so it is made after `world` and its class registry, which it
  // needs here.
  SceneFiles files{AssetRoot(AssetRoot::defaultRoot()), world.classes()};
  std::vector<std::string> loadErrors;
};

class CityScene : public FragmentScene {
 protected:
  CityScene() {
    json extra = json::array();
    extra.push_back({{"name", "playerTarget"}, {"tag", "Player"}, {"position", {0, 0, -45}}});
    // The x positions are -20, -10, 0 and 10, one citizen per step of ten. The "people" tag is
    // what makes them civilians for the minimap.
    for (int i = 0; i < 4; ++i)
      extra.push_back({{"name", "citizen" + std::to_string(i)},
                       {"tag", "people"},
                       {"position", {-20 + 10 * i, 0, 10}}});
    build("game", extra);
  }

  struct Snapshot {
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    std::vector<double> animTimes;
    std::vector<glm::vec2> icons;
    // Compares member by member with exact floats. The vectors follow the world's object order, so
    // an object added or removed also makes two snapshots differ.
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    Snapshot s;
    for (SceneObject* o : world.objects()) {
      s.positions.push_back(o->transform().position());
      s.rotations.push_back(o->transform().rotation());
      if (const Animator* a = o->getComponent<Animator>())
        s.animTimes.push_back(a->normalizedTime());
      if (const RectTransform* r = o->getComponent<RectTransform>())
        s.icons.push_back(r->anchoredPosition);
    }
    return s;
  }
};

TEST_F(CityScene, ComesToLifeWithoutErrors) {
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(loadErrors.empty()) << loadErrors.front();
  const std::vector<PathWalker*> all = walkers();
  ASSERT_GE(all.size(), 6u);
  std::vector<glm::vec3> starts;
  for (const PathWalker* w : all) starts.push_back(w->transform().position());
  SceneObject* marker = world.find("playerTarget");
  ASSERT_NE(marker, nullptr);

  const size_t mark = world.log().size();
  run(1);
  // Moves the target 15 units along z, then gives the camera four seconds to catch up.
  marker->transform().setPosition({0, 0, -30});
  run(4);
  EXPECT_TRUE(errorsSince(mark).empty()) << errorsSince(mark).front();

  // Each walker adds at most one to one of the counters: a walker without a path must not have
  // moved at all, the others must be more than 1 unit from their start. The sum reaches the walker
  // count only if every one passes.
  int moved = 0, still = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const bool standing = all[i]->pointPath.empty();
    const float d = glm::distance(all[i]->transform().position(), starts[i]);
    standing ? (still += d == 0) : (moved += d > 1);
  }
  EXPECT_EQ(moved + still, static_cast<int>(all.size()));

  // The camera trails the marker at its scene offset.
  SceneObject* cam = world.find("Main Camera");
  ASSERT_NE(cam, nullptr);
  const auto* follow = cam->getComponent<smoothFollow>();
  ASSERT_NE(follow, nullptr);
  const glm::vec3 offset(follow->posTempX, follow->posTempY, follow->posTempZ);
  // Rules out a missing or tiny offset, with which the camera could sit on the marker and still
  // pass the next check.
  EXPECT_GT(glm::length(offset), 10);
  EXPECT_LT(glm::distance(cam->transform().position(), marker->transform().position() + offset),
            0.05f);

  // The minimap shows the four civilians.
  const auto* map = world.find("Canvas/MiniMap")
                        ? world.find("Canvas/MiniMap")->getComponent<MiniMapController>()
                        : nullptr;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->iconPeople.size(), 4u);
  EXPECT_TRUE(map->iconPlayer);
}

TEST_F(CityScene, EverythingStandsStillWhilePaused) {
  ASSERT_TRUE(loadErrors.empty());
  run(2.5);
  world.setTimeScale(0);
  // One paused frame runs before the snapshot, so anything that settles in that frame belongs to
  // the baseline.
  frames(1);
  const Snapshot paused = snapshot();
  SceneObject* marker = world.find("playerTarget");
  // Counts frames instead of calling run(), which waits for the game clock and would not return
  // while the clock is stopped. 180 frames of 1/60 s make three seconds.
  for (int i = 0; i < 180; ++i) frames(1);
  EXPECT_TRUE(snapshot() == paused);

  world.setTimeScale(1);
  marker->transform().setPosition({5, 0, -40});
  run(1.5);
  EXPECT_FALSE(snapshot() == paused) << "the scene moves again";
}

using MenuScene = FragmentScene;

TEST_F(MenuScene, RegistersTheSkinsLoadsTheUnlockedListAndWalksTheBackdrop) {
  // Stored before the build, because the list is read from the store when the menu's Modules
  // component starts.
  store.setString("StyleUnlocked", "0;4");
  build("main", json::array());
  EXPECT_TRUE(loadErrors.empty()) << loadErrors.front();
  ASSERT_TRUE(Modules::matStyles.has_value());
  EXPECT_EQ(Modules::matStyles->size(), 8u);
  EXPECT_EQ((*Modules::matStyles)[0].mainTexture(), "skins/player");
  const std::vector<PathWalker*> all = walkers();
  ASSERT_GE(all.size(), 3u);
  std::vector<glm::vec3> starts;
  for (const PathWalker* w : all) starts.push_back(w->transform().position());
  const size_t mark = world.log().size();
  run(3);
  EXPECT_TRUE(errorsSince(mark).empty()) << errorsSince(mark).front();
  // Checked only after frames have run: building fills the skins, but the unlocked list arrives
  // with the component's start.
  EXPECT_EQ(Modules::listStyleUnlocked, (std::vector<int>{0, 4}));
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->pointPath.empty()) continue;
    EXPECT_GT(glm::distance(all[i]->transform().position(), starts[i]), 1) << i;
  }
}

}  // namespace
}  // namespace horde::test
