#pragma once
// The extra-zombie offer before a match: a panel with a yes and a no button. Yes asks the host
// for the rewarded video (reward id "3"); the host's answer reaches UIData, which hides the
// panel, sets the starting horde (4 after a watched video, 2 otherwise) and loads the match.
// No starts the match with 2 zombies.
#include "engine/core/world.h"
#include "game/platform/reward_notices.h"

namespace horde {

class UIData;

class VireoAD : public Component, public RewardNotice {
 public:
  // The instance of the current scene.
  static VireoAD* _Instance;
  ObjectRef JiangShi;  // the offer panel

  void ShowJiangShi();
  // Yes: the rewarded video; the panel stays until the host answers.
  void ShowJiangShiShi();
  // No, and the failure path of the video: hide the panel, 2 zombies, load the match. A video
  // asked for before is dropped: its answer, if it comes, pays nothing.
  void ShowJiangShiFo();

  // The host answered the video: the panel goes (UIData goes on to the match).
  void hostAnswered() override;

  VireoAD() = default;
  VireoAD(const VireoAD& o) : Component(o), RewardNotice(), JiangShi(o.JiangShi) {}

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

  static void describe(ClassBuilder<VireoAD>& b);

 private:
  void listen();
  UIData* listeningTo_ = nullptr;
};

}  // namespace horde
