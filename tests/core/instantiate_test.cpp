// Templates and copies: building, loading, instantiating and destroying.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A unit with references into its own tree (eyes, weapon) and out of it (home).
struct Unit : Component {
  // createdAt is not listed: it is no part of a template's data, since onCreated fills it in on
  // each copy.
  static void describe(ClassBuilder<Unit>& b) {
    b.field("hp", &Unit::hp)
        .field("eyes", &Unit::eyes)
        .field("weapon", &Unit::weapon)
        .field("home", &Unit::home)
        .field("squad", &Unit::squad);
  }
  // Keeps the position as it is while the hook runs, so a test can tell whether a copy was placed
  // before its hooks or moved afterwards.
  void onCreated() override {
    note(object().name() + ".created");
    createdAt = transform().position();
  }
  int hp = 0;
  ObjectRef eyes;
  CompRef<Unit> weapon;
  ObjectRef home;
  std::vector<ObjectRef> squad;
  glm::vec3 createdAt{0};
};

class Templates : public CoreTest {
 protected:
  // Unit has to be registered before it is added below; Recorder already is, by the CoreTest
  // constructor. home is an ordinary scene object, so it is the one live object when a test
  // begins, while tmpl, head and arm belong to the template.
  Templates() {
    world.classes().add<Unit>("Unit");
    home = &world.createObject("home");
    tmpl = &world.createTemplate("units/zombie");
    tmpl->setTag("Zombie");
    tmpl->transform().setLocalPosition({1, 2, 3});
    head = &world.createObject("head", tmpl);
    arm = &world.createObject("arm", tmpl);
    // An inactive child lets the tests check that a copy keeps the flag and that the child's
    // created hook is held back.
    arm->setActive(false);
    arm->transform().setLocalScale({2, 2, 2});
    Unit& body = tmpl->addComponent<Unit>();
    Unit& weapon = arm->addComponent<Unit>();
    body.hp = 7;
    body.eyes = head->ref();
    body.weapon = CompRef<Unit>(&weapon);
    body.home = home->ref();
    // One entry points into the copied tree and one out of it, so a copy must treat each element
    // of the list separately: the first is redirected to the copy's own head, the second is kept.
    body.squad = {head->ref(), home->ref()};
    tmpl->addComponent<Recorder>();
  }
  SceneObject* home;
  SceneObject* tmpl;
  SceneObject* head;
  SceneObject* arm;
};

// The template has a tag, an id, a Unit and a Recorder, so hooks or lookups that reached it would
// show up here as journal lines or as results. It can be had by its path through loadTemplate, but
// not by name, tag or id.
TEST_F(Templates, TemplateIsLoadableButLivesOutsideTheScene) {
  EXPECT_EQ(world.loadTemplate("units/zombie"), tmpl);
  EXPECT_EQ(tmpl->name(), "zombie");
  EXPECT_TRUE(tmpl->isTemplate());
  EXPECT_TRUE(head->isTemplate());
  frames(3);
  EXPECT_THAT(journal(), IsEmpty());  // no hooks, not even created
  EXPECT_EQ(world.find("zombie"), nullptr);
  EXPECT_EQ(world.find("zombie/head"), nullptr);
  EXPECT_THAT(world.findWithTag("Zombie"), IsEmpty());
  EXPECT_EQ(world.findFirstWithTag("Zombie"), nullptr);
  EXPECT_THAT(world.objects(), ElementsAre(home));
  EXPECT_EQ(world.objectCount(), 1u);
  EXPECT_EQ(world.findById(tmpl->id()), nullptr);
}

TEST_F(Templates, CopyHasTheFieldsAndReferencesIntoItsOwnTree) {
  SceneObject& copy = world.instantiate(*tmpl);
  EXPECT_FALSE(copy.isTemplate());
  EXPECT_EQ(copy.name(), "zombie");
  EXPECT_EQ(copy.tag(), "Zombie");
  EXPECT_EQ(copy.transform().localPosition(), glm::vec3(1, 2, 3));
  ASSERT_EQ(copy.children().size(), 2u);
  SceneObject* copyHead = copy.findChild("head");
  SceneObject* copyArm = copy.findChild("arm");
  ASSERT_TRUE(copyHead && copyArm);
  EXPECT_FALSE(copyArm->activeSelf());
  EXPECT_EQ(copyArm->transform().localScale(), glm::vec3(2, 2, 2));

  const Unit& body = *copy.getComponent<Unit>();
  EXPECT_EQ(body.hp, 7);
  EXPECT_EQ(body.eyes.get(), copyHead);
  EXPECT_EQ(body.weapon.get(), copyArm->getComponent<Unit>());
  EXPECT_EQ(body.home.get(), home);  // outside the copied tree: unchanged
  EXPECT_THAT(body.squad, ElementsAre(copyHead->ref(), home->ref()));
  // The template keeps its own references.
  const Unit& original = *tmpl->getComponent<Unit>();
  EXPECT_EQ(original.eyes.get(), head);
  EXPECT_EQ(original.weapon.get(), arm->getComponent<Unit>());
}

TEST_F(Templates, CopysCreatedHooksRunAtOnceForItsActiveObjects) {
  SceneObject& copy = world.instantiate(*tmpl, {5, 0, 5}, quatFromEuler({0, 90, 0}));
  // The inactive arm waits for its activation.
  EXPECT_THAT(journal(), ElementsAre("zombie.created", "zombie.created"));
  EXPECT_EQ(copy.getComponent<Unit>()->createdAt, glm::vec3(5, 0, 5));  // placed first
  copy.findChild("arm")->setActive(true);
  EXPECT_THAT(journal(), ElementsAre("zombie.created", "zombie.created", "arm.created"));
  EXPECT_EQ(world.findWithTag("Zombie"), std::vector<SceneObject*>{&copy});
}

// The source here is a live copy whose hp was changed to 3, so the new copy must take the current
// value and not the template's 7. Its eyes must lead to its own head, not to that of the first
// copy.
TEST_F(Templates, CopyOfALiveObjectUnderAParent) {
  SceneObject& first = world.instantiate(*tmpl);
  first.getComponent<Unit>()->hp = 3;
  SceneObject& second = world.instantiate(first, home);
  EXPECT_EQ(second.parent(), home);
  EXPECT_EQ(second.getComponent<Unit>()->hp, 3);
  EXPECT_EQ(second.getComponent<Unit>()->eyes.get(), second.findChild("head"));
  EXPECT_EQ(world.find("home/zombie"), &second);
}

// The new copy becomes a child of the very tree being copied. It must hold just the head and the
// arm, not itself, so it has 2 children, and the source goes from 2 to 3.
TEST_F(Templates, CopyPlacedUnderItsOwnSourceCopiesTheTreeOnce) {
  SceneObject& live = world.instantiate(*tmpl);
  SceneObject& copy = world.instantiate(live, &live);
  EXPECT_EQ(copy.parent(), &live);
  EXPECT_EQ(copy.children().size(), 2u);
  EXPECT_EQ(live.children().size(), 3u);
}

// Makes a copy of the "units/ghost" template under its object when created.
struct Spawner : Component {
  static void describe(ClassBuilder<Spawner>&) {}
  // The note comes before the copy is made, so the journal shows "<name>.spawner" ahead of the
  // nested ghost's own created line. Without a "units/ghost" template the hook only writes its
  // note.
  void onCreated() override {
    note(object().name() + ".spawner");
    if (SceneObject* ghost = world().findTemplate("units/ghost"))
      world().instantiate(*ghost, &object());
  }
};

TEST_F(Templates, CreatedHooksThatMakeCopiesLeaveTheOuterCopyWhole) {
  world.classes().add<Spawner>("Spawner");
  world.createTemplate("units/ghost").addComponent<Recorder>();
  SceneObject& pack = world.createTemplate("units/pack");
  SceneObject& a = world.createObject("a", &pack);
  SceneObject& b = world.createObject("b", &pack);
  pack.addComponent<Spawner>();
  // Added after the Spawner, so "pack.created" comes after "ghost.created" and shows that the
  // outer object's remaining hooks still run once a nested copy has been made.
  pack.addComponent<Recorder>();
  a.addComponent<Spawner>();
  a.addComponent<Recorder>();
  b.addComponent<Recorder>();
  SceneObject& copy = world.instantiate(pack, {1, 0, 0}, glm::quat(1, 0, 0, 0));
  // Each nested copy is made and created inside the outer one's hooks; the outer copy's own
  // objects all still get theirs, in order.
  EXPECT_THAT(journal(), ElementsAre("pack.spawner", "ghost.created", "pack.created", "a.spawner",
                                     "ghost.created", "a.created", "b.created"));
  // The children are a, b and the ghost. The ghost is last because the hooks run only once the
  // outer copy has its own children. The ghost made by a's Spawner hangs under a, which therefore
  // has one child.
  ASSERT_EQ(copy.children().size(), 3u);
  EXPECT_EQ(copy.children()[2]->name(), "ghost");
  ASSERT_NE(copy.findChild("a"), nullptr);
  EXPECT_EQ(copy.findChild("a")->children().size(), 1u);
}

// A frame is 1/60 s by default, so the delay of 0.5 s takes 30 frames of game time. The 100 frames
// at time scale 0 add nothing; after 29 running frames about 0.483 s have passed and the copy is
// still there, and the 30th removes it along with its child.
TEST_F(Templates, DelayedDestroyFollowsGameTime) {
  SceneObject& copy = world.instantiate(*tmpl);
  const ObjectRef ref = copy.ref();
  const ObjectRef child = copy.findChild("head")->ref();
  world.destroy(copy, 0.5);
  world.setTimeScale(0);
  frames(100);
  EXPECT_TRUE(ref);
  world.setTimeScale(1);
  frames(29);
  EXPECT_TRUE(ref);
  EXPECT_FALSE(copy.destroying());
  frames(1);  // reaches 0.5 s
  EXPECT_FALSE(ref);
  EXPECT_FALSE(child);
  EXPECT_EQ(world.loadTemplate("units/zombie"), tmpl);  // the template is untouched
}

// At 1/60 s a frame, 6 frames reach the 0.1 s of the second request, while the first would need
// 300. A later request with a shorter delay must therefore replace the longer one.
TEST_F(Templates, EarlierDestroyWins) {
  SceneObject& copy = world.instantiate(*tmpl);
  const ObjectRef ref = copy.ref();
  world.destroy(copy, 5);
  world.destroy(copy, 0.1);
  frames(6);
  EXPECT_FALSE(ref);
}

// Builds templates on request and counts how often it was asked.
struct FakeTemplates : TemplateSource {
  SceneObject* loadTemplate(World& world, std::string_view path) override {
    // Counted before the throw below, so a failed attempt adds to the total too.
    ++loads;
    if (path == "broken") throw std::runtime_error("template 'broken' is unreadable");
    SceneObject& t = world.createTemplate(std::string(path));
    world.createObject("part", &t);
    return &t;
  }
  int loads = 0;
};

// A load without a source returns null and writes an error, but does not keep the same path from
// loading once a source is set. A second load of that path gets the same object without asking the
// source again. An exception from the source reaches the caller as null, with its message in the
// log.
TEST_F(Templates, TemplateSourceIsAskedOnceAndFailuresAreErrorLines) {
  size_t mark = world.log().size();
  EXPECT_EQ(world.loadTemplate("units/runner"), nullptr);
  EXPECT_TRUE(errorSince(mark, "no template source"));

  FakeTemplates source;
  world.setTemplateSource(&source);
  SceneObject* runner = world.loadTemplate("units/runner");
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(world.loadTemplate("units/runner"), runner);
  EXPECT_EQ(source.loads, 1);
  EXPECT_NE(runner->findChild("part"), nullptr);

  // Taken anew, so the earlier "no template source" error is not among the lines searched.
  mark = world.log().size();
  EXPECT_EQ(world.loadTemplate("broken"), nullptr);
  EXPECT_TRUE(errorSince(mark, "unreadable"));
}

TEST_F(Templates, APreloadIsQuietAndLeavesFailuresToTheFirstUse) {
  EXPECT_FALSE(world.preloadTemplate("units/runner"));  // no source yet

  FakeTemplates source;
  world.setTemplateSource(&source);
  size_t mark = world.log().size();
  EXPECT_TRUE(world.preloadTemplate("units/runner"));
  EXPECT_FALSE(world.preloadTemplate("broken"));
  // An unchanged log size means that neither the preload that worked nor the one that threw wrote
  // a line of any level.
  EXPECT_EQ(world.log().size(), mark);

  // The preloaded template is the one a use gets, with no second build.
  EXPECT_NE(world.loadTemplate("units/runner"), nullptr);
  // One request for the runner's preload and one for the broken one; the use just above added
  // none. The retry of "broken" below makes it 3.
  EXPECT_EQ(source.loads, 2);
  // The failed one is tried again at its use, which reports it.
  EXPECT_EQ(world.loadTemplate("broken"), nullptr);
  EXPECT_TRUE(errorSince(mark, "unreadable"));
  EXPECT_EQ(source.loads, 3);
}

}  // namespace
}  // namespace horde::test
