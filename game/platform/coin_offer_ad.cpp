/*
 * Runs the offer from button to dialog to video request, and shows the coin notice when the host's
 * answer comes back through hostAnswered. UIData is the link in both directions: it takes the
 * request and holds this panel as the listener for its offer.
 */
#include "game/platform/coin_offer_ad.h"

#include "game/platform/ui_data.h"

namespace horde {

namespace {
void setActive(const ObjectRef& ref, bool active) {
  if (SceneObject* o = ref.get()) o->setActive(active);
}
}  // namespace

void CoinOfferAD::listen() {
  // Called from both onCreated and onStart, because UIData may not exist yet at the first call.
  // Once registered, later calls do nothing.
  if (listeningTo_ || !UIData::_Instance) return;
  listeningTo_ = UIData::_Instance;
  listeningTo_->setRewardNotice(offer_, this);
}

void CoinOfferAD::onCreated() {
  claimInstance();
  setActive(Btn, false);
  setActive(ShowADUI, false);
  setActive(ShowCoin, false);
  listen();
}

void CoinOfferAD::onStart() {
  setActive(Btn, true);
  listen();
}

// Unregisters only while this panel is still the current instance, so a newer panel that has taken
// over keeps its registration. That test must come before releaseInstance, which clears the
// instance.
void CoinOfferAD::onDestroyed() {
  // The app services may have gone first (the end of the run); then there is no one to tell.
  if (listeningTo_ && listeningTo_ == UIData::_Instance && isInstance())
    listeningTo_->setRewardNotice(offer_, nullptr);
  listeningTo_ = nullptr;
  releaseInstance();
}

void CoinOfferAD::BtnShowUI() {
  setActive(ShowADUI, true);
}

void CoinOfferAD::ShowADUIShi() {
  setActive(ShowADUI, false);
  world().log().info(yesLine_);
  if (UIData* app = UIData::_Instance)
    app->ShowVideoAD(videoId_);
  else
    world().log().error(classInfo().name + ": no UIData; the rewarded video is not requested");
}

void CoinOfferAD::ShowADUIFo() {
  setActive(ShowADUI, false);
}

void CoinOfferAD::ShowShiwCoin() {
  setActive(ShowCoin, true);
}

void CoinOfferAD::ShowShiwCoinShi() {
  setActive(ShowCoin, false);
}

}  // namespace horde
