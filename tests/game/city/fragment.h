#pragma once
// The city's scene fragment (docs/scene-fragments/city.json): what the game and menu scenes get
// from the city's life and view, and the pedestrians' animation controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/resource_path.h"

namespace horde::test {

inline std::filesystem::path repositoryRoot() {
  return AssetRoot::defaultRoot().parent_path();
}

inline nlohmann::json readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << file;
    return nlohmann::json::object();
  }
  std::ostringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline nlohmann::json cityFragment() {
  return readJsonFile(repositoryRoot() / "docs" / "scene-fragments" / "city.json");
}

// A scene of one of the fragment's parts: stand-ins for the objects it adds to (with what it
// adds), then its own objects, then `extra` objects.
inline nlohmann::json fragmentScene(const nlohmann::json& part,
                                    const nlohmann::json& extra = nlohmann::json::array()) {
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& [path, additions] : part.at("addTo").items()) {
    nlohmann::json o = additions;
    o["name"] = path;
    objects.push_back(o);
  }
  for (const auto& o : part.at("objects")) objects.push_back(o);
  for (const auto& o : extra) objects.push_back(o);
  return {{"objects", objects}};
}

}  // namespace horde::test
