// The two skills and their cooldown overlays.
#include "engine/ui/button.h"
#include "tests/game/match/match_fixture.h"

namespace horde::test {
namespace {

// The player starts with 2 zombies here, so one use of the add skill brings the horde to 3.
class Skills : public MatchFixture {
 protected:
  void start() {
    store.setInt("level", 1);
    build();
    // The overlays are added between the build and the first frame, so they start in the same
    // frame as the setup and hold their reference to the controller when a test begins.
    recoverLock = &makeOverlay("RecoverLock");
    addLock = &makeOverlay("AddLock");
    frame();
  }
  float fill(const btnLock& l) const { return l.lockShow->fillAmount; }
  // A rival zombie that has started (its health worked out).
  zombie& rivalZombie() {
    SceneObject& o = world->instantiate(*kinds[0], glm::vec3(30, 0, 0), glm::quat(1, 0, 0, 0));
    // One frame lets the new zombie start. Before that its health is not worked out, and a value
    // set by a test could be overwritten.
    frame();
    return *o.getComponent<zombie>();
  }

  btnLock* recoverLock = nullptr;
  btnLock* addLock = nullptr;
};

TEST_F(Skills, OverlaysStartEmptyAndFindTheController) {
  start();
  EXPECT_EQ(fill(*recoverLock), 0.0f);
  EXPECT_EQ(recoverLock->gm.get(), gm);
  EXPECT_FALSE(recoverLock->coolingDown);
}

TEST_F(Skills, RecoverHealsOnlyThePlayersZombiesAndLocksForItsCooldown) {
  start();
  zombie& rival = rivalZombie();
  rival.hpTemp = 1;
  for (zombie* z : playerZombies()) z->hpTemp = 5;

  // The overlay is passed in by the caller, so the skill knows which image to fill and lock for
  // its cooldown.
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  for (zombie* z : playerZombies()) EXPECT_EQ(z->hpTemp, z->HP_player);
  // Healing is limited to the player's own zombies, so the rival keeps its 1 health point.
  EXPECT_EQ(rival.hpTemp, 1);
  EXPECT_FALSE(gm->btnRecoverDO);
  EXPECT_EQ(fill(*recoverLock), 1.0f);
  EXPECT_EQ(recoverLock->btnName, "btnRecover");
  EXPECT_EQ(recoverLock->CD, 10.0f);

  // A press while cooling down does nothing.
  for (zombie* z : playerZombies()) z->hpTemp = 5;
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  for (zombie* z : playerZombies()) EXPECT_EQ(z->hpTemp, 5);

  // A frame is 0.02 s, so 490 frames make 9.8 s of the 10 s cooldown. Checking 0.2 s before and
  // after the end leaves room for rounding in the summed steps.
  runFrames(490);  // 9.8 s
  EXPECT_FALSE(gm->btnRecoverDO);
  EXPECT_GT(fill(*recoverLock), 0.0f);
  runFrames(20);  // 10.2 s
  EXPECT_TRUE(gm->btnRecoverDO);
  EXPECT_EQ(fill(*recoverLock), 0.0f);
  EXPECT_FALSE(recoverLock->coolingDown);
  // The skill works again after the cooldown: the zombies left at 5 by the refused press are now
  // healed.
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  for (zombie* z : playerZombies()) EXPECT_EQ(z->hpTemp, z->HP_player);
}

TEST_F(Skills, AddZombieDuringItsCooldownCreatesNone) {
  start();
  gm->btnAddZombie(CompRef<btnLock>(addLock));
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_EQ(addLock->btnName, "btnAddZombie");
  gm->btnAddZombie(CompRef<btnLock>(addLock));
  EXPECT_EQ(horde->zombieCountTemp, 3);
  // The other skill is not locked by it.
  EXPECT_TRUE(gm->btnRecoverDO);
}

TEST_F(Skills, ZeroCooldownEmptiesOnTheFirstStep) {
  start();
  gm->btnAddZombieCD = 0;
  gm->btnAddZombie(CompRef<btnLock>(addLock));
  // Even with no cooldown the press locks the skill. The unlock comes from the overlay's next
  // step, not from the press itself.
  EXPECT_FALSE(gm->btnAddZombieDO);
  frame();
  EXPECT_TRUE(gm->btnAddZombieDO);
  EXPECT_EQ(fill(*addLock), 0.0f);
}

TEST_F(Skills, NegativeCooldownSetByCodeEndsAtOnceWithOneErrorLine) {
  start();
  gm->btnRecoverCD = -3;
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  frame();
  EXPECT_TRUE(gm->btnRecoverDO);
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  frame();
  EXPECT_TRUE(gm->btnRecoverDO);
  // Both presses use the same negative cooldown, but only the first is reported, so a wrong value
  // can't fill the log.
  EXPECT_EQ(countErrors("negative CD"), 1);
}

TEST_F(Skills, PauseHoldsTheOverlay) {
  start();
  gm->btnRecover(CompRef<btnLock>(recoverLock));
  runFrames(50);
  const float before = fill(*recoverLock);
  gm->btnPause();
  // 1000 frames would be 20 s, twice the cooldown, so any progress during the pause would show.
  runFrames(1000);
  EXPECT_EQ(fill(*recoverLock), before);
  EXPECT_FALSE(gm->btnRecoverDO);
  gm->btnResume();
  // 50 frames before the pause and 460 after it make 510, or 10.2 s, just past the 10 s cooldown.
  runFrames(460);
  EXPECT_TRUE(gm->btnRecoverDO);
}

TEST_F(Skills, PressWithoutAnOverlayIsRefused) {
  start();
  // An empty reference stands for a button without an overlay. With nothing to time the cooldown,
  // the press must neither lock the skill nor add a zombie.
  gm->btnAddZombie({});
  EXPECT_TRUE(gm->btnAddZombieDO);
  EXPECT_EQ(horde->zombieCountTemp, 2);
  EXPECT_EQ(countErrors("btnAddZombie needs the button's btnLock"), 1);
}

TEST_F(Skills, SceneButtonPassesItsOverlay) {
  store.setInt("level", 1);
  build();
  // The button names the skill; its overlay sits below it.
  world->beginBatch();
  SceneObject& buttonObject = world->createObject("AddButton");
  Button& button = buttonObject.addComponent<Button>();
  button.onClickObject = gm->object().ref();
  button.onClickComponent = "gameManage";
  button.onClickOperation = "btnAddZombie";
  // The lock is a child of the button object, because the click looks for the overlay there and
  // hands it to the operation.
  SceneObject& lockObject = world->createObject("Lock", &buttonObject);
  Image& img = lockObject.addComponent<Image>();
  btnLock& lock = lockObject.addComponent<btnLock>();
  lock.lockShow = CompRef<Image>(&img);
  world->commitBatch();
  frame();

  EXPECT_TRUE(button.click());
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_EQ(img.fillAmount, 1.0f);
  EXPECT_TRUE(lock.coolingDown);
  // The click itself still succeeds, as the operation was called. It is the skill that ignores the
  // press, so the horde stays at 3.
  EXPECT_TRUE(button.click());  // cooling down
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_EQ(countErrors("button"), 0);
}

TEST_F(Skills, SkillOperationsTakeTheOverlayByReference) {
  start();
  const OperationInfo* op = gm->classInfo().operation("btnAddZombie");
  ASSERT_NE(op, nullptr);
  const Value arg(addLock->object().ref());
  // The operation is called by name with an object reference, which is turned into that object's
  // btnLock. An empty result means success, and any other text is the reason for the refusal.
  EXPECT_EQ(op->call(*gm, std::span<const Value>(&arg, 1)), "");
  EXPECT_EQ(horde->zombieCountTemp, 3);
  EXPECT_TRUE(addLock->coolingDown);
  // An object without an overlay is refused by the argument check.
  const Value wrong(horde->object().ref());
  EXPECT_NE(op->call(*gm, std::span<const Value>(&wrong, 1)), "");
}

}  // namespace
}  // namespace horde::test
