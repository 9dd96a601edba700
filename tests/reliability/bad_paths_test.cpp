// Resource paths that could leave the assets root, given to every loader the game has: each
// refuses them with an error naming the problem, and the running game is left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/anim/anim_library.h"
#include "engine/audio/audio_system.h"
#include "engine/data/load_error.h"
#include "engine/render/render_assets.h"
#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A JSON text holding `s` (NULs and backslashes escaped).
std::string jsonText(const std::string& s) {
  return json(s).dump();
}

// What a loader may need, held by reference: the app, driver and assets must outlive it.
struct Game {
  GameApp& app;
  Driver& driver;
  const TempAssets& assets;
};
// The error a loader gives for `path`, or "" if it accepted it.
using Loader = std::function<std::string(Game&, const std::string& path)>;

// Turns a thrown LoadError into its text. Any other exception passes through and fails the test,
// and a load that succeeds gives "", which can't contain the expected problem.
std::string loadErrorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const LoadError& e) {
    return e.what();
  }
  return "";
}

struct NamedLoader {
  const char* name;
  Loader load;
};

// The game reports a refused path in four ways: a thrown LoadError, a driver answer, a log line or
// an output string. Each entry reduces its own way to one string, so the test can treat them
// alike.
const NamedLoader kLoaders[] = {
    {"scene by name",
     [](Game& g, const std::string& p) {
       return loadErrorOf([&] { g.app.world().loadSceneNow(p); });
     }},
    {"driver load",
     [](Game& g, const std::string& p) {
       // A missing "ok" counts as acceptance and so fails the test. A refusal without an error
       // text gives "?", which fails as well.
       const json a = answerOf(g.driver, R"({"cmd":"load","scene":)" + jsonText(p) + "}");
       return a.value("ok", true) ? std::string() : a.value("error", "?");
     }},
    {"copy of a template in a scene file",
     [](Game& g, const std::string& p) {
       // The scene's own name is valid and its file is rewritten on each call, so the refusal has
       // to come from the template path inside it.
       g.assets.scene("copy",
                      R"({"objects": [{"name": "Copy", "template": )" + jsonText(p) + "}]}");
       return loadErrorOf([&] { g.app.world().loadSceneNow("copy"); });
     }},
    {"template reference in a scene file",
     [](Game& g, const std::string& p) {
       g.assets.scene("ref", R"({"objects": [{"name": "B", "components": [{"type": "Button",
           "onClickObject": {"template": )" +
                                 jsonText(p) + "}}]}]}");
       return loadErrorOf([&] { g.app.world().loadSceneNow("ref"); });
     }},
    {"template by code",
     [](Game& g, const std::string& p) {
       // Marking the log first keeps errors from earlier loads out of the result. A null template
       // with no new error line gives a placeholder, which tells a silent refusal from an
       // acceptance.
       const size_t mark = g.app.world().log().size();
       if (g.app.world().loadTemplate(p)) return std::string();
       const auto errors = errorsSince(g.app.world().log(), mark);
       return errors.empty() ? std::string("(no error line)") : errors.back();
     }},
    {"animation controller",
     [](Game& g, const std::string& p) {
       return loadErrorOf([&] { g.app.world().service<AnimControllerLibrary>()->load(p); });
     }},
    {"material",
     [](Game& g, const std::string& p) {
       std::string why;
       return g.app.world().service<RenderAssets>()->material(p, &why) ? std::string() : why;
     }},
};

struct BadPath {
  const char* what;
  std::string path;
  const char* problem;  // part of every loader's error
};

class BadPaths : public GameAppTest {
 protected:
  BadPaths() {
    assets.scene("boot", R"({"objects": [{"name": "Keep", "children": [{"name": "Inner"}]},
      {"name": "Title", "components": [{"type": "Text", "text": "ok"}]}]})");
    // A file outside the root, and links inside the root that lead to it.
    outside.write("secret.json", R"({"object": {"name": "secret"}})");
    // The name "escape" has nothing wrong in its spelling, so it can be refused only by finding
    // out where the link leads. Each folder gets a link, so that the different kinds of loader all
    // meet one.
    for (const char* folder : {"scenes", "templates", "anim", "materials"}) {
      fs::create_directories(assets.path() / folder);
      fs::create_symlink(outside.path() / "secret.json", assets.path() / folder / "escape.json");
    }
    fs::create_directories(assets.path() / "sounds");
    fs::create_symlink(outside.path() / "secret.json", assets.path() / "sounds" / "escape.json");
    app = makeApp(assets.path());
    app->boot();
    driver = std::make_unique<Driver>(*app);
  }

  TempDir outside;
  TempAssets assets{{"boot"}};
  std::unique_ptr<Driver> driver;
};

TEST_F(BadPaths, EveryLoaderRefusesPathsLeavingTheRoot) {
  // The NUL path needs its explicit length of 10: built from the literal alone, the string would
  // end at the NUL and become "boot", a scene that exists. The backslash path also contains "..",
  // yet the backslash is the problem that must be reported.
  const BadPath cases[] = {
      {"parent folder", "../boot", "\"..\""},
      {"parent deep inside", "FX/../../../etc/passwd", "\"..\""},
      {"absolute", "/etc/passwd", "absolute"},
      {"drive letter", "C:/boot", "drive letter"},
      {"backslash", "FX\\..\\boot", "backslash"},
      {"NUL", std::string("boot\0.json", 10), "NUL"},
      {"empty", "", "empty"},
      {"link out of the root", "escape", "outside the assets root"},
  };
  const GameState before = GameState::of(*app);
  Game game{*app, *driver, assets};
  for (const BadPath& c : cases) {
    for (const NamedLoader& loader : kLoaders) {
      SCOPED_TRACE(std::string(c.what) + " through " + loader.name);
      const std::string error = loader.load(game, c.path);
      EXPECT_THAT(error, HasSubstr(c.problem));
      // A NUL is shown, not cut short at.
      if (c.path.find('\0') != std::string::npos) {
        EXPECT_THAT(error, HasSubstr("\\x00"));
      }
    }
    // Compared once per path, after all the loaders have tried it, so a failure here names the
    // path but not the loader.
    EXPECT_EQ(GameState::of(*app), before) << c.what;
  }
  // The refused template must not stay behind under its name, where a later lookup would find it.
  EXPECT_EQ(app->world().findTemplate("escape"), nullptr);
}

TEST_F(BadPaths, SoundClipsRefuseThemToo) {
  // The first path starts with "sounds/" and still climbs out of that folder, so the prefix alone
  // is not enough. "scenes/boot" stays inside the root but lacks the prefix. The NUL path again
  // gives its length, 10, to keep the part after the NUL.
  const BadPath cases[] = {
      {"parent folder", "sounds/../scenes/boot", "\"..\""},
      {"backslash", "sounds/a\\b", "backslash"},
      {"NUL", std::string("sounds/a\0b", 10), "NUL"},
      {"outside the sounds folder", "scenes/boot", "starts with \"sounds/\""},
      {"link out of the root", "sounds/escape", "outside the assets root"},
  };
  AudioSystem& audio = *app->world().service<AudioSystem>();
  for (const BadPath& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    // A refused clip is reported by a null result together with the reason in why; nothing is
    // thrown.
    EXPECT_EQ(audio.clip(c.path, &why), nullptr);
    EXPECT_THAT(why, HasSubstr(c.problem));
  }
}

}  // namespace
}  // namespace horde::test
