// The zombie unit: health and attack, wandering, hits and death, the fall, contacts (bite,
// strike, take-over), coins, healing and pause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "game/match/pref_keys.h"
#include "tests/game/units/units_test_support.h"

namespace horde::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

using Zombie = UnitsTest;

// A row keeps two health results apart: wantHp is what the zombie fights with, wantHpPlayer is
// what the player's formula gives for the same kind, and HP_player holds it for rivals too. With
// stored upgrades of 10, a rival of level 5 fights with 108 while HP_player reads 200.
struct FormulaCase {
  const char* name;
  bool playerSide;
  int lifeLevel, atkLevel;  // stored upgrades of kind 0
  int level;                // the zombie's own level (rival bonus)
  float hp, attack;         // base values of the kind
  float wantHp, wantAttack;
  float wantHpPlayer;
  bool wantError;  // a stored upgrade out of range
};

TEST_F(Zombie, HealthAndAttackFollowTheSide) {
  const FormulaCase cases[] = {
      {"player, upgrades 0", true, 0, 0, 0, 100, 10, 100, 10, 100, false},
      {"player, upgrades 10 double", true, 10, 10, 0, 100, 10, 200, 20, 200, false},
      {"player side is never floored", true, 0, 0, 3, 100.5f, 10.5f, 100.5f, 10.5f, 100.5f, false},
      {"rival level 5", false, 10, 10, 5, 100, 10, 108, 10, 200, false},
      {"rival level 0 is floored", false, 0, 0, 0, 100.5f, 10.7f, 100, 10, 100.5f, false},
      {"rival level 5 attack 60", false, 0, 0, 5, 100, 60, 108, 65, 100, false},
      {"stored upgrades clamp to 0..10", true, 12, -3, 0, 100, 10, 200, 10, 200, true},
  };
  for (const FormulaCase& c : cases) {
    SCOPED_TRACE(c.name);
    store.setInt(prefs::zombieLifeLevelKey(0), c.lifeLevel);
    store.setInt(prefs::zombieAtkLevelKey(0), c.atkLevel);
    // The log grows across cases, so the position is taken before the spawn and the errors counted
    // below belong to this case alone.
    const size_t mark = world.log().size();
    zombie& z = c.playerSide ? ours(0, {0, 0, 0}) : theirs(0, {0, 0, 0}, c.level);
    // The level, HP and atkCount must be in place before the first frame, because that frame
    // derives hpTemp and atkCountTemp from them.
    z.level = c.level;
    z.HP = c.hp;
    z.atkCount = c.attack;
    frames(1);
    EXPECT_FLOAT_EQ(z.hpTemp, c.wantHp);
    EXPECT_FLOAT_EQ(z.atkCountTemp, c.wantAttack);
    EXPECT_FLOAT_EQ(z.HP_player, c.wantHpPlayer);
    // Only an out-of-range stored upgrade is reported, once per key.
    std::vector<std::string> upgradeErrors;
    // Other messages may be logged in the same frame, so the errors are filtered by the two keys
    // of kind 0.
    for (const std::string& e : errorsSince(mark))
      if (e.find("zombieLifeLevel0") != std::string::npos ||
          e.find("zombieAtkLevel0") != std::string::npos)
        upgradeErrors.push_back(e);
    // In the clamping row both keys are out of range, hence two errors: 12 counts as 10 and
    // doubles the health to 200, -3 counts as 0 and leaves the attack at 10.
    EXPECT_EQ(upgradeErrors.size(), c.wantError ? 2u : 0u);
    // The bar and the attack component get this side's values.
    EXPECT_FLOAT_EQ(z.hpShow->HP, c.wantHp);
    EXPECT_EQ(z.hpShow->isPlayer, c.playerSide);
    const atk& a = *z.object().getComponent<atk>();
    EXPECT_FLOAT_EQ(a.atkCount, c.wantAttack);
    EXPECT_TRUE(a.target == z.target);
    EXPECT_EQ(a.zombieNum, 0);
    // The extra frame lets the removal take effect before the next case puts its zombie at the
    // same spot.
    world.destroy(z.object());
    frames(1);
  }
}

// The first frame gathers the points and sets the first due time; later frames follow the chosen
// point and pick again when the time has passed. The inactive child must exist before that first
// frame, or its absence from the list would prove nothing.
TEST_F(Zombie, WandersAmongTheActiveFormationPointsOfItsHorde) {
  SceneObject& hidden = world.createObject("hidden", &playerHorde->object());
  hidden.setActive(false);
  zombie& z = ours(0, {0, 0, 0});
  frames(1);
  const double start = world.time();  // the set-up ran in this step
  std::vector<std::string> names;
  for (const ObjectRef& p : z.targetPointS) names.push_back(p->name());
  EXPECT_THAT(names, UnorderedElementsAre("playerTarget", "points", "left", "right"));
  const double wait = z.timeTemp - start;  // a whole number of seconds, 2 to 5
  EXPECT_NEAR(wait, std::round(wait), 1e-9);
  EXPECT_GE(wait, 2 - 1e-9);
  EXPECT_LE(wait, 5 + 1e-9);
  ASSERT_TRUE(z.targetPoint);
  // The destination follows the point as the horde moves, every step.
  playerHorde->object().transform().translate({0, 0, 7});
  frames(1);
  const NavAgent& agent = *z.object().getComponent<NavAgent>();
  EXPECT_EQ(agent.destination, z.targetPoint->transform().position());
  // At each due time a new point is picked and the next due time is 3 or 4 s on.
  for (int pick = 0; pick < 10; ++pick) {
    // The loop ends in the first frame past the due time, which is where the pick happens. The
    // next interval counts from that frame and not from the old due time, so the difference comes
    // out as a whole 3 or 4 with no overshoot in it.
    const double due = z.timeTemp;
    while (world.time() <= due) frames(1);
    const double next = z.timeTemp - world.time();
    EXPECT_TRUE(std::abs(next - 3) < 1e-9 || std::abs(next - 4) < 1e-9) << next;
  }
  // "run" is on while the zombie moves and off when it stands.
  const Animator& ani = *z.ani;
  // The shift of half a unit counts as movement in the next step. The step after that finds the
  // zombie where it was and turns "run" off again.
  z.object().transform().translate({0.5f, 0, 0});
  frames(1);
  EXPECT_TRUE(ani.getBool("run"));
  frames(1);
  EXPECT_FALSE(ani.getBool("run"));
}

TEST_F(Zombie, WithoutAHordeItPicksNoPointAndSaysSo) {
  zombie& z = ours(0, {0, 0, 0});
  // The horde is taken away before the first frame, since that is when the formation points are
  // gathered from it.
  z.target = {};
  const size_t mark = world.log().size();
  frames(1);
  EXPECT_THAT(errorsSince(mark), Contains(HasSubstr("no formation points")));
  EXPECT_TRUE(z.targetPointS.empty());
  EXPECT_TRUE(z.targetPoint.isUnset());
  EXPECT_EQ(z.object().getComponent<NavAgent>()->destination, glm::vec3(0));
}

// Health starts at 100, so the hit of 60 leaves 40 and the hit of 40 lands exactly on zero. Zero
// already counts as dead; a test for below zero would leave this zombie standing.
TEST_F(Zombie, AHitToExactlyZeroKillsAndReportsOnce) {
  zombie& z = theirs(0, {0, 0, 0});
  frames(1);
  z.zombieHit(60, playerHorde->object().ref());
  EXPECT_FALSE(z.dieDO);
  EXPECT_FLOAT_EQ(z.hpShow->HP, 40);
  EXPECT_EQ(rival->zombieCountTemp, 10);

  // The outcome is fixed before the killing hit, so that this death ends in a fall and not in
  // removal.
  nextDeathFalls();
  z.zombieHit(40, playerHorde->object().ref());
  // These checks run with no frame after the hit: zombieHit itself drops the target, disarms the
  // attack, disables the collider, lowers the horde's count from 10 to 9 and pays the coin. The
  // animation state needs a frame to follow.
  EXPECT_TRUE(z.dieDO);
  EXPECT_FALSE(z.target);
  EXPECT_TRUE(z.object().getComponent<atk>()->unAtk);
  EXPECT_FALSE(z.object().getComponent<SphereCollider>()->enabled());
  EXPECT_EQ(rival->zombieCountTemp, 9);
  EXPECT_EQ(gm->coinCount, 1);
  // The zombie stops where it fell.
  EXPECT_EQ(z.object().getComponent<NavAgent>()->destination, z.object().transform().position());

  // Hit again while dying (a second attacker in the same step): counted once.
  z.zombieHit(40, playerHorde->object().ref());
  EXPECT_EQ(rival->zombieCountTemp, 9);
  EXPECT_EQ(gm->coinCount, 1);
  // The health stays at 0 and not -40, so a hit on a dying zombie is dropped before anything is
  // subtracted.
  EXPECT_FLOAT_EQ(z.hpTemp, 0);
  frames(1);
  EXPECT_EQ(z.ani->stateName(), "die");
}

TEST_F(Zombie, AKillByItsOwnHordeWritesTheErrorAndStillDies) {
  zombie& z = theirs(0, {0, 0, 0});
  frames(1);
  const size_t mark = world.log().size();
  z.zombieHit(100, rival->object().ref());
  // The matcher gets a plain string, so the whole message has to be "11"; a longer text containing
  // it would not match.
  EXPECT_THAT(errorsSince(mark), Contains("11"));
  EXPECT_TRUE(z.dieDO);
  EXPECT_EQ(rival->zombieCountTemp, 9);
  // The horde still loses a zombie, but no coin is paid, because the killer is not the player's
  // horde.
  EXPECT_EQ(gm->coinCount, 0);
}

TEST_F(Zombie, DeathEndsFallenOrRemovedThreeSecondsLater) {
  for (const bool falls : {true, false}) {
    SCOPED_TRACE(falls ? "falls" : "vanishes");
    zombie& z = ours(0, {0, 0, 0});
    frames(1);
    // When the zombie vanishes, z refers to a removed object. This reference can still be tested
    // then, so it is checked before z is used again.
    ObjectRef obj = z.object().ref();
    falls ? nextDeathFalls() : nextDeathVanishes();
    z.zombieHit(100, rival->object().ref());
    frames(1);
    EXPECT_EQ(z.ani->stateName(), falls ? "die" : "dieReal");
    // One frame plus 2.8 s stays short of the three seconds and the further 0.3 s goes past them,
    // so the end of the death is pinned between the two.
    runFor(2.8);
    ASSERT_TRUE(obj);
    EXPECT_TRUE(z.dieDO);
    runFor(0.3);
    if (!falls) {
      EXPECT_FALSE(obj);
      // The vanished zombie is already gone, so the checks on z and the clean-up below must be
      // skipped.
      continue;
    }
    ASSERT_TRUE(obj);
    EXPECT_FALSE(z.dieDO);
    EXPECT_TRUE(z.recoverDO);
    EXPECT_TRUE(z.object().getComponent<SphereCollider>()->enabled());
    // The indicator appears with the fall as a child of the zombie, 2.3 above it.
    ASSERT_TRUE(z.zhishiObj);
    EXPECT_EQ(z.zhishiObj->parent(), &z.object());
    EXPECT_EQ(z.zhishiObj->transform().position(),
              z.object().transform().position() + glm::vec3(0, 2.3f, 0));
    EXPECT_EQ(z.ani->stateName(), "recover");
    EXPECT_FALSE(z.ani->getBool("run"));
    // Fallen: hits and healing pass it by.
    z.zombieHit(500, rival->object().ref());
    z.recover();
    // The hit would have taken the health to -500 and recover() would have filled it up; an
    // unchanged 0 shows that both were ignored.
    EXPECT_FLOAT_EQ(z.hpTemp, 0);
    EXPECT_TRUE(z.recoverDO);
    world.destroy(z.object());
    frames(1);
  }
}

TEST_F(Zombie, ZombiesOfOneHordeIgnoreEachOtherAndRivalsStrikeOnceEach) {
  zombie& a = ours(0, {0, 0, 0});
  zombie& b = ours(0, {0.8f, 0, 0});
  zombie& r = theirs(0, {0, 0, 10});
  zombie& s = theirs(0, {0.8f, 0, 10.4f});  // same rival horde as r
  zombie& c = ours(0, {-0.8f, 0, 10});      // touches r only
  runFor(1);
  EXPECT_FLOAT_EQ(a.hpTemp, kHP);
  EXPECT_FLOAT_EQ(b.hpTemp, kHP);
  EXPECT_EQ(a.ani->stateName(), "idle");
  EXPECT_FLOAT_EQ(s.hpTemp, kHP);
  // Contact works both ways: r and c each lose one strike, while s, which touches its own horde,
  // keeps full health.
  EXPECT_FLOAT_EQ(r.hpTemp, kHP - kAtk);
  EXPECT_FLOAT_EQ(c.hpTemp, kHP - kAtk);
  EXPECT_EQ(r.ani->stateName(), "atk");
  EXPECT_EQ(c.ani->stateName(), "atk");
  runFor(2);  // still touching: no new contact
  EXPECT_FLOAT_EQ(r.hpTemp, kHP - kAtk);
  EXPECT_FLOAT_EQ(c.hpTemp, kHP - kAtk);
}

TEST_F(Zombie, AFallenZombieJoinsTheHordeThatTouchesItWithThatSidesValues) {
  // The upgrade makes the two formulas differ: the player's side gives 2 * kHP for kind 0 and a
  // rival of level 0 plain kHP. The health after the take-over therefore tells whose formula was
  // used.
  store.setInt(prefs::zombieLifeLevelKey(0), 10);
  struct Case {
    const char* name;
    bool formerPlayer;  // the fallen zombie was of the player's horde
  };
  for (const Case& c :
       {Case{"former horde takes it back", true}, Case{"the other side takes it", false}}) {
    SCOPED_TRACE(c.name);
    // Both counts are reset because the case before changed them.
    playerHorde->zombieCountTemp = 10;
    rival->zombieCountTemp = 10;
    zombie& fallen = c.formerPlayer ? ours(0, {0, 0, 0}) : theirs(0, {0, 0, 0});
    frames(1);
    // The killer comes from the opposite horde, so the death is an ordinary one and not a kill by
    // its own side.
    SceneObject& killer = c.formerPlayer ? rival->object() : playerHorde->object();
    fell(fallen, killer);
    EXPECT_EQ(c.formerPlayer ? playerHorde->zombieCountTemp : rival->zombieCountTemp, 9);
    // The reference is kept from before the take-over so that the removal of the indicator can be
    // checked afterwards.
    ObjectRef indicator = fallen.zhishiObj;

    zombie& taker = ours(0, {0.8f, 0, 0});
    frames(2);
    EXPECT_FALSE(fallen.recoverDO);
    EXPECT_TRUE(fallen.target == playerHorde->object().ref());
    EXPECT_TRUE(fallen.isPlayer);
    EXPECT_TRUE(fallen.hpShow->isPlayer);
    EXPECT_FLOAT_EQ(fallen.hpTemp, 2 * kHP);  // the player's upgraded health of kind 0
    EXPECT_FLOAT_EQ(fallen.hpShow->HP, 2 * kHP);
    // The death already cost the former horde one. A zombie taken back restores 9 to 10; one that
    // changes sides makes 11 for the player and leaves the rival at 9.
    EXPECT_EQ(playerHorde->zombieCountTemp, c.formerPlayer ? 10 : 11);
    EXPECT_EQ(rival->zombieCountTemp, c.formerPlayer ? 10 : 9);
    EXPECT_EQ(skinOf(fallen), "skins/red");
    EXPECT_FALSE(indicator);
    const atk& a = *fallen.object().getComponent<atk>();
    EXPECT_FALSE(a.unAtk);
    EXPECT_TRUE(a.target == fallen.target);
    EXPECT_EQ(fallen.ani->stateName(), "stand");
    EXPECT_FALSE(fallen.targetPointS.empty());
    // Now of one horde, they no longer strike each other.
    EXPECT_FLOAT_EQ(taker.hpTemp, 2 * kHP);
    world.destroy(fallen.object());
    world.destroy(taker.object());
    frames(1);
  }
}

TEST_F(Zombie, ARivalTakesOverAFallenPlayerZombieWithItsOwnSkinAndFormula) {
  zombie& fallen = ours(0, {0, 0, 0});
  frames(1);
  fell(fallen, rival->object());
  // The taker has level 5 and the fallen zombie level 0. If the taker's level were used, the
  // health would come out as 108 and not as kHP.
  zombie& taker = spawn(0, rival2->object(), {0.8f, 0, 0}, 5);
  (void)taker;
  frames(2);
  EXPECT_TRUE(fallen.target == rival2->object().ref());
  EXPECT_FALSE(fallen.isPlayer);
  EXPECT_FALSE(fallen.hpShow->isPlayer);
  EXPECT_FLOAT_EQ(fallen.hpTemp, kHP);  // its own level 0: no rival bonus
  EXPECT_EQ(skinOf(fallen), "skins/blue");
  // The horde that touches the fallen zombie gains it, not the one that killed it: rival2 goes
  // from 10 to 11 and the player's horde stays at 9.
  EXPECT_EQ(rival2->zombieCountTemp, 11);
  EXPECT_EQ(playerHorde->zombieCountTemp, 9);
}

TEST_F(Zombie, ABittenCivilianRisesInTheBitersHorde) {
  store.setInt(prefs::zombieLifeLevelKey(0), 10);
  for (const bool playerSide : {true, false}) {
    SCOPED_TRACE(playerSide ? "player's horde" : "rival horde");
    enemy& horde = *rival;
    // The counts are not reset between the two rounds, so the gain is measured against the value
    // before the bite.
    const int before = playerSide ? playerHorde->zombieCountTemp : horde.zombieCountTemp;
    zombie& biter = playerSide ? ours(0, {0, 0, 0}) : theirs(0, {0, 0, 0});
    SceneObject& civ = world.createObject("civilian");
    civ.setTag("people");
    civ.transform().setPosition({0.8f, 0, 0});
    // The turn of one radian differs from the default rotation, so a zombie that rose without
    // taking over the civilian's rotation would be noticed.
    civ.transform().setRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    civ.addComponent<SphereCollider>().isTrigger = true;
    // The rotation is copied now because the civilian is gone after the next frame.
    const glm::quat civRotation = civ.transform().rotation();
    const ObjectRef civRef = civ.ref();
    const int hits = countNamed("people_hit");
    frames(1);
    EXPECT_FALSE(civRef);
    EXPECT_EQ(countNamed("people_hit"), hits + 1);
    // The bite creates the zombie in the first frame; this one runs its set-up, which works out
    // the health and side read below.
    frames(1);
    std::vector<zombie*> risen;
    for (SceneObject* o : world.findWithTag("zombie"))
      if (o != &biter.object()) risen.push_back(o->getComponent<zombie>());
    ASSERT_EQ(risen.size(), 1u);
    zombie& r = *risen[0];
    EXPECT_EQ(r.object().transform().position(), glm::vec3(0.8f, 0, 0));
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_GT(std::abs(glm::dot(r.object().transform().rotation(), civRotation)), 0.9999f);
    EXPECT_EQ(r.zombieNum, 0);  // the biter's level 0 allows kind 0 only
    EXPECT_TRUE(r.target == biter.target);
    // The kind templates are handed on, since a zombie without them could not turn civilians
    // itself.
    EXPECT_EQ(r.zombieObj.size(), kinds.size());
    EXPECT_EQ(r.isPlayer, playerSide);
    EXPECT_EQ(r.hpShow->isPlayer, playerSide);
    EXPECT_EQ(skinOf(r), playerSide ? "skins/red" : "skins/green");
    EXPECT_FLOAT_EQ(r.hpTemp, playerSide ? 2 * kHP : kHP);
    EXPECT_EQ(playerSide ? playerHorde->zombieCountTemp : horde.zombieCountTemp, before + 1);
    EXPECT_EQ(biter.ani->stateName(), "atk");
    world.destroy(biter.object());
    world.destroy(r.object());
    frames(1);
  }
}

TEST_F(Zombie, ACivilianBittenTwiceInOneStepRisesOnce) {
  zombie& a = ours(0, {0, 0, 0});
  zombie& b = ours(0, {0, 0, 3});
  frames(1);
  SceneObject& civ = world.createObject("civilian");
  civ.setTag("people");
  Collider& col = civ.addComponent<SphereCollider>();
  // Calling the handler directly puts both bites into one step. The civilian still exists at the
  // second call, so that call has to notice that it is already taken; otherwise the horde would
  // reach 12.
  a.onTriggerEnter(col);
  b.onTriggerEnter(col);
  EXPECT_EQ(playerHorde->zombieCountTemp, 11);
  EXPECT_EQ(countTagged("zombie"), 3);
}

TEST_F(Zombie, ABitePicksAmongTheFirstLevelKinds) {
  zombie& biter = ours(0, {0, 0, 0});
  // Level 2 opens kinds 0 and 1. With an even draw, 30 bites would miss one of them about once in
  // 500 million runs, so both can be expected.
  biter.level = 2;
  frames(1);
  std::vector<int> seen;
  for (int i = 0; i < 30; ++i) {
    SceneObject& civ = world.createObject("civilian");
    civ.setTag("people");
    biter.onTriggerEnter(civ.addComponent<SphereCollider>());
  }
  for (SceneObject* o : world.findWithTag("zombie"))
    if (o != &biter.object()) seen.push_back(o->getComponent<zombie>()->zombieNum);
  ASSERT_EQ(seen.size(), 30u);
  EXPECT_THAT(seen, Contains(0));
  EXPECT_THAT(seen, Contains(1));
  for (int k : seen) EXPECT_LT(k, 2);
}

TEST_F(Zombie, ABiteWithoutKindTemplatesMakesNoZombieAndSaysSo) {
  zombie& biter = ours(0, {0, 0, 0});
  frames(1);
  // The list is cleared after the set-up, so the bite itself meets the empty list. It must give up
  // before touching anything: the horde stays at 10 and the civilian is not destroyed.
  biter.zombieObj.clear();
  SceneObject& civ = world.createObject("civilian");
  civ.setTag("people");
  const size_t mark = world.log().size();
  biter.onTriggerEnter(civ.addComponent<SphereCollider>());
  EXPECT_THAT(errorsSince(mark), Contains(HasSubstr("zombieObj is empty")));
  EXPECT_EQ(countTagged("zombie"), 1);
  EXPECT_EQ(playerHorde->zombieCountTemp, 10);
  EXPECT_FALSE(civ.destroying());
}

// Both zombies strike on contact, but the victim's health equals one strike while the killer has
// full health and survives. In the last row the killer belongs to rival2, because zombies of one
// horde do not strike each other.
TEST_F(Zombie, OnlyKillsByThePlayersHordePayACoin) {
  struct Case {
    const char* name;
    bool victimPlayer;
    bool killerPlayer;
    int wantCoins;
  };
  const Case cases[] = {
      {"player kills a rival", false, true, 1},
      {"rival kills a player zombie", true, false, 0},
      {"rival kills another rival", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gm->coinCount = 0;
    // Effects of an earlier case may still be in the scene, so the new ones are counted on top of
    // these.
    const int coinFx = countNamed("FX_getCoin");
    zombie& victim = c.victimPlayer ? ours(0, {0, 0, 0}) : theirs(0, {0, 0, 0});
    zombie& killer =
        c.killerPlayer ? ours(0, {0.8f, 0, 0}) : spawn(0, rival2->object(), {0.8f, 0, 0});
    victim.HP = kAtk;  // one strike kills
    frames(2);
    EXPECT_TRUE(victim.dieDO);
    EXPECT_FALSE(killer.dieDO);
    EXPECT_EQ(gm->coinCount, c.wantCoins);
    EXPECT_EQ(countNamed("FX_getCoin"), coinFx + c.wantCoins);
    world.destroy(victim.object());
    world.destroy(killer.object());
    frames(1);
  }
}

// recoverSkill adds half of full health and stops at full: 10 + 50 gives 60, while 80 + 50 would
// be 130 and is cut to 100. recover fills up from any of the values tried here.
TEST_F(Zombie, HealingRestoresUpToFullHealthOnlyWhileAlive) {
  struct Case {
    const char* name;
    bool skill;  // recoverSkill (half) or recover (full)
    float before, want;
  };
  const Case cases[] = {
      {"skill from 10", true, 10, 60},
      {"skill from 80 stops at full", true, 80, 100},
      {"recover from 10", false, 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zombie& z = ours(0, {0, 0, 0});
    frames(1);
    // This comes after the first frame, which would overwrite hpTemp with full health.
    z.hpTemp = c.before;
    c.skill ? z.recoverSkill() : z.recover();
    EXPECT_FLOAT_EQ(z.hpTemp, c.want);
    EXPECT_FLOAT_EQ(z.hpShow->HP, c.want);
    EXPECT_TRUE(z.hpShow->bloodPlayDO);
    // Dying: neither heals.
    z.zombieHit(c.want, rival->object().ref());
    ASSERT_TRUE(z.dieDO);
    c.skill ? z.recoverSkill() : z.recover();
    EXPECT_LE(z.hpTemp, 0);
    world.destroy(z.object());
    frames(1);
  }
}

TEST_F(Zombie, PauseStopsWanderingPicksAndTheFall) {
  zombie& walker = ours(0, {0, 0, 0});
  zombie& dying = theirs(0, {0, 0, 10});
  frames(1);
  nextDeathFalls();
  dying.zombieHit(kHP, playerHorde->object().ref());
  const double due = walker.timeTemp;
  const ObjectRef point = walker.targetPoint;
  world.setTimeScale(0);
  // Eight seconds is longer than both the three-second fall and the longest wait of 5 s before a
  // pick, so either would have happened if it ran on unscaled time.
  runFor(8);
  EXPECT_EQ(walker.timeTemp, due);
  EXPECT_TRUE(walker.targetPoint == point);
  EXPECT_TRUE(dying.dieDO);
  EXPECT_FALSE(dying.recoverDO);
  world.setTimeScale(1);
  runFor(5.5);  // past the fall and past any first pick (at most 5 s after the start)
  EXPECT_TRUE(dying.recoverDO);
  EXPECT_NE(walker.timeTemp, due);
}

}  // namespace
}  // namespace horde::test
