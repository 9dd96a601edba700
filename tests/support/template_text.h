#pragma once
// Loading template files from text in a test, and checking that a bad one is refused whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/data/load_error.h"
#include "engine/data/scene_files.h"

namespace horde::test {

// Loads `text` as the template file of `path` ("<path>.json").
inline SceneObject* loadTemplateText(World& world, SceneFiles& files, const std::string& path,
                                     const std::string& text) {
  return files.loadTemplateText(world, path, path + ".json", text);
}

// A template of one object "Thing" carrying `component` must be refused with an error naming
// the file, the object and `needle`, and leave no template behind.
inline void expectComponentRefused(World& world, SceneFiles& files, const std::string& component,
                                   const std::string& needle) {
  SCOPED_TRACE(component);
  try {
    loadTemplateText(world, files, "test/bad",
                     R"({"object": {"name": "Thing", "components": [)" + component + "]}}");
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("test/bad.json"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Thing"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr(needle));
  }
  EXPECT_EQ(world.findTemplate("test/bad"), nullptr);
}

}  // namespace horde::test
