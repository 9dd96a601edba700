#pragma once
// The skin registry: the skin materials, the chosen skin and the list of unlocked skins, shared
// by every scene for the whole run (static). The unlocked list is stored under "StyleUnlocked"
// as its entries joined by ";" ("0;3;5").
//
// A Modules component sits on an object of the menu scene: when created it fills `matStyles`
// with one copy of `styleMaterial` per texture of `styleTextures` (skin index = list index), and
// when it starts it loads the unlocked list from the store.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "game/menu/ads_interface.h"

namespace horde {

class Log;
class PreferenceStore;

class Modules : public Component {
 public:
  // ---- the registry (static) ----
  static std::optional<std::vector<Material>> matStyles;  // skin materials; none until filled
  static int styleSelected;                               // the chosen skin
  static std::vector<int> listStyleUnlocked;              // unlocked skins, in unlock order
  static int typeRewardVideo;
  static int indexStyleReward;
  static AdsInterface* adsInter;  // the advertisement service; none is attached

  // ---- filling the registry (scene) ----
  std::string styleMaterial;               // material every skin starts from
  std::vector<std::string> styleTextures;  // main texture of each skin, by skin index

  // Writes listStyleUnlocked to "StyleUnlocked" and saves the store at once.
  static void SaveStyleUnlocked(PreferenceStore& store);
  // Replaces listStyleUnlocked by the stored list. Absent, empty or integer-valued: [0]. A piece
  // that is not a decimal integer in the 32-bit range is skipped with an error line.
  static void LoadStyleUnlocked(PreferenceStore& store, Log& log);
  // Appends `index` unless it is unlocked already, then saves.
  static void unlockStyle(int index, PreferenceStore& store);
  // The stored form of a list: decimal entries joined by ";".
  static std::string formatStyleList(const std::vector<int>& list);
  // Back to the initial values (tests build many worlds in one run).
  static void resetStatics();

  void onCreated() override;
  void onStart() override;

  static void describe(ClassBuilder<Modules>& b);

 private:
  // The store, or null after an error line naming `what`.
  PreferenceStore* store(std::string_view what);
  void saveOp();
  void loadOp();
};

}  // namespace horde
