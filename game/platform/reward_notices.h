#pragma once
// What an ad panel shows when a host reward of its offer has been paid. A panel registers
// itself with UIData (UIData::setRewardNotice) while it exists and unregisters when it goes;
// with no panel registered the reward still pays and no notice is shown.
namespace horde {

// Rewarded-video offers by their host id.
enum class RewardOffer {
  MenuCoins,     // id "1": 50 coins in the menu
  MatchCoins,    // id "2": 50 coins in a match
  ExtraZombies,  // id "3": the next match starts with 4 zombies
};

class RewardNotice {
 public:
  // The host answered the panel's offer (after the coins were added): the coin panels show
  // their coin notice, the extra-zombie panel hides itself (UIData then sets the starting size
  // and loads the match).
  virtual void hostAnswered() = 0;

 protected:
  ~RewardNotice() = default;
};

}  // namespace horde
