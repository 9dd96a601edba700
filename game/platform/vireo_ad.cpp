/*
 * Connects the offer panel's buttons to UIData and listens for the host's answer to hide the
 * panel. The link is made by listen, which runs at creation and again at start in case UIData did
 * not exist the first time. Both ways of turning down or answering the offer end with the panel
 * hidden.
 */
#include "game/platform/vireo_ad.h"

#include "game/platform/ui_data.h"

namespace horde {

VireoAD* VireoAD::_Instance = nullptr;

namespace {
constexpr int kNormalStart = 2;
}  // namespace

void VireoAD::describe(ClassBuilder<VireoAD>& b) {
  b.field("JiangShi", &VireoAD::JiangShi)
      .op("ShowJiangShi", &VireoAD::ShowJiangShi)
      .op("ShowJiangShiShi", &VireoAD::ShowJiangShiShi)
      .op("ShowJiangShiFo", &VireoAD::ShowJiangShiFo);
}

void VireoAD::listen() {
  if (listeningTo_ || !UIData::_Instance) return;
  listeningTo_ = UIData::_Instance;
  listeningTo_->setRewardNotice(RewardOffer::ExtraZombies, this);
}

void VireoAD::onCreated() {
  _Instance = this;
  listen();
}

void VireoAD::onStart() {
  listen();
}

void VireoAD::onDestroyed() {
  // The stored pointer is compared before it is used, because UIData may have been destroyed
  // first. The test on _Instance keeps an older panel from removing the registration of a newer
  // one.
  if (listeningTo_ && listeningTo_ == UIData::_Instance && _Instance == this)
    listeningTo_->setRewardNotice(RewardOffer::ExtraZombies, nullptr);
  listeningTo_ = nullptr;
  if (_Instance == this) _Instance = nullptr;
}

void VireoAD::ShowJiangShi() {
  if (SceneObject* panel = JiangShi.get()) panel->setActive(true);
}

void VireoAD::ShowJiangShiShi() {
  if (UIData* app = UIData::_Instance)
    app->ShowVideoAD("3");
  else
    world().log().error("VireoAD: no UIData; the rewarded video is not requested");
}

void VireoAD::ShowJiangShiFo() {
  if (SceneObject* panel = JiangShi.get()) panel->setActive(false);
  if (UIData* app = UIData::_Instance) {
    // A video asked for before the player turned the offer down must not pay a later match.
    app->cancelVideoRequests(RewardOffer::ExtraZombies);
    app->JiangShiNum = kNormalStart;
  } else {
    world().log().error("VireoAD: no UIData; the match keeps its scene's starting horde");
  }
  world().loadScene("game");
}

void VireoAD::hostAnswered() {
  if (SceneObject* panel = JiangShi.get()) panel->setActive(false);
}

}  // namespace horde
