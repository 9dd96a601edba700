#pragma once
// The app services: the one component that talks to the phone's host app (advertisements,
// rewarded videos, quitting, the start notice) and receives its callbacks, plus the state that
// crosses scenes (the next match's starting horde size, the ad switch) and the history of days
// the app was started. Created with the boot scene on the object named "UIData", kept across
// scene changes, reached through `_Instance`.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/host/host_bridge.h"
#include "game/platform/reward_notices.h"

namespace horde {

class UIData : public Component {
 public:
  // The live instance (the surviving one when a duplicate is created); null when none.
  static UIData* _Instance;
  ObjectRef DontDestroyObject;  // the object kept across scene changes
  int JiangShiNum = 2;          // zombies the next match starts with
  // True while a kept instance exists.
  static bool isExist;
  int Switch = 0;  // ad switch: guarded requests are made only while it is 1
  // The host activity, obtained once per run.
  static std::optional<HostObject> s_jo;

  // Host calls.
  void ShowAd();
  void ShowAdA8();
  void ShowVideoAD(std::string id);
  void ShowAdMain();
  void ShowAdGame();
  void KelvoStar();
  void QuitGame();
  // Stored "coin" += num (saturating).
  void AddCoin(int num);
  // Appends today to the day history unless it is already there; true for a new day.
  static bool isNewDay(World& world);
  // Obtains the host activity handle if it is not held yet.
  void AndroidSingle();

  // Host callbacks. A reward pays only against an outstanding ShowVideoAD request of its id.
  void MainAddCoinJava();
  void GameAddCoinJava();
  void SucceedLoadgame();
  void DefeatedLoadgame();
  void SwitchPay(std::string b);
  // The operations above, the only ones the host may call; delivery refuses any other.
  static std::span<const std::string_view> hostCallbacks();

  // Rewarded-video requests of `offer` still waiting for the host's answer.
  int outstandingVideos(RewardOffer offer) const;
  // Drops them: the player left the offer, so a late answer pays nothing.
  void cancelVideoRequests(RewardOffer offer);
  // An ad panel's notice for its offer (null to unregister).
  void setRewardNotice(RewardOffer offer, RewardNotice* notice);

  // Forgets every static (tests build many worlds; the world's objects are gone by then).
  static void resetStatics();

  void onCreated() override;
  void onUpdate() override;
  void onDestroyed() override;

  static void describe(ClassBuilder<UIData>& b);

 private:
  // "开始调用安卓" (unless `announce` is off), the call, then `after`.
  void callHost(std::string_view method, std::span<const std::string> args, std::string_view after,
                bool announce = true);
  // Consumes an outstanding request of `offer`; false (with an error line naming `callback`)
  // when none is outstanding.
  bool takeRequest(RewardOffer offer, std::string_view callback);
  RewardNotice* notice(RewardOffer offer) const;

  std::array<int, 3> outstanding_{};
  std::array<RewardNotice*, 3> notices_{};
  bool kept_ = false;  // this instance is the one kept across scenes
};

}  // namespace horde
