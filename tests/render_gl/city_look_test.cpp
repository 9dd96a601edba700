// The shipped city as the renderer sees it: every drawn object names a mesh the renderer has and
// a material that loads, and the surfaces and props added for the look stay out of the game's
// way (no collider, no navigation).
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/resource_path.h"
#include "engine/render/gl/mesh_library.h"
#include "engine/render/gl/texture_gen.h"
#include "engine/render/render_assets.h"

namespace horde {
namespace {

using nlohmann::json;

TEST(ShippedCity, EveryDrawnObjectHasItsMeshMaterialAndTexture) {
  const auto root = AssetRoot::defaultRoot();
  std::ifstream in(root / "templates/city/district.json");
  ASSERT_TRUE(in.good());
  const json district = json::parse(in);
  RenderAssets assets{AssetRoot(root)};
  int drawnOnly = 0, tiled = 0;
  std::function<void(const json&, const std::string&)> walk = [&](const json& o,
                                                                  const std::string& at) {
    const std::string path = at + "/" + o.value("name", "");
    bool draws = false, collides = false;
    for (const json& c : o.value("components", json::array())) {
      const std::string type = c.at("type");
      collides = collides || type.find("Collider") != std::string::npos || type == "NavObstacle" ||
                 type == "NavSurface";
      if (type != "MeshRenderer") continue;
      draws = true;
      SCOPED_TRACE(path);
      EXPECT_TRUE(generatedMeshNamed(c.at("mesh").get<std::string>()).has_value());
      std::string why;
      const auto m = assets.material(c.at("material").get<std::string>(), &why);
      ASSERT_NE(m, nullptr) << why;
      EXPECT_EQ(m->color(kMainColor).a, 1.0f) << "the city is solid until it fades";
      tiled += textureTiling(m->mainTexture()).inMetres() ? 1 : 0;
    }
    // Whatever is drawn without a tag was added for the look: it must not block anyone.
    if (draws && !o.contains("tag") && o.value("name", "") != "Ground") {
      EXPECT_FALSE(collides) << path;
      ++drawnOnly;
    }
    for (const json& k : o.value("children", json::array())) walk(k, path);
  };
  walk(district.at("object"), "");
  EXPECT_GT(drawnOnly, 100) << "roads, paving, kerbs, roofs and props";
  EXPECT_GT(tiled, drawnOnly / 2) << "surfaces laid in metres";
}

TEST(ShippedCity, PeopleAndZombiesAreDrawnAsFigures) {
  // A body drawn as a primitive (a capsule) would stand in the street as a grey pill.
  const auto root = AssetRoot::defaultRoot();
  for (const char* path : {"people/citizen0", "people/citizen1", "city/pedestrian_m",
                           "city/pedestrian_f", "zombies/zombie0", "zombies/zombie1",
                           "zombies/zombie2", "zombies/zombie3", "zombies/zombie4"}) {
    SCOPED_TRACE(path);
    std::ifstream in(root / "templates" / (std::string(path) + ".json"));
    ASSERT_TRUE(in.good());
    const json t = json::parse(in);
    int figures = 0;
    std::function<void(const json&)> walk = [&](const json& o) {
      for (const json& c : o.value("components", json::array()))
        if (c.at("type") == "MeshRenderer") {
          const auto mesh = generatedMeshNamed(c.at("mesh").get<std::string>());
          ASSERT_TRUE(mesh.has_value());
          figures += buildMesh(*mesh).figure ? 1 : 0;
        }
      for (const json& k : o.value("children", json::array())) walk(k);
    };
    walk(t.at("object"));
    EXPECT_EQ(figures, 1);
  }
}

}  // namespace
}  // namespace horde
