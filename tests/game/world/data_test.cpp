// The rival, civilian and spawner fields as template and scene files write them, and the
// errors of bad files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/scene_files.h"
#include "game/world/create.h"
#include "game/world/enemy.h"
#include "tests/game/world/world_test_support.h"
#include "tests/support/template_text.h"

namespace horde::test {
namespace {

// Templates go through the real file loader with the world's own class registry, so the tests
// cover field names, types and references as a file would spell them.
class WorldData : public WorldTest {
 protected:
  SceneObject* load(const std::string& path, const std::string& text) {
    return loadTemplateText(world, files, path, text);
  }
  // The loader is built from the asset directory and the registry of the base fixture, which exist
  // by then because base classes are constructed first.
  SceneFiles files{AssetRoot(assets.path()), world.classes()};
};

TEST_F(WorldData, TemplatesSetTheTuningFields) {
  SceneObject* rival = load("enemyTarget", R"({"object": {"name": "enemyTarget", "components": [
      {"type": "enemy", "speed": 4.5, "turnCD": 6, "checkCD": 3, "checkDist": 400,
       "checkPlayerDist": 12}]}})");
  ASSERT_NE(rival, nullptr);
  const enemy& e = *rival->getComponent<enemy>();
  EXPECT_FLOAT_EQ(e.speed, 4.5f);
  EXPECT_FLOAT_EQ(e.turnCD, 6);
  EXPECT_FLOAT_EQ(e.checkCD, 3);
  EXPECT_FLOAT_EQ(e.checkDist, 400);
  EXPECT_FLOAT_EQ(e.checkPlayerDist, 12);

  SceneObject* civ = load("people/man", R"({"object": {"name": "man", "tag": "people",
      "components": [{"type": "Animator", "controller": "civilian"},
                     {"type": "people", "afraidDist": 6, "runDist": 10, "turnCD": 5,
                      "ani": {"ref": "man"}}]}})");
  ASSERT_NE(civ, nullptr);
  const people& p = *civ->getComponent<people>();
  EXPECT_FLOAT_EQ(p.afraidDist, 6);
  EXPECT_FLOAT_EQ(p.runDist, 10);
  EXPECT_FLOAT_EQ(p.turnCD, 5);
  // The file names an object, "man", and the field holds that object's Animator, so the reference
  // is resolved to the component type of the field.
  EXPECT_EQ(p.ani.get(), civ->getComponent<Animator>());

  // This depends on "people/man" having been loaded above. The list may name a template twice, and
  // its entries point at the loaded template itself.
  SceneObject* spawner = load("test/spawner", R"({"object": {"name": "spawner", "components": [
      {"type": "create", "createCD": 1.5,
       "people": [{"template": "people/man"}, {"template": "people/man"}]}]}})");
  ASSERT_NE(spawner, nullptr);
  const create& c = *spawner->getComponent<create>();
  EXPECT_FLOAT_EQ(c.createCD, 1.5f);
  ASSERT_EQ(c.people.size(), 2u);
  EXPECT_EQ(c.people[0].get(), civ);
}

TEST_F(WorldData, BadFilesNameTheFileObjectAndField) {
  struct Case {
    const char* component;
    const char* needle;
  };
  // A row has one bad field and the needle is that field's name, so a refusal that does not say
  // where the mistake is fails too. The count of 2.5 must be refused, not cut to 2.
  for (const Case& c : {
           // Fields only code writes cannot be set by a file.
           Case{R"({"type": "enemy", "timeTemp_turn": 3})", "timeTemp_turn"},
           Case{R"({"type": "people", "target": null})", "target"},
           Case{R"({"type": "create", "createPeoplePoint": []})", "createPeoplePoint"},
           // Wrong types.
           Case{R"({"type": "people", "afraidDist": "far"})", "afraidDist"},
           Case{R"({"type": "enemy", "zombieCount": 2.5})", "zombieCount"},
           Case{R"({"type": "create", "people": {"template": "x"}})", "people"},
       })
    expectComponentRefused(world, files, c.component, c.needle);
}

}  // namespace
}  // namespace horde::test
