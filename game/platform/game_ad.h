#pragma once
// The match's rewarded-video offer for coins (reward id "2"); see CoinOfferAD.
#include "game/platform/coin_offer_ad.h"

namespace horde {

class GameAD : public CoinOfferAD {
 public:
  // The instance of the current scene.
  static GameAD* _Instance;

  GameAD() : CoinOfferAD(RewardOffer::MatchCoins, "2", "显示广告Game") {}

  static void describe(ClassBuilder<GameAD>& b) { describeOffer(b); }

 protected:
  void claimInstance() override { _Instance = this; }
  void releaseInstance() override {
    if (_Instance == this) _Instance = nullptr;
  }
  bool isInstance() const override { return _Instance == this; }
};

}  // namespace horde
