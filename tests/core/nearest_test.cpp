// The nearest-object search with a remembered result: tie rule, filter, remembered `closest`.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/nearest.h"
#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using Nearest = CoreTest;

SceneObject& tagged(World& w, const char* name, glm::vec3 pos, const char* tag = "zombie") {
  SceneObject& o = w.createObject(name);
  o.setTag(tag);
  o.transform().setPosition(pos);
  return o;
}

const auto kAny = [](SceneObject&) { return true; };

TEST_F(Nearest, StrictlySmallerWinsSoTheFirstListedKeepsATie) {
  tagged(world, "far", {5, 0, 0});
  SceneObject& first = tagged(world, "first", {0, 0, 2});
  tagged(world, "tied", {2, 0, 0});  // same distance as `first`, listed later
  tagged(world, "other-tag", {0.5f, 0, 0}, "people");
  ObjectRef closest;
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, kAny), &first);
  EXPECT_EQ(closest.get(), &first);
}

TEST_F(Nearest, SkipsFilteredInactiveAndDestroyingObjects) {
  SceneObject& nearInactive = tagged(world, "inactive", {1, 0, 0});
  SceneObject& nearDestroying = tagged(world, "destroying", {1.5f, 0, 0});
  SceneObject& nearRejected = tagged(world, "rejected", {2, 0, 0});
  SceneObject& chosen = tagged(world, "chosen", {3, 0, 0});
  nearInactive.setActive(false);
  world.destroy(nearDestroying);
  ObjectRef closest;
  const auto notRejected = [&](SceneObject& o) { return &o != &nearRejected; };
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, notRejected), &chosen);
}

TEST_F(Nearest, ClosestIsRememberedWhenNothingQualifies) {
  SceneObject& a = tagged(world, "a", {1, 0, 0});
  ObjectRef closest;
  const auto none = [](SceneObject&) { return false; };
  // Never found: null.
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), nullptr);
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, kAny), &a);
  // Nothing qualifies now: the earlier result comes back, even if it would fail the filter.
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), &a);
  // A remembered result is not a bar to beat: a farther object that qualifies replaces it.
  SceneObject& b = tagged(world, "b", {9, 0, 0});
  const auto onlyB = [&](SceneObject& o) { return &o == &b; };
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, onlyB), &b);
  // Once the remembered object is gone the search returns null, not a dangling pointer.
  world.destroy(b);
  frames(1);
  EXPECT_EQ(findNearestRemembered(world, "zombie", {0, 0, 0}, closest, none), nullptr);
}

// ---- the grid gives exactly the full scan's answer ----------------------------------------

// A world where every tag is given a grid, searched both ways on every search.
class NearestGrid : public ::testing::Test {
 protected:
  NearestGrid() { world.setNearestSearch(NearestSearch::Checked); }
  World world{{.echoLog = false, .nearestGridFrom = 1}};
};

// The index's answer (the grid alone) and the full scan's, for a search from `from`.
template <class F>
std::pair<SceneObject*, SceneObject*> bothWays(World& w, const glm::vec3& from, F filter,
                                               const char* tag = "zombie") {
  ObjectRef a, b;
  w.setNearestSearch(NearestSearch::Index);
  SceneObject* indexed = findNearestRemembered(w, tag, from, a, filter);
  w.setNearestSearch(NearestSearch::Scan);
  SceneObject* scanned = findNearestRemembered(w, tag, from, b, filter);
  w.setNearestSearch(NearestSearch::Checked);
  return {indexed, scanned};
}

struct GridCase {
  const char* name;
  // Builds the objects; a first search then builds the grid; `change` runs after it.
  std::function<void(World&)> setup;
  std::function<void(World&)> change;
  glm::vec3 from;
  const char* expected;  // the name of the object found, or null
  std::function<bool(SceneObject&)> filter = [](SceneObject&) { return true; };
};

SceneObject& named(World& w, const char* name) {
  SceneObject* o = w.find(name);
  if (!o) throw std::logic_error(std::string("no object ") + name);
  return *o;
}

const glm::vec3 kNaN(std::numeric_limits<float>::quiet_NaN());

TEST_F(NearestGrid, GivesTheFullScansObjectInEveryCase) {
  const auto none = [](World&) {};
  const GridCase cases[] = {
      {"a tie goes to the first listed, whatever the cells",
       [](World& w) {
         tagged(w, "first", {-3, 0, 0});
         tagged(w, "second", {3, 0, 0});
         tagged(w, "third", {0, 0, 3});
       },
       none,
       {0, 0, 0},
       "first"},
      {"a tie goes to the first listed even when it joined the tag later",
       [](World& w) {
         tagged(w, "early-other", {2, 0, 0}, "people");  // lower serial, tagged zombie later
         tagged(w, "late", {-2, 0, 0});
       },
       [](World& w) { named(w, "early-other").setTag("zombie"); },
       {0, 0, 0},
       "early-other"},
      {"an object moved after the grid was built is found where it is now",
       [](World& w) {
         tagged(w, "near", {1, 0, 0});
         tagged(w, "moves", {50, 0, 50});
       },
       [](World& w) {
         named(w, "moves").transform().setPosition({0.5f, 0, 0});
       },
       {0, 0, 0},
       "moves"},
      {"an object moved away is not found where it was",
       [](World& w) {
         tagged(w, "leaves", {0.5f, 0, 0});
         tagged(w, "stays", {3, 0, 0});
       },
       [](World& w) {
         named(w, "leaves").transform().setLocalPosition({90, 0, 90});
       },
       {0, 0, 0},
       "stays"},
      {"an object created after the grid was built",
       [](World& w) {
         tagged(w, "old", {4, 0, 0});
       },
       [](World& w) {
         tagged(w, "new", {-1, 0, 0});
       },
       {0, 0, 0},
       "new"},
      {"destroyed, deactivated and retagged objects drop out",
       [](World& w) {
         tagged(w, "destroyed", {0.5f, 0, 0});
         tagged(w, "inactive", {0.6f, 0, 0});
         tagged(w, "retagged", {0.7f, 0, 0});
         tagged(w, "kept", {5, 0, 0});
       },
       [](World& w) {
         w.destroy(named(w, "destroyed"));
         named(w, "inactive").setActive(false);
         named(w, "retagged").setTag("people");
       },
       {0, 0, 0},
       "kept"},
      {"a filter that rejects the nearest ones",
       [](World& w) {
         for (int i = 0; i < 20; ++i)
           tagged(w, i == 13 ? "wanted" : "unwanted", {float(i % 5), 0, float(i / 5) * 7});
       },
       none,
       {0, 0, 0},
       "wanted",
       [](SceneObject& o) { return o.name() == "wanted"; }},
      {"height counts in the distance, though the cells are flat",
       [](World& w) {
         tagged(w, "above", {0, 10, 0});
         tagged(w, "aside", {3, 0, 3});
       },
       none,
       {0, 0, 0},
       "aside"},
      {"a child follows its parent's moves",
       [](World& w) {
         SceneObject& parent = w.createObject("parent");
         parent.transform().setPosition({80, 0, 80});
         SceneObject& child = w.createObject("child", &parent);
         child.setTag("zombie");
         tagged(w, "root", {2, 0, 0});
       },
       [](World& w) {
         named(w, "parent").transform().setPosition({0, 0, 0});
       },
       {0, 0, 0},
       "child"},
      {"objects far outside the grid, and a search from far outside it",
       [](World& w) {
         tagged(w, "a", {0, 0, 0});
         tagged(w, "b", {10, 0, 10});
         tagged(w, "far", {1e7f, 0, 1e7f});
       },
       none,
       {2e7f, 0, 2e7f},
       "far"},
      {"an object at a NaN or infinite place is never chosen",
       [](World& w) {
         tagged(w, "nan", kNaN);
         tagged(w, "inf", {std::numeric_limits<float>::infinity(), 0, 0});
         tagged(w, "real", {30, 0, 0});
       },
       none,
       {29, 0, 0},
       "real"},
      {"a NaN origin chooses nothing",
       [](World& w) {
         tagged(w, "a", {0, 0, 0});
       },
       none, kNaN, nullptr},
      {"a distance too large for a float chooses nothing",
       [](World& w) {
         tagged(w, "huge", {3e38f, 0, 0});
       },
       none,
       {-3e38f, 0, 0},
       nullptr},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w{{.echoLog = false, .nearestGridFrom = 1}};
    c.setup(w);
    bothWays(w, c.from, c.filter);  // builds the grid
    c.change(w);
    const auto [indexed, scanned] = bothWays(w, c.from, c.filter);
    EXPECT_EQ(indexed, scanned);
    if (c.expected) {
      ASSERT_NE(indexed, nullptr);
      EXPECT_EQ(indexed->name(), c.expected);
    } else {
      EXPECT_EQ(indexed, nullptr);
    }
  }
}

TEST_F(NearestGrid, KeepsTheRememberedResultWhenNothingQualifies) {
  for (int i = 0; i < 60; ++i) tagged(world, "z", {float(i), 0, 0});
  SceneObject& first = *world.findFirstWithTag("zombie");
  world.setNearestSearch(NearestSearch::Index);
  ObjectRef closest;
  EXPECT_EQ(findNearestRemembered(world, "zombie", {-1, 0, 0}, closest, kAny), &first);
  const auto none = [](SceneObject&) { return false; };
  EXPECT_EQ(findNearestRemembered(world, "zombie", {30, 0, 0}, closest, none), &first);
  EXPECT_EQ(findNearestRemembered(world, "zombie", kNaN, closest, kAny), &first);
}

// Random worlds with clustered objects on whole-number places (many ties) that move, come, go,
// change tag, parent and activity between searches from anywhere; every search is run both
// ways and must agree.
TEST_F(NearestGrid, AgreesWithTheFullScanThroughRandomChanges) {
  Random rnd(2024);
  std::vector<ObjectRef> all;
  auto place = [&]() -> glm::vec3 {
    const float cx = float(rnd.range(0, 3)) * 40 - 40, cz = float(rnd.range(0, 3)) * 40 - 40;
    return {cx + float(rnd.range(-8, 9)), float(rnd.range(0, 2)), cz + float(rnd.range(-8, 9))};
  };
  auto create = [&] {
    SceneObject& o = tagged(world, "z", place(), rnd.range(0, 4) ? "zombie" : "people");
    all.push_back(o.ref());
  };
  for (int i = 0; i < 400; ++i) create();
  const auto oddOut = [](SceneObject& o) { return o.id() % 2 == 0; };
  auto pick = [&]() -> SceneObject* {
    return all[static_cast<size_t>(rnd.range(0, static_cast<int>(all.size())))].get();
  };
  for (int round = 0; round < 3000; ++round) {
    const int what = rnd.range(0, 100);
    SceneObject* o = pick();
    if (what < 40) {
      if (o) o->transform().setPosition(place());
    } else if (what < 45) {
      create();
    } else if (what < 48) {
      if (o) world.destroy(*o);
    } else if (what < 51) {
      if (o) o->setActive(!o->activeSelf());
    } else if (what < 54) {
      if (o) o->setTag(o->tag() == "zombie" ? "people" : "zombie");
    } else if (what < 56) {
      SceneObject* p = pick();
      if (o && p != o) o->transform().setParent(p ? &p->transform() : nullptr);
    } else if (what < 58) {
      world.frame(0.02);  // the destroyed go
    } else {
      glm::vec3 from = what < 59 ? glm::vec3(500, 0, -500) : place();
      if (what == 59) from = kNaN;
      ObjectRef closest;
      findNearestRemembered(world, what % 2 ? "zombie" : "people", from, closest,
                            what % 3 ? kAny : oddOut);
    }
  }
  EXPECT_GT(world.nearestStats().checked, 800u);
  EXPECT_EQ(world.nearestStats().mismatches, 0u);
}

// ---- searches that skip a group -------------------------------------------------------------

// An object's group, as a zombie's horde.
struct Member : Component {
  ObjectRef group;
  static void describe(ClassBuilder<Member>& b) { b.field("group", &Member::group); }
};

const ObjectRef* groupOf(const SceneObject& o) {
  const Member* m = o.getComponent<Member>();
  return m ? &m->group : nullptr;
}

// Objects of `skipped` are refused, as the rule for a search that skips them demands.
auto outside(const ObjectRef& skipped) {
  return [skipped](SceneObject& o) {
    const Member* m = o.getComponent<Member>();
    return !(m && m->group == skipped);
  };
}

// The grid's and the full scan's answer to a search skipping `skipped`.
std::pair<SceneObject*, SceneObject*> bothWaysOutside(World& w, const glm::vec3& from,
                                                      const ObjectRef& skipped) {
  ObjectRef a, b;
  w.setNearestSearch(NearestSearch::Index);
  SceneObject* indexed =
      findNearestOutside(w, "zombie", from, a, groupOf, skipped, outside(skipped));
  w.setNearestSearch(NearestSearch::Scan);
  SceneObject* scanned =
      findNearestOutside(w, "zombie", from, b, groupOf, skipped, outside(skipped));
  w.setNearestSearch(NearestSearch::Checked);
  return {indexed, scanned};
}

// A near object of the skipped group `a` and a far one of group `b`; after a first search has
// filed them, the near one changes group, with notice or unannounced before a step begins.
TEST_F(NearestGrid, AnObjectThatChangesGroupIsFoundByItsNewGroup) {
  struct Case {
    const char* name;
    bool nearFrom;  // the near object's group before and after: a (true) or b
    bool nearTo;
    bool announced;  // nearestRegrouped is called; otherwise a step runs before the search
    const char* expected;
  };
  const Case cases[] = {
      {"leaves the skipped group, announced", true, false, true, "near"},
      {"leaves the skipped group, unannounced", true, false, false, "near"},
      {"joins the skipped group, announced", false, true, true, "far"},
      {"joins the skipped group, unannounced", false, true, false, "far"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w{{.echoLog = false, .nearestGridFrom = 1}};
    w.classes().add<Member>("Member");
    const ObjectRef ga = w.createObject("a").ref(), gb = w.createObject("b").ref();
    SceneObject& near = tagged(w, "near", {1, 0, 0});
    SceneObject& far = tagged(w, "far", {40, 0, 0});
    near.addComponent<Member>().group = c.nearFrom ? ga : gb;
    far.addComponent<Member>().group = gb;
    for (int i = 0; i < 30; ++i)  // the skipped group around the searcher
      tagged(w, "crowd", {float(i % 6), 0, float(i / 6)}).addComponent<Member>().group = ga;
    bothWaysOutside(w, {0, 0, 0}, ga);  // files every object by its group
    near.getComponent<Member>()->group = c.nearTo ? ga : gb;
    if (c.announced) {
      w.nearestRegrouped(near);
    } else {
      const uint64_t step = w.stepCount();
      w.frame(0.02);
      ASSERT_GT(w.stepCount(), step);
    }
    const auto [indexed, scanned] = bothWaysOutside(w, {0, 0, 0}, ga);
    EXPECT_EQ(indexed, scanned);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->name(), c.expected);
  }
}

// An object the grid filed in a cell moves a little toward the searcher, less than the drift
// that keeps it in that cell, and ends nearer than anything in the cells searched first: the
// search must look that far past the rings and the groups' boxes. A grid of objects 10 apart
// makes cells of about 12.7 (drift 6.4); a row 3 apart makes cells of 5.4 (drift 2.7).
TEST_F(NearestGrid, AnObjectThatStaysInItsCellWhileMovingIsFoundWhereItIs) {
  struct Case {
    const char* name;
    bool grouped;       // the grid and the row are two groups, searched with a third skipped
    glm::vec3 filed;    // where the moving object is when the grid is built
    glm::vec3 movedTo;  // and where it is searched for
  };
  const Case cases[] = {
      {"past the ring that holds the best found", false, {52, 0, 44}, {47, 0, 44}},
      {"out of its group's box", true, {52, 0, 44}, {49.5f, 0, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w{{.echoLog = false, .nearestGridFrom = 1}};
    w.classes().add<Member>("Member");
    const ObjectRef lattice = w.createObject("lattice").ref(), row = w.createObject("row").ref(),
                    nobody = w.createObject("nobody").ref();
    auto join = [&](SceneObject& o, const ObjectRef& g) {
      if (c.grouped) o.addComponent<Member>().group = g;
    };
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) join(tagged(w, "lattice", {10.0f * i, 0, 10.0f * j}), lattice);
    SceneObject& mover = tagged(w, "mover", c.filed);
    join(mover, row);
    if (c.grouped)
      for (int k = 1; k < 10; ++k) join(tagged(w, "row", {52.0f + 3 * k, 0, 44}), row);
    // Only the mover and the lattice's (40, 40), 5.66 from the searcher, are accepted.
    const auto two = [&](SceneObject& o) {
      return &o == &mover || o.transform().position() == glm::vec3(40, 0, 40);
    };
    const glm::vec3 from(44, 0, 44);
    ObjectRef closest;
    auto search = [&] {
      return c.grouped ? findNearestOutside(w, "zombie", from, closest, groupOf, nobody, two)
                       : findNearestRemembered(w, "zombie", from, closest, two);
    };
    w.setNearestSearch(NearestSearch::Index);
    search();  // builds the grid
    mover.transform().setPosition(c.movedTo);
    EXPECT_EQ(search(), &mover);
  }
}

// Random worlds of grouped objects (some without a group, some gaining one late) that nudge
// within their cell or jump, change group with notice or unannounced before a step, and are
// searched with and without a skipped group from anywhere: every search agrees with the scan.
TEST_F(NearestGrid, AgreesWithTheFullScanWhenSearchesSkipAGroup) {
  world.classes().add<Member>("Member");
  Random rnd(77);
  std::vector<ObjectRef> groups{ObjectRef()};  // an unset group is a group too
  for (int i = 0; i < 4; ++i) groups.push_back(world.createObject("group").ref());
  auto anyGroup = [&] { return groups[static_cast<size_t>(rnd.range(0, 5))]; };
  std::vector<ObjectRef> all;
  auto place = [&]() -> glm::vec3 {
    const float cx = float(rnd.range(0, 3)) * 30 - 30, cz = float(rnd.range(0, 3)) * 30 - 30;
    return {cx + float(rnd.range(-8, 9)), float(rnd.range(0, 2)), cz + float(rnd.range(-8, 9))};
  };
  auto create = [&] {
    SceneObject& o = tagged(world, "z", place());
    if (rnd.range(0, 8)) o.addComponent<Member>().group = anyGroup();
    all.push_back(o.ref());
  };
  for (int i = 0; i < 400; ++i) create();
  auto pick = [&]() -> SceneObject* {
    return all[static_cast<size_t>(rnd.range(0, static_cast<int>(all.size())))].get();
  };
  size_t unannounced = 0;
  for (int round = 0; round < 4000; ++round) {
    const int what = rnd.range(0, 100);
    SceneObject* o = pick();
    Member* m = o ? o->getComponent<Member>() : nullptr;
    if (what < 30) {
      // A step's move: a quarter to two units, often staying in the cell.
      if (o) {
        const glm::vec3 d(float(rnd.range(-8, 9)) * 0.25f, 0, float(rnd.range(-8, 9)) * 0.25f);
        o->transform().setPosition(o->transform().position() + d);
      }
    } else if (what < 38) {
      if (o) o->transform().setPosition(place());
    } else if (what < 46) {
      if (m) {
        m->group = anyGroup();
        world.nearestRegrouped(*o);
      }
    } else if (what < 49) {
      if (m) {
        m->group = anyGroup();
        ++unannounced;
        world.frame(0.02);  // unannounced: found before the next step's searches
      }
    } else if (what < 51) {
      if (o && !m) o->addComponent<Member>().group = anyGroup();
    } else if (what < 53) {
      create();
    } else if (what < 55) {
      if (o) world.destroy(*o);
    } else if (what < 57) {
      if (o) o->setActive(!o->activeSelf());
    } else if (what < 58) {
      world.frame(0.02);
    } else {
      const glm::vec3 from = what < 60 ? glm::vec3(300, 0, -300) : place();
      ObjectRef closest;
      const ObjectRef skipped = anyGroup();
      const auto evenOnly = [skipped](SceneObject& c) {
        return outside(skipped)(c) && c.id() % 2 == 0;
      };
      if (what % 4 == 0)
        findNearestRemembered(world, "zombie", from, closest, kAny);
      else if (what % 4 == 1)
        findNearestOutside(world, "zombie", from, closest, groupOf, skipped, evenOnly);
      else
        findNearestOutside(world, "zombie", from, closest, groupOf, skipped, outside(skipped));
    }
  }
  EXPECT_GT(unannounced, 50u);
  EXPECT_GT(world.nearestStats().checked, 1000u);
  EXPECT_EQ(world.nearestStats().mismatches, 0u);
}

TEST_F(NearestGrid, AMismatchIsCountedAndLogged) {
  // With filters that only read, the two never differ; one that accepts only its very first
  // call (made by the grid, which searches first) makes them.
  for (int i = 0; i < 3; ++i) tagged(world, "z", {float(i), 0, 0});
  int calls = 0;
  ObjectRef closest;
  const size_t mark = world.log().size();
  findNearestRemembered(world, "zombie", {0, 0, 0}, closest,
                        [&](SceneObject&) { return calls++ == 0; });
  EXPECT_EQ(world.nearestStats().checked, 1u);
  EXPECT_EQ(world.nearestStats().mismatches, 1u);
  bool logged = false;
  for (const LogLine& l : world.log().since(mark))
    logged |= l.level == LogLevel::Error && l.text.find("the full scan finds") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace horde::test
