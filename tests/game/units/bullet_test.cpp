// Projectiles: aim once, straight flight, one hit on the first enemy zombie entered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/units/units_test_support.h"

namespace horde::test {
namespace {

using ::testing::IsEmpty;

class Projectile : public UnitsTest {
 protected:
  // A projectile as a ranged zombie fires it: at `from`, facing `facing`, then filled in.
  bullet& shoot(glm::vec3 from, SceneObject* aim, SceneObject& horde, float damage = kAtk,
                glm::quat facing = glm::quat(1, 0, 0, 0)) {
    // The fields are filled in after the object is made but before a frame runs, which is in time
    // because the shot aims in its first frame. The default facing, the identity rotation, looks
    // along +z.
    SceneObject& o = world.instantiate(*world.findTemplate("FX/shot"), from, facing);
    bullet& b = *o.getComponent<bullet>();
    // Without an aim the ref stays empty and the shot flies along the facing it was made with.
    b.targetAtk = aim ? aim->ref() : ObjectRef{};
    b.atkCount = damage;
    b.target = horde.ref();
    return b;
  }
};

TEST_F(Projectile, AMissFliesOnAndHitsTheNextEnemy) {
  zombie& aimed = theirs(0, {5, 0, 0});
  zombie& behind = theirs(0, {9, 0, 0});
  frames(1);
  bullet& b = shoot({0, 0, 0}, &aimed.object(), playerHorde->object());
  const ObjectRef shot = b.object().ref();
  frames(1);  // aimed along +x
  // Moved after the shot has taken its direction: a shot that followed its target would turn off,
  // this one keeps to +x and reaches the zombie at 9 instead.
  aimed.object().transform().setPosition({5, 0, 5});
  runFor(1.5);
  EXPECT_FLOAT_EQ(aimed.hpTemp, kHP);
  EXPECT_FLOAT_EQ(behind.hpTemp, kHP - kAtk);
  EXPECT_FALSE(shot);
}

TEST_F(Projectile, PassesThroughItsOwnHordeAndTheFallen) {
  zombie& fallen = theirs(0, {6, 0, 0});
  frames(1);
  fell(fallen, playerHorde->object());
  // The shot meets its own zombie at 3, the fallen one at 6 and the enemy at 9 on one line, so it
  // has to pass two before it may hit.
  zombie& own = ours(0, {3, 0, 0});
  zombie& enemyZ = theirs(0, {9, 0, 0});
  frames(1);
  const int hitFx = countNamed("Corpse_hit");
  shoot({0, 0, 0}, &enemyZ.object(), playerHorde->object());
  runFor(1.5);
  EXPECT_FLOAT_EQ(own.hpTemp, kHP);
  EXPECT_TRUE(fallen.recoverDO);
  EXPECT_FALSE(fallen.target);  // not taken over by a projectile either
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - kAtk);
  // Exactly one new effect, the enemy's: passing through the other two makes none.
  EXPECT_EQ(countNamed("Corpse_hit"), hitFx + 1);
}

TEST_F(Projectile, HitsOneZombieOnlyWhenTwoAreEnteredInOneStep) {
  zombie& a = theirs(0, {0, 0, 0});
  zombie& b = theirs(0, {0, 0, 0.3f});
  frames(1);
  // Placed midway between two zombies 0.3 apart, so that its collider overlaps both at once.
  bullet& shot = shoot({0, 0, 0.15f}, nullptr, playerHorde->object());
  // Both entries arrive before the removal at the end of the frame.
  shot.onTriggerEnter(*a.object().getComponent<SphereCollider>());
  // Destroying is deferred to the end of the frame, so the spent shot still receives this second
  // entry and must ignore it.
  shot.onTriggerEnter(*b.object().getComponent<SphereCollider>());
  EXPECT_FLOAT_EQ(a.hpTemp, kHP - kAtk);
  EXPECT_FLOAT_EQ(b.hpTemp, kHP);
  EXPECT_TRUE(shot.object().destroying());
  // The same through the physics step.
  frames(1);
  zombie& c = theirs(0, {0, 0, 10});
  zombie& d = theirs(0, {0, 0, 10.3f});
  frames(1);
  shoot({0, 0, 10.15f}, nullptr, playerHorde->object());
  frames(2);
  // Which of the two contacts is reported first is left open, so the sum is checked: 200 - 10 =
  // 190 means exactly one was hit, once.
  EXPECT_FLOAT_EQ(c.hpTemp + d.hpTemp, 2 * kHP - kAtk);
}

TEST_F(Projectile, OthersThanZombiesNeitherStopNorTakeHarm) {
  SceneObject& wall = world.createObject("wall");
  wall.transform().setPosition({3, 0, 0});
  // A solid collider with no zombie tag; the civilian further on has a trigger. The shot must pass
  // both kinds to reach the enemy at 8.
  wall.addComponent<SphereCollider>();
  SceneObject& civ = world.createObject("civilian");
  civ.setTag("people");
  civ.transform().setPosition({5, 0, 0});
  civ.addComponent<SphereCollider>().isTrigger = true;
  zombie& enemyZ = theirs(0, {8, 0, 0});
  frames(1);
  shoot({0, 0, 0}, &enemyZ.object(), playerHorde->object());
  runFor(1.5);
  EXPECT_FALSE(civ.destroying());
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - kAtk);
}

TEST_F(Projectile, WithItsTargetGoneItFliesAlongTheShootersFacing) {
  zombie& gone = theirs(0, {5, 0, 0});
  zombie& ahead = theirs(0, {0, 0, 6});
  frames(1);
  const ObjectRef aim = gone.object().ref();
  world.destroy(gone.object());
  frames(1);
  bullet& b = shoot({0, 0, 0}, aim.get(), playerHorde->object());
  // A ref to a removed object differs from the empty ref that shoot() stores for a null aim, so it
  // is put in by hand.
  b.targetAtk = aim;  // set, but its object no longer exists
  const ObjectRef shot = b.object().ref();
  frames(10);  // 0.2 s at 12 units/s, along +z (the shooter's facing)
  ASSERT_TRUE(shot);
  // Ten steps cover 2.4 units, so the shot moves from its very first frame; the zombie at 6 is
  // still out of touch.
  EXPECT_NEAR(shot->transform().position().z, 12 * 0.2f, 1e-4f);
  EXPECT_NEAR(shot->transform().position().x, 0, 1e-6f);
  // Paused, it stands still.
  world.setTimeScale(0);
  const glm::vec3 held = shot->transform().position();
  frames(10);
  EXPECT_EQ(shot->transform().position(), held);
  world.setTimeScale(1);
  runFor(1);
  EXPECT_FLOAT_EQ(ahead.hpTemp, kHP - kAtk);
}

TEST_F(Projectile, AimedAtItsOwnPositionItKeepsItsFacing) {
  zombie& own = ours(0, {2, 0, 2});  // passed through: the shot stays to be looked at
  frames(1);
  const glm::quat facing = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  // Shot and target share one position, so the direction between them has length zero and gives no
  // facing; the shot must keep the 0.5 rad turn it was made with.
  bullet& b = shoot({2, 0, 2}, &own.object(), playerHorde->object(), kAtk, facing);
  frames(1);
  // A quaternion and its negative stand for the same rotation, so the sign of the dot product is
  // dropped; 0.9999 allows a turn of about 1.6 degrees.
  EXPECT_GT(std::abs(glm::dot(b.object().transform().rotation(), facing)), 0.9999f);
  EXPECT_FLOAT_EQ(own.hpTemp, kHP);
}

TEST_F(Projectile, AKillRunsToItsEndAndPaysOnlyThePlayersHorde) {
  struct Case {
    const char* name;
    bool shooterPlayer;  // else the rival horde B
    bool shooterGone;    // the shooter's horde object was removed before the hit
    bool victimPlayer;   // else rival A
    int wantCoins;
  };
  const Case cases[] = {
      {"player's shot kills a rival", true, false, false, 1},
      {"rival's shot kills a player zombie", false, false, true, 0},
      {"shot of a removed rival kills a player zombie", false, true, true, 0},
      {"shot of a removed rival kills another rival", false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The match and horde objects live through all cases, so coins and counts are set back for
    // each one.
    gm->coinCount = 0;
    playerHorde->zombieCountTemp = 10;
    rival->zombieCountTemp = 10;
    zombie& victim = c.victimPlayer ? ours(0, {4, 0, 0}) : theirs(0, {4, 0, 0});
    frames(1);
    SceneObject* shooterHorde = nullptr;
    if (c.shooterPlayer) {
      shooterHorde = &playerHorde->object();
    } else {
      // The shooter is a horde of its own, so that removing it leaves the victim's horde, whose
      // count is checked, untouched.
      enemy& shooterRival = makeRival("rivalShooter", "skins/gold");
      shooterHorde = &shooterRival.object();
    }
    // Damage equal to full health makes the single hit deadly; over 4 units it lands after about a
    // third of a second.
    shoot({0, 0, 0}, &victim.object(), *shooterHorde, kHP);
    // Removed while the shot is in flight, so the shot and the dying victim have to cope with a
    // killer that no longer exists, without logging an error.
    if (c.shooterGone) world.destroy(*shooterHorde);
    const size_t mark = world.log().size();
    runFor(1);
    EXPECT_TRUE(victim.dieDO);
    EXPECT_FALSE(victim.target);
    // The loss goes to the victim's horde whoever fired, 10 to 9, while the coin depends on the
    // shooter being the player's horde.
    EXPECT_EQ(c.victimPlayer ? playerHorde->zombieCountTemp : rival->zombieCountTemp, 9);
    EXPECT_EQ(gm->coinCount, c.wantCoins);
    EXPECT_THAT(errorsSince(mark), IsEmpty());
    world.destroy(victim.object());
    // The player's horde must survive for the next case, and a shooter removed above is already
    // gone.
    if (!c.shooterGone && !c.shooterPlayer) world.destroy(*shooterHorde);
    frames(1);
  }
}

}  // namespace
}  // namespace horde::test
