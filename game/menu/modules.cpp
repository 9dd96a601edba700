/*
 * Keeps the skin registry in static members, so its contents outlive the component that filled
 * them. onCreated builds the materials and onStart then reads the unlocked list, so the registry
 * is complete once a component has started. The functions that touch stored data are static and
 * take the store as an argument; saveOp and loadOp look it up in the world and pass it on.
 * SaveStyleUnlocked and LoadStyleUnlocked must agree on the text form, since one writes what the
 * other parses.
 */
#include "game/menu/modules.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/data/resource_path.h"
#include "engine/render/render_assets.h"
#include "engine/store/preference_store.h"
#include "game/match/pref_keys.h"

namespace horde {

std::optional<std::vector<Material>> Modules::matStyles;
int Modules::styleSelected = 0;
// Skin 0 counts as unlocked even before anything is loaded.
std::vector<int> Modules::listStyleUnlocked{0};
int Modules::typeRewardVideo = 0;
int Modules::indexStyleReward = 0;
AdsInterface* Modules::adsInter = nullptr;

// Repeats the initial values of the definitions above, so a changed default has to be changed in
// both places. adsInter is only dropped, not deleted.
void Modules::resetStatics() {
  matStyles.reset();
  styleSelected = 0;
  listStyleUnlocked = {0};
  typeRewardVideo = 0;
  indexStyleReward = 0;
  adsInter = nullptr;
}

std::string Modules::formatStyleList(const std::vector<int>& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) {
    // The separator goes before each entry but the first, so {0, 3, 5} gives "0;3;5". A trailing
    // ";" would be read back as an extra empty piece and logged as an error.
    if (i) text += ';';
    text += std::to_string(list[i]);
  }
  return text;
}

void Modules::SaveStyleUnlocked(PreferenceStore& store) {
  store.setString(prefs::kStyleUnlocked, formatStyleList(listStyleUnlocked));
  store.save();
}

void Modules::LoadStyleUnlocked(PreferenceStore& store, Log& log) {
  listStyleUnlocked.clear();
  // An integer under the key reads as absent, so as the default.
  const std::string text = store.getString(prefs::kStyleUnlocked, "0");
  // Without this return the loop would see one empty piece, log an error and leave the list empty.
  if (text.empty()) {
    listStyleUnlocked.push_back(0);
    return;
  }
  size_t begin = 0;
  while (true) {
    // find gives npos after the last separator, and min turns that into the text's length. For
    // "0;3" the pieces are [0,1) and [2,3).
    const size_t end = std::min(text.find(';', begin), text.size());
    const std::string_view piece(text.data() + begin, end - begin);
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars stops at the first character that does not fit, so the whole piece must be
    // consumed: "3x" yields 3 but is rejected. A number too large for int32_t fails through ec.
    // Duplicates are kept as stored.
    if (!piece.empty() && ec == std::errc() && ptr == piece.data() + piece.size())
      listStyleUnlocked.push_back(value);
    else
      log.error("Modules: \"StyleUnlocked\" = \"" + text + "\": piece \"" + std::string(piece) +
                "\" is not a decimal integer in the 32-bit range; skipped");
    // Tested before stepping over the separator, so begin never passes the end of the text. For
    // "0;" it becomes 2, the text's length, which gives one last empty piece.
    if (end == text.size()) break;
    begin = end + 1;
  }
}

void Modules::unlockStyle(int index, PreferenceStore& store) {
  if (std::find(listStyleUnlocked.begin(), listStyleUnlocked.end(), index) ==
      listStyleUnlocked.end())
    listStyleUnlocked.push_back(index);
  // Saves even when the index was already listed.
  SaveStyleUnlocked(store);
}

void Modules::onCreated() {
  // Leaves matStyles as it is, so a component without textures does not wipe skins registered
  // earlier.
  if (styleTextures.empty()) return;
  Material base;
  if (!styleMaterial.empty()) {
    RenderAssets* assets = world().service<RenderAssets>();
    if (!assets) {
      world().log().error("Modules on '" + object().path() +
                          "': no render assets are installed; no skins registered");
      return;
    }
    std::string why;
    auto shared = assets->material(styleMaterial, &why);
    if (!shared) {
      world().log().error("Modules on '" + object().path() + "': styleMaterial: " + why +
                          "; no skins registered");
      return;
    }
    // Works on a copy, so the names and textures set below stay out of the shared asset. With no
    // styleMaterial the skins start from a default Material.
    base = *shared;
  }
  std::vector<Material> skins;
  skins.reserve(styleTextures.size());
  for (size_t i = 0; i < styleTextures.size(); ++i) {
    Material m = base;
    m.name = "skin " + std::to_string(i) + " (" + styleTextures[i] + ")";
    m.setMainTexture(styleTextures[i]);
    skins.push_back(std::move(m));
  }
  // Replaces the registry in one step after every skin is built; the error returns above leave its
  // earlier contents in place.
  matStyles = std::move(skins);
}

void Modules::onStart() {
  loadOp();
}

PreferenceStore* Modules::store(std::string_view what) {
  PreferenceStore* s = world().service<PreferenceStore>();
  if (!s)
    world().log().error("Modules on '" + object().path() + "': no preference store; " +
                        std::string(what) + " skipped");
  return s;
}

void Modules::saveOp() {
  if (PreferenceStore* s = store("SaveStyleUnlocked")) SaveStyleUnlocked(*s);
}

void Modules::loadOp() {
  if (PreferenceStore* s = store("LoadStyleUnlocked")) LoadStyleUnlocked(*s, world().log());
}

void Modules::describe(ClassBuilder<Modules>& b) {
  // Both checks return a problem text, or an empty string when there is none. An empty
  // styleMaterial is accepted because onCreated handles it; the texture list reports its first bad
  // element only.
  b.field("styleMaterial", &Modules::styleMaterial,
          [](const std::string& path) -> std::string {
            if (path.empty()) return {};
            auto problem = resourcePathProblem(path);
            return problem ? quotedPath(path) + " is not a resource path (" + *problem + ")"
                           : std::string();
          })
      .field("styleTextures", &Modules::styleTextures,
             [](const std::vector<std::string>& list) -> std::string {
               for (size_t i = 0; i < list.size(); ++i)
                 if (auto problem = resourcePathProblem(list[i]))
                   return "element " + std::to_string(i) + ": " + quotedPath(list[i]) +
                          " is not a resource path (" + *problem + ")";
               return {};
             })
      .op("SaveStyleUnlocked", &Modules::saveOp)
      .op("LoadStyleUnlocked", &Modules::loadOp);
}

}  // namespace horde
