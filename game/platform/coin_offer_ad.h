#pragma once
// The rewarded-video offer for coins, shared by the menu's MainAD and the match's GameAD: an
// offer button, a yes/no dialog and the notice that the coins were granted. The twins differ
// in the offer they ask the host for and the line they log on yes.
#include <string>

#include "engine/core/world.h"
#include "game/platform/reward_notices.h"

namespace horde {

class UIData;

class CoinOfferAD : public Component, public RewardNotice {
 public:
  ObjectRef Btn;       // opens the dialog
  ObjectRef ShowADUI;  // the dialog with a yes and a no button
  ObjectRef ShowCoin;  // the notice that the coins were granted, with a close button

  void BtnShowUI();
  // Yes: closes the dialog and asks the host for the rewarded video.
  void ShowADUIShi();
  // No: closes the dialog.
  void ShowADUIFo();
  // Shows the coin notice (the host's reward callback, after the coins were added).
  void ShowShiwCoin();
  void ShowShiwCoinShi();

  void hostAnswered() override { ShowShiwCoin(); }

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

  // Fields and operations of both twins.
  template <class T>
  static void describeOffer(ClassBuilder<T>& b) {
    b.field("Btn", &CoinOfferAD::Btn)
        .field("ShowADUI", &CoinOfferAD::ShowADUI)
        .field("ShowCoin", &CoinOfferAD::ShowCoin)
        .op("BtnShowUI", &CoinOfferAD::BtnShowUI)
        .op("ShowADUIShi", &CoinOfferAD::ShowADUIShi)
        .op("ShowADUIFo", &CoinOfferAD::ShowADUIFo)
        .op("ShowShiwCoin", &CoinOfferAD::ShowShiwCoin)
        .op("ShowShiwCoinShi", &CoinOfferAD::ShowShiwCoinShi);
  }

 protected:
  CoinOfferAD(RewardOffer offer, const char* videoId, const char* yesLine)
      : offer_(offer), videoId_(videoId), yesLine_(yesLine) {}
  // A copy (of a template) listens on its own once created.
  CoinOfferAD(const CoinOfferAD& o)
      : Component(o),
        RewardNotice(),
        Btn(o.Btn),
        ShowADUI(o.ShowADUI),
        ShowCoin(o.ShowCoin),
        offer_(o.offer_),
        videoId_(o.videoId_),
        yesLine_(o.yesLine_) {}

  // The twin's static instance: this one on creation; cleared when this one goes.
  virtual void claimInstance() = 0;
  virtual void releaseInstance() = 0;
  virtual bool isInstance() const = 0;

 private:
  // Hears the host's answer through the app services once they exist.
  void listen();

  RewardOffer offer_;
  const char* videoId_;
  const char* yesLine_;
  UIData* listeningTo_ = nullptr;
};

}  // namespace horde
