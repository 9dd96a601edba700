#pragma once
// A quiet world with the look model installed over a throwaway assets root.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_module.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    registerRenderClasses(world.classes());
    render = installRender(world, AssetRoot(assets.path()));
  }
  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  std::unique_ptr<RenderAssets> render;  // outlives the world
  World world{{.echoLog = false}};
};

}  // namespace horde::test
