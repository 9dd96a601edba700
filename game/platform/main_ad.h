#pragma once
// The menu's rewarded-video offer for coins (reward id "1"); see CoinOfferAD.
#include "game/platform/coin_offer_ad.h"

namespace horde {

class MainAD : public CoinOfferAD {
 public:
  // The instance of the current scene.
  static MainAD* _Instance;

  MainAD() : CoinOfferAD(RewardOffer::MenuCoins, "1", "显示广告Main") {}

  static void describe(ClassBuilder<MainAD>& b) { describeOffer(b); }

 protected:
  void claimInstance() override { _Instance = this; }
  void releaseInstance() override {
    if (_Instance == this) _Instance = nullptr;
  }
  bool isInstance() const override { return _Instance == this; }
};

}  // namespace horde
