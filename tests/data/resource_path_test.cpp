// Resource paths: what is refused, and that no path or link leads out of the assets root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/data/load_error.h"
#include "engine/data/resource_path.h"
#include "engine/data/scene_files.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

struct BadPath {
  const char* what;
  // A std::string rather than a char pointer, so that a NUL inside the path survives. The case for
  // it passes the length 6, without which the text would end after "FX".
  std::string path;
  const char* problem;  // part of the message
};

TEST(ResourcePath, RefusesPathsThatCouldLeaveTheRoot) {
  const BadPath cases[] = {
      {"absolute", "/etc/passwd", "absolute"},
      {"parent", "..", "\"..\""},
      {"parent inside", "a/../b", "\"..\""},
      {"parent at end", "FX/..", "\"..\""},
      {"backslash", "FX\\hit", "backslash"},
      {"NUL inside", std::string("FX\0hit", 6), "NUL"},
      {"empty", "", "empty"},
      {"empty segment", "FX//hit", "empty segment"},
      {"trailing slash", "FX/", "empty segment"},
      {"dot segment", "FX/./hit", "\".\""},
      {"leading dot", "./hit", "\".\""},
      {"drive letter", "C:/hit", "drive letter"},
      {"drive relative", "c:hit", "drive letter"},
  };
  // The root needn't exist, because these paths are refused for their text alone.
  AssetRoot root("/nonexistent-root");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto problem = resourcePathProblem(c.path);
    // Has to stop the test here, since the next line reads the message out of the optional.
    ASSERT_TRUE(problem.has_value());
    EXPECT_THAT(*problem, HasSubstr(c.problem));
    try {
      root.file("templates", c.path, ".json");
      // Reached only when file() returned instead of throwing.
      ADD_FAILURE() << "file() accepted the path";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.problem));
    }
  }
}

TEST(ResourcePath, AcceptsPlainPaths) {
  // Dots are refused only as a whole segment, so "v1.2" and "hit..x" pass, and so does a space.
  for (const char* p : {"FX/Corpse_hit", "enemyTarget", "a/b/c", "v1.2/hit..x", "Units/big boss"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(resourcePathProblem(p), std::nullopt);
    // The extension is added to the end of the text. Replacing one would turn "hit..x" into
    // "hit..json". No file has to exist for the path to be returned.
    EXPECT_EQ(AssetRoot("/r").file("templates", p, ".json"),
              fs::path("/r") / "templates" / (std::string(p) + ".json"));
  }
}

// A root with a link to a folder outside, a link to a file outside, a link inside, and a
// link loop.
class LinkedRoot : public ::testing::Test {
 protected:
  LinkedRoot() {
    outside.write("FX/hit.json", R"({"object": {"name": "hit"}})");
    outside.write("secret.json", R"({"object": {"name": "secret"}})");
    // create_symlink makes no missing parent folders, so the templates folder must exist before
    // the links below are placed in it.
    assets.templ("Units/real", R"({"object": {}})");
    fs::create_symlink(outside.path() / "FX", assets.path() / "templates" / "FX");
    fs::create_symlink(outside.path() / "secret.json", assets.path() / "templates" / "secret.json");
    fs::create_symlink(assets.path() / "templates" / "Units",
                       assets.path() / "templates" / "Alias");
    // A relative target is looked up from the link's own folder, so this link points at itself.
    fs::create_symlink("loop.json", assets.path() / "templates" / "loop.json");
  }
  TempDir outside;
  TempAssets assets;
};

TEST_F(LinkedRoot, LinksLeadingOutsideAreRefused) {
  AssetRoot root(assets.path());
  // Both paths are harmless as text and pass the checks above. Only following the links shows
  // where they lead.
  for (const char* p : {"FX/hit", "secret"}) {
    SCOPED_TRACE(p);
    try {
      root.file("templates", p, ".json");
      ADD_FAILURE() << "a link out of the root was followed";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr("outside the assets root"));
    }
  }
  // The same through the loader: no template is built from outside the root.
  World world({.echoLog = false});
  SceneFiles files(AssetRoot(assets.path()), world.classes());
  EXPECT_THROW(files.loadTemplate(world, "FX/hit"), LoadError);
  EXPECT_EQ(world.findTemplate("FX/hit"), nullptr);
}

TEST_F(LinkedRoot, LinksInsideTheRootAreFollowed) {
  World world({.echoLog = false});
  SceneFiles files(AssetRoot(assets.path()), world.classes());
  SceneObject* t = files.loadTemplate(world, "Alias/real");
  ASSERT_NE(t, nullptr);
  // The file gives no name, so the object takes the last segment of the path asked for.
  EXPECT_EQ(t->name(), "real");
}

// The root has to be resolved like the files below it. Otherwise files reached through a linked
// root would seem to lie outside it.
TEST_F(LinkedRoot, RootReachedThroughALinkStillWorks) {
  TempDir elsewhere;
  const auto linkedRoot = elsewhere.path() / "assets";
  fs::create_symlink(assets.path(), linkedRoot);
  World world({.echoLog = false});
  SceneFiles files(AssetRoot(linkedRoot), world.classes());
  EXPECT_NE(files.loadTemplate(world, "Units/real"), nullptr);
  EXPECT_THROW(files.loadTemplate(world, "FX/hit"), LoadError);
}

TEST_F(LinkedRoot, LinkLoopIsALoadError) {
  AssetRoot root(assets.path());
  // The loop has to arrive as a LoadError, not as the filesystem library's own exception, because
  // callers catch the former.
  EXPECT_THROW(root.file("templates", "loop", ".json"), LoadError);
  World world({.echoLog = false});
  SceneFiles files(AssetRoot(assets.path()), world.classes());
  EXPECT_THROW(files.loadTemplate(world, "loop"), LoadError);
}

}  // namespace
}  // namespace horde::test
