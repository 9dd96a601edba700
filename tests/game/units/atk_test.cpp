// The five ways of fighting, the ranged target search and the projectile fire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/units/units_test_support.h"

namespace horde::test {
namespace {

using Attack = UnitsTest;

// Dereferences unchecked: each kind template of the fixture carries an atk component.
atk& attackOf(zombie& z) {
  return *z.object().getComponent<atk>();
}

// Counts direct children and leaves out those marked for removal, because a destroyed object can
// remain in the list until the end of the frame.
int childrenNamed(const SceneObject& o, const std::string& name) {
  int n = 0;
  for (const SceneObject* c : o.children())
    if (c->name() == name && !c->destroying()) ++n;
  return n;
}

TEST_F(Attack, ARangedZombiePlaysTheStrikeButDealsNoContactDamage) {
  zombie& ranged = ours(1, {0, 0, 0});
  attackOf(ranged).atkDistLong = 0;  // no projectile either
  // At 0.8 apart the two colliders of radius 0.5 overlap, so both zombies are in contact and start
  // a strike; within half a second just one blow of 10 lands.
  zombie& enemyZ = theirs(0, {0.8f, 0, 0});
  runFor(0.5);
  EXPECT_EQ(ranged.ani->stateName(), "atk");
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP);
  EXPECT_FLOAT_EQ(ranged.hpTemp, kHP - kAtk);  // the plain zombie strikes back
  EXPECT_EQ(countTagged("shot"), 0);
}

TEST_F(Attack, ABerserkSpellDealsHalfAgainUntilItEnds) {
  zombie& berserker = ours(2, {0, 0, 0});
  // At 5 units the colliders don't touch, so no contact strike disturbs the sums and the damage
  // comes from the direct atkShow calls alone.
  zombie& enemyZ = theirs(0, {5, 0, 0});
  frames(1);
  atk& a = attackOf(berserker);
  const SceneObject& self = berserker.object();

  nextPercent([](int r) { return r < 20; });
  a.atkShow(enemyZ.object().ref());  // starts the spell and already deals 1.5 times
  EXPECT_TRUE(a.kuangbaoDO);
  EXPECT_EQ(self.transform().localScale(), glm::vec3(1.5f));
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - 15);
  EXPECT_EQ(childrenNamed(self, "berserk"), 1);

  // The draw would again allow a spell, so it is the running spell, and not luck, that prevents a
  // second effect.
  nextPercent([](int r) { return r < 20; });
  a.atkShow(enemyZ.object().ref());  // during the spell: no second spell, 1.5 times again
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - 30);
  EXPECT_EQ(childrenNamed(self, "berserk"), 1);

  // The spell lasts 4 s in the fixture; after 4.1 s the scale is back to 1 and the effect is gone
  // from the children.
  runFor(a.kuangbaoCD + 0.1);
  EXPECT_FALSE(a.kuangbaoDO);
  EXPECT_EQ(self.transform().localScale(), glm::vec3(1.0f));
  EXPECT_EQ(childrenNamed(self, "berserk"), 0);

  nextPercent([](int r) { return r >= 20; });
  a.atkShow(enemyZ.object().ref());
  EXPECT_FALSE(a.kuangbaoDO);
  // The three strikes add up to 15 + 15 + 10 = 40: with the spell over and a draw of 20 or more,
  // the last one is plain again.
  EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - 40);
}

TEST_F(Attack, AHealerStrikeThatHealsStillDealsFullDamage) {
  struct Case {
    const char* name;
    bool heals;
    float wantOwnHp;
  };
  // A heal gives back half the full health: 30 + 50 = 80, which stays below 100, so the result is
  // not cut off by an upper limit.
  for (const Case& c : {Case{"heals", true, 30 + kHP / 2}, Case{"no heal", false, 30}}) {
    SCOPED_TRACE(c.name);
    zombie& healer = ours(3, {0, 0, 0});
    zombie& enemyZ = theirs(0, {5, 0, 0});
    frames(1);
    // Set after a frame has run, because the zombie's own set-up happens in its first frame.
    healer.hpTemp = 30;
    c.heals ? nextPercent([](int r) { return r < 20; })
            : nextPercent([](int r) { return r >= 20; });
    attackOf(healer).atkShow(enemyZ.object().ref());
    EXPECT_FLOAT_EQ(healer.hpTemp, c.wantOwnHp);
    EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP - kAtk);
    EXPECT_EQ(childrenNamed(healer.object(), "heal"), c.heals ? 1 : 0);
    // Both cases use the same places, so the zombies of one must be gone before the next begins.
    world.destroy(healer.object());
    world.destroy(enemyZ.object());
    frames(1);
  }
}

TEST_F(Attack, AnAreaStrikeHitsExactlyTheEnemiesInsideTheRadius) {
  zombie& area = ours(4, {0, 0, 0});  // radius 3
  zombie& fallen = theirs(0, {0, 0, 2});
  frames(1);
  // Done before the others are spawned: it runs the world for 3.1 s, time in which they could have
  // met and fought.
  fell(fallen, playerHorde->object());
  zombie& e1 = theirs(0, {1.5f, 0, 0});
  zombie& e2 = theirs(0, {0, 0, -2});
  zombie& e3 = spawn(0, rival2->object(), {-2.9f, 0, 0});  // another rival counts as enemy too
  zombie& own = ours(0, {-1.5f, 0, 1.5f});
  // Exactly 3 units away, and unharmed though it is the very target passed to atkShow: the
  // distance must be strictly less than the radius, and being aimed at gives no exception.
  zombie& atRadius = theirs(0, {0, 3, 0});
  zombie& beyond = theirs(0, {4, 0, 0});
  frames(1);
  // The killing hit on the fallen zombie may have left effects behind, so the new ones are counted
  // as a difference, one per enemy struck.
  const int hitFx = countNamed("Corpse_hit");

  attackOf(area).atkShow(atRadius.object().ref());
  for (zombie* z : {&e1, &e2, &e3}) EXPECT_FLOAT_EQ(z->hpTemp, kHP - kAtk);
  for (zombie* z : {&own, &atRadius, &beyond, &area}) EXPECT_FLOAT_EQ(z->hpTemp, kHP);
  EXPECT_TRUE(fallen.recoverDO);
  EXPECT_EQ(countNamed("Corpse_hit"), hitFx + 3);
  EXPECT_EQ(countNamed("area"), 1);
  EXPECT_EQ(childrenNamed(area.object(), "area"), 0);  // the effect stays where it was made
}

TEST_F(Attack, AnUnknownKindNeitherStrikesNorFires) {
  for (int kind : {5, -1}) {
    SCOPED_TRACE(kind);
    zombie& odd = ours(1, {0, 0, 0});
    // Changed before the first frame, because the set-up in that frame hands the kind on to the
    // atk component. The object still comes from the ranged template and has a projectile to fire,
    // so the kind alone must hold it back.
    odd.zombieNum = kind;
    zombie& enemyZ = theirs(0, {4, 0, 0});
    frames(1);
    EXPECT_EQ(attackOf(odd).zombieNum, kind);
    attackOf(odd).atkShow(enemyZ.object().ref());
    // Spans two firing periods of 1 s with the enemy well within the reach of 8.
    runFor(2.5);
    EXPECT_FLOAT_EQ(enemyZ.hpTemp, kHP);
    EXPECT_EQ(countTagged("shot"), 0);
    world.destroy(odd.object());
    world.destroy(enemyZ.object());
    frames(1);
  }
}

TEST_F(Attack, TheTargetSearchKeepsTheFirstOfATieAndSkipsTheUnfit) {
  zombie& ranged = ours(1, {0, 0, 0});
  attackOf(ranged).atkDistLong = 0;  // searches go on; nothing is fired
  zombie& fallen = theirs(0, {-1.5f, 0, 0});
  frames(1);
  fell(fallen, playerHorde->object());
  // The fallen, own and dying zombies all stand 1.5 away, nearer than the two candidates at 4, so
  // a missing filter would return one of them.
  zombie& own = ours(0, {0, 0, 1.5f});
  zombie& dying = theirs(0, {0, 0, -1.5f});
  zombie& first = theirs(0, {4, 0, 0});
  zombie& tied = spawn(0, rival2->object(), {0, 0, 4});
  frames(1);
  dying.zombieHit(kHP, playerHorde->object().ref());
  ASSERT_TRUE(dying.dieDO);
  (void)own;
  // Both candidates are at distance 4; the comparison is strict, so the one met first in the list
  // is kept.
  EXPECT_EQ(attackOf(ranged).FindClosestEnemy(), &first.object());

  // A strictly nearer enemy wins, even one listed last.
  zombie& nearer = theirs(0, {0, 0, -3.9f});
  frames(1);
  EXPECT_EQ(attackOf(ranged).FindClosestEnemy(), &nearer.object());

  // Nobody qualifies any more: the last one found comes back, dying or not.
  for (zombie* z : {&nearer, &first, &tied}) z->zombieHit(kHP, playerHorde->object().ref());
  // A search that finds nobody leaves the remembered target in place, and that is what it returns.
  EXPECT_EQ(attackOf(ranged).FindClosestEnemy(), &nearer.object());
}

TEST_F(Attack, ARangedZombieThatNeverFoundAnEnemyFindsNothing) {
  zombie& ranged = ours(1, {0, 0, 0});
  ours(0, {3, 0, 0});
  frames(1);
  EXPECT_EQ(attackOf(ranged).FindClosestEnemy(), nullptr);
}

TEST_F(Attack, TheFireTimerAdvancesOnEveryExpiryWhateverIsFired) {
  zombie& ranged = ours(1, {0, 0, 0});  // period 1 s, no enemy anywhere
  frames(1);                            // first step, at 0.02 s: the first search
  const atk& a = attackOf(ranged);
  EXPECT_DOUBLE_EQ(a.timeTemp, 1.0 / 50 + 1);
  frames(50);  // 1.02 s: not yet later than the due time
  EXPECT_DOUBLE_EQ(a.timeTemp, 1.0 / 50 + 1);
  frames(1);  // 1.04 s
  // The next due time counts from the moment of expiry and not from the old due time: 1.04 + 1 =
  // 2.04, where 1.02 + 1 would give 2.02.
  EXPECT_DOUBLE_EQ(a.timeTemp, 52.0 / 50 + 1);
  EXPECT_EQ(countTagged("shot"), 0);

  // An enemy beyond reach: the timer runs on, nothing is fired.
  zombie& far = theirs(0, {9, 0, 0});
  (void)far;
  // The enemy at 9 is outside the reach of 8. The due time must still stay within one period ahead
  // of the clock, which shows the timer restarting without a shot.
  runFor(2.5);
  EXPECT_GT(a.timeTemp, world.time());
  EXPECT_LE(a.timeTemp, world.time() + 1);
  EXPECT_EQ(countTagged("shot"), 0);
}

TEST_F(Attack, ARangedZombieFiresAtItsTargetAndAgainAtItAfterItFell) {
  zombie& ranged = ours(1, {0, 0, 0});
  zombie& target = theirs(0, {5, 0, 0});
  frames(1);
  std::vector<SceneObject*> shots = world.findWithTag("shot");
  ASSERT_EQ(shots.size(), 1u);
  // Valid just until the shot hits and is removed, so its fields are checked before the world runs
  // on.
  const bullet& b = *shots[0]->getComponent<bullet>();
  EXPECT_TRUE(b.targetAtk == target.object().ref());
  EXPECT_FLOAT_EQ(b.atkCount, ranged.atkCountTemp);
  EXPECT_TRUE(b.target == playerHorde->object().ref());
  EXPECT_NEAR(shots[0]->transform().forward().x, 1, 1e-5);
  // At 12 units/s the 5 units take about 0.4 s, so the hit falls within this half second.
  runFor(0.5);
  EXPECT_FLOAT_EQ(target.hpTemp, kHP - kAtk);

  // Fallen, it is still the remembered target in reach: fired at again, and passed through.
  fell(target, playerHorde->object());
  // The shooter goes on firing while the target falls, and those shots pass through and may still
  // be in flight; hence the comparison with a count taken now.
  const int before = countTagged("shot");
  runFor(1);
  shots = world.findWithTag("shot");
  ASSERT_EQ(static_cast<int>(shots.size()), before + 1);
  EXPECT_TRUE(shots.back()->getComponent<bullet>()->targetAtk == target.object().ref());
  runFor(1);
  EXPECT_TRUE(target.recoverDO);
  EXPECT_FLOAT_EQ(target.hpTemp, 0);
}

TEST_F(Attack, ADeadRangedZombieStopsFiring) {
  zombie& ranged = ours(1, {0, 0, 0});
  theirs(0, {5, 0, 0});
  frames(1);
  ASSERT_EQ(countTagged("shot"), 1);
  // Death sets unAtk, which stops the firing; the 2.5 s that follow would otherwise bring at least
  // two more shots.
  ranged.zombieHit(kHP, rival->object().ref());
  EXPECT_TRUE(attackOf(ranged).unAtk);
  runFor(2.5);
  EXPECT_EQ(countTagged("shot"), 0);  // the first shot hit; no new one
}

}  // namespace
}  // namespace horde::test
