#pragma once
// The menu's shop: the coin balance, the zombie kinds browsed one at a time with a live preview,
// their skill text and lock state, and the speed, health and attack upgrades bought with coins.
// The upgrade levels and the balance live in the preference store, where the match reads them.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace horde {

class PreferenceStore;

class mainManage : public Component {
 public:
  CompRef<Text> coinText;
  CompRef<Text> pieceTextAtk;    // its parent is the attack purchase control
  CompRef<Text> pieceTextLife;   // its parent is the health purchase control
  CompRef<Text> pieceTextSpeed;  // its parent is the speed purchase control
  CompRef<Text> succesText;      // success notice
  CompRef<Text> skillText;
  std::vector<std::string> skillStr;  // skill description per kind
  CompRef<Text> unlockText;
  std::vector<int> pieceCountSpeed;  // price per speed level (built by countCheck)
  std::vector<int> pieceCountLife;   // base price per health level (built by countCheck)
  std::vector<int> pieceCountAtk;    // base price per attack level (built by countCheck)
  std::vector<float> zombieXS;       // health and attack price factor per kind
  CompRef<Slider> lifeSlider;
  CompRef<Slider> atkSlider;
  CompRef<Slider> speedSlider;
  std::vector<ObjectRef> zombieObj;    // zombie kind templates, by kind index
  ObjectRef propertyUI;                // health and attack upgrades, shown for an unlocked kind
  ObjectRef lockText;                  // holder of unlockText, shown for a locked kind
  ObjectRef noMoneyUI;                 // shown by a refused purchase; the scene closes it
  int zombieNum = 0;                   // browsed kind
  int coinCount = 0;                   // the shop's copy of the balance
  std::vector<int> zombieUnlockLevel;  // level from which each kind is unlocked
  ObjectRef createPoint;               // where the preview stands
  ObjectRef target;                    // leader the preview belongs to
  int level = 0;                       // saved level
  ObjectRef zombieTemp;                // the preview zombie
  int zombieLifeLevel = 0;             // health level of the browsed kind
  int zombieAtkLevel = 0;              // attack level of the browsed kind
  int speedLevel = 0;
  int freeCoinCount = 0;                    // unused by the shop
  std::vector<ObjectRef> freeCoinBtn;       // unused by the shop
  std::vector<CompRef<Text>> freeCoinText;  // unused by the shop

  void countCheck();
  // Rebuilds the preview and every per-kind display for the browsed kind.
  void check();
  // Reloads the speed level and refreshes the speed display.
  void checkSpeed();
  void btnUpgradeSpeed();
  void btnUpgradeLife();
  void btnUpgradeAtk();
  void btnPrevious();
  void btnNext();
  void btnPlay();

  // Takes `price` coins from the stored balance for something other than an upgrade (a skin):
  // false, with the no-money panel shown, when the balance is short or there is no store.
  bool spend(int price);
  // Dresses the preview zombie in the chosen skin of the registry (Modules).
  void dressPreview();

  // Prices of the next level at the current levels; 0 at level 10 (nothing left to buy).
  int speedPrice() const;
  // The unrounded price of the browsed kind's next health or attack level; the shown and
  // charged price is this rounded down.
  float lifePrice() const;
  float atkPrice() const;

  void onStart() override;  // menu start
  void onUpdate() override;

  static void describe(ClassBuilder<mainManage>& b);

 private:
  // The per-kind entries the scene gives, with a stand-in (and an error line at start) when a
  // list is shorter than zombieObj.
  float factor(int kind) const;
  int unlockLevel(int kind) const;
  void checkLists();
  int kinds() const { return static_cast<int>(zombieObj.size()); }
  // Health or attack purchase of the browsed kind; `life` picks the stat.
  void buyKindLevel(bool life);
  // The stored balance through the shared checked read. A broken balance is stored back as
  // the value read, so that it is reported once and not by every later read (each frame).
  int balance(PreferenceStore& store);
  // Takes `price` off coinCount, stores and shows the balance.
  void takeCoins(PreferenceStore& store, int price);
  // Steps 4 and 5 of a purchase: charge `price`, store and show the balance, replay the notice.
  void charge(PreferenceStore& store, int price);
  void rebuildPreview();
};

}  // namespace horde
