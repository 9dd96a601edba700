// The minimap: the player icon and one icon per civilian, placed from world x and z, rebuilt
// every timeUpdate seconds of physics steps and standing still in between.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/presentation/mini_map_controller.h"
#include "tests/game/city/city_test_support.h"

namespace horde::test {
namespace {

class MiniMap : public CityTest {
 protected:
  static constexpr double kStep = 0.02;

  MiniMap() {
    canvas.addComponent<Canvas>();
    auto& rt = rect.addComponent<RectTransform>();
    rt.sizeDelta = {100, 100};
    map = &rect.addComponent<MiniMapController>();
    map->player = marker.ref();
    map->iconYou = iconTemplate("test/iconYou", {7, 7}).ref();
    map->iconPeo = iconTemplate("test/iconPeo", {0, 0}).ref();
  }
  SceneObject& iconTemplate(const std::string& path, glm::vec2 at) {
    SceneObject& t = world.createTemplate(path);
    t.addComponent<RectTransform>().anchoredPosition = at;
    t.addComponent<Image>();
    return t;
  }
  SceneObject& civilian(glm::vec3 at) {
    SceneObject& c = world.createObject("civilian");
    c.setTag("people");
    c.transform().setPosition(at);
    return c;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  static glm::vec2 at(const ObjectRef& icon) {
    return icon->getComponent<RectTransform>()->anchoredPosition;
  }
  std::vector<glm::vec2> civilianIcons() const {
    std::vector<glm::vec2> out;
    for (const ObjectRef& r : map->iconPeople) out.push_back(at(r));
    return out;
  }
  // Live children of the minimap (icons not being removed).
  size_t shownIcons() const {
    size_t n = 0;
    for (const SceneObject* c : rect.children()) n += !c->destroying();
    return n;
  }

  SceneObject& canvas = world.createObject("Canvas");
  SceneObject& rect = world.createObject("MiniMap", &canvas);
  SceneObject& marker = world.createObject("playerTarget");
  MiniMapController* map = nullptr;
};

TEST_F(MiniMap, TheFirstRefreshComesAfterTimeUpdateAndPlacesEveryCivilian) {
  marker.transform().setPosition({-40, 0, 60});
  civilian({50, 3, -20});
  civilian({50, -7, -20});  // the height does not count
  civilian({300, 0, 0});    // outside the mapped area: outside the rectangle, not clamped
  steps(1);
  EXPECT_EQ(map->sizeMinimap, glm::vec2(100, 100));
  EXPECT_EQ(map->tyLe, glm::vec2(0.5f, 0.5f));
  ASSERT_TRUE(map->iconPlayer);
  EXPECT_EQ(map->iconPlayer->parent(), &rect);
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(7, 7)) << "the template's position until a refresh";

  steps(48);  // 0.98 s
  EXPECT_TRUE(map->iconPeople.empty());
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(7, 7));
  steps(3);
  EXPECT_EQ(map->listPeople.size(), 3u);
  EXPECT_EQ(civilianIcons(), (std::vector<glm::vec2>{{25, -10}, {25, -10}, {150, 0}}));
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(-20, 30));
  for (const ObjectRef& r : map->iconPeople) EXPECT_EQ(r->parent(), &rect);
  EXPECT_EQ(shownIcons(), 4u);
}

TEST_F(MiniMap, IconsStandStillBetweenRefreshesAndRemovedCiviliansGoAtTheNext) {
  SceneObject& a = civilian({10, 0, 10});
  SceneObject& b = civilian({-10, 0, 20});
  SceneObject& c = civilian({0, 0, -30});
  steps(52);
  ASSERT_EQ(civilianIcons(), (std::vector<glm::vec2>{{5, 5}, {-5, 10}, {0, -15}}));

  // Between refreshes: a civilian walks, one is bitten (no longer "people"), one is removed;
  // their icons stay as they were.
  a.transform().setPosition({40, 0, 40});
  b.setTag("zombie");
  world.destroy(c);
  marker.transform().setPosition({20, 0, 0});
  steps(20);
  EXPECT_EQ(civilianIcons(), (std::vector<glm::vec2>{{5, 5}, {-5, 10}, {0, -15}}));
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(0, 0));

  steps(40);
  EXPECT_EQ(civilianIcons(), (std::vector<glm::vec2>{{20, 20}}));
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(10, 0));
  steps(1);  // the old icons are gone at the end of their frame
  EXPECT_EQ(shownIcons(), 2u);
}

TEST_F(MiniMap, WithNoCiviliansARefreshRemovesEveryIconAndMovesThePlayer) {
  SceneObject& a = civilian({10, 0, 10});
  steps(52);
  ASSERT_EQ(map->iconPeople.size(), 1u);
  world.destroy(a);
  marker.transform().setPosition({-60, 0, -2});
  steps(52);
  EXPECT_TRUE(map->iconPeople.empty());
  EXPECT_EQ(shownIcons(), 1u);
  EXPECT_EQ(at(map->iconPlayer), glm::vec2(-30, -1));
}

TEST_F(MiniMap, TimeUpdateAndSizeMapSetTheRhythmAndScale) {
  map->timeUpdate = 0.1f;
  map->sizeMap = {400, 50};
  civilian({100, 0, 10});
  steps(1);
  EXPECT_EQ(map->tyLe, glm::vec2(0.25f, 2));
  steps(5);
  EXPECT_EQ(civilianIcons(), (std::vector<glm::vec2>{{25, 20}}));
  // Refreshes keep coming: each one rebuilds the icons, never more than one per civilian.
  steps(50);
  EXPECT_EQ(map->iconPeople.size(), 1u);
  EXPECT_EQ(shownIcons(), 2u);
}

TEST_F(MiniMap, StandsStillWhilePaused) {
  civilian({10, 0, 10});
  steps(30);
  const float before = map->timeRun;
  EXPECT_GT(before, 0.5f);
  world.setTimeScale(0);
  steps(200);
  EXPECT_TRUE(map->iconPeople.empty());
  EXPECT_EQ(map->timeRun, before);
  world.setTimeScale(1);
  steps(25);
  EXPECT_EQ(map->iconPeople.size(), 1u);
}

}  // namespace
}  // namespace horde::test
