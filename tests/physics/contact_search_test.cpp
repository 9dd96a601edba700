// Our contact search against Bullet's own pair cache and manifolds: the same scripted scenes,
// run once with each, must give the same trigger entries in the same order, step by step, and
// the same ray and overlap query results.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/internal/reference_contacts.h"
#include "tests/physics/physics_test_support.h"

namespace horde::test {
namespace {

struct SceneCase {
  const char* name;
  unsigned seed;
  glm::vec3 offset;  // far from the origin, floats round coarser
  float area;        // side of the square the colliders start in
  int colliders;
  bool lattice;  // start on a 1 m lattice with half-metre radii: many touch exactly
  bool ground;   // two huge overlapping slabs under it all, one a trigger
  bool strays;   // every 40th collider far off: the grid hashes its cells instead of laying
                 // them out over the colliders' bounding box
};

// The whole run as text: every step's entries, then the touching pair count.
std::vector<std::string> runScene(const SceneCase& sc, bool reference) {
  heard().clear();
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  world.classes().add<Listener>("Listener");
  auto physics =
      reference ? physics_detail::ReferenceContacts::install(world) : installPhysics(world);
  std::mt19937 rng(sc.seed);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  auto chance = [&](float p) { return uniform(0, 1) < p; };

  std::vector<SceneObject*> objects;
  int made = 0;
  auto make = [&] {
    SceneObject* parent =
        !objects.empty() && chance(0.1f) ? objects[rng() % objects.size()] : nullptr;
    SceneObject& o = world.createObject("o" + std::to_string(made), parent);
    glm::vec3 at = sc.lattice ? glm::vec3(static_cast<float>(made % 12), 0.0f,
                                          static_cast<float>(made / 12 % 12))
                              : glm::vec3(uniform(0, sc.area), uniform(0, 2), uniform(0, sc.area));
    // A few strays far off stretch the grid past its cell budget: its cells grow.
    if (sc.strays && made % 40 == 39) at += glm::vec3(1500, 0, -900);
    ++made;
    o.transform().setLocalPosition(parent ? glm::vec3(uniform(-1, 1), 0, uniform(-1, 1))
                                          : sc.offset + at);
    if (chance(0.2f))
      o.transform().setLocalRotation(
          glm::quat(glm::vec3(uniform(0, 3), uniform(0, 3), uniform(0, 3))));
    if (chance(0.15f)) o.transform().setLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), 1});
    const int colliders = chance(0.15f) ? 2 : 1;
    for (int k = 0; k < colliders; ++k) {
      Collider* c = nullptr;
      const float kind = uniform(0, 1);
      if (sc.lattice || kind < 0.35f) {
        auto& s = o.addComponent<SphereCollider>();
        s.radius = sc.lattice ? 0.5f : uniform(0.05f, 0.8f);
        c = &s;
      } else if (kind < 0.8f) {
        auto& s = o.addComponent<CapsuleCollider>();
        s.radius = uniform(0.05f, 0.6f);
        s.height = uniform(0, 3);
        s.direction = chance(0.7f) ? Axis::Y : static_cast<Axis>(rng() % 3);
        c = &s;
      } else {
        auto& s = o.addComponent<BoxCollider>();
        s.size = chance(0.1f) ? glm::vec3(uniform(5, 20), 0.5f, uniform(5, 20))
                              : glm::vec3(uniform(0.1f, 2), uniform(0.1f, 2), uniform(0.1f, 2));
        c = &s;
      }
      c->isTrigger = chance(0.6f);
      if (k == 1) c->center = {uniform(-0.5f, 0.5f), uniform(-0.5f, 0.5f), 0};
    }
    o.addComponent<Listener>();
    objects.push_back(&o);
  };
  if (sc.ground)
    for (int k = 0; k < 2; ++k) {
      SceneObject& slab = world.createObject("ground" + std::to_string(k));
      slab.transform().setLocalPosition(sc.offset +
                                        glm::vec3(0.5f * sc.area, 0.05f * k, 0.5f * sc.area));
      slab.transform().setLocalRotation(glm::quat(glm::vec3(0, 0.3f * k, 0)));
      auto& b = slab.addComponent<BoxCollider>();
      b.size = {300, 0.2f, 300};
      b.isTrigger = k == 0;
      slab.addComponent<Listener>();
    }
  for (int i = 0; i < sc.colliders; ++i) make();

  std::vector<std::string> out;
  for (int s = 0; s < 120; ++s) {
    for (size_t i = 0; i < objects.size(); ++i) {
      SceneObject& o = *objects[i];
      if (chance(0.5f)) {
        const float d = sc.lattice ? 0.05f : 0.15f;
        o.transform().setLocalPosition(o.transform().localPosition() +
                                       glm::vec3(uniform(-d, d), 0, uniform(-d, d)));
      }
      if (chance(0.02f)) o.transform().setLocalRotation(glm::quat(glm::vec3(0, uniform(0, 6), 0)));
      if (chance(0.01f)) o.setActive(!o.activeSelf());
      if (chance(0.01f)) {
        auto cs = o.getComponents<Collider>();
        Collider& c = *cs[rng() % cs.size()];
        if (chance(0.5f))
          c.setEnabled(!c.enabled());
        else
          c.isTrigger = !c.isTrigger;
      }
    }
    if (chance(0.1f) && !objects.empty()) {
      const size_t k = rng() % objects.size();
      SceneObject* gone = objects[k];
      // Its children go with it.
      std::erase_if(objects, [&](SceneObject* o) {
        for (SceneObject* p = o; p; p = p->parent())
          if (p == gone) return true;
        return false;
      });
      world.destroy(*gone);
      make();
    }
    world.frame(world.fixedDeltaTime());
    out.push_back("step " + std::to_string(s) + ": " +
                  std::to_string(physics->stats().touchingPairs) + " touching");
    for (std::string& line : heard()) out.push_back(std::move(line));
    heard().clear();
    // Queries go through the same colliders: what they meet, and where, to the last bit.
    if (s % 4 == 0) {
      const glm::vec3 from =
          sc.offset + glm::vec3(uniform(-2, sc.area + 2), uniform(-1, 3), uniform(-2, sc.area + 2));
      const glm::vec3 to =
          sc.offset + glm::vec3(uniform(0, sc.area), uniform(0, 2), uniform(0, sc.area));
      std::string line = "ray:";
      for (const RayHit& h : physics->raycastAll(from, to - from, 50, chance(0.5f))) {
        char at[96];
        std::snprintf(at, sizeof at, " %s@%a,%a,%a", h.object->name().c_str(), h.distance,
                      h.normal.x, h.point.z);
        line += at;
      }
      out.push_back(line);
      line = "overlap:";
      for (Collider* c : physics->overlapSphere(to, uniform(0.1f, 2), chance(0.5f)))
        line += " " + c->object().name();
      out.push_back(line);
    }
  }
  return out;
}

void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

class ContactSearch : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ContactSearch, GivesBulletsEntriesStepByStep) {
  const std::vector<std::string> expected = runScene(GetParam(), true);
  const std::vector<std::string> got = runScene(GetParam(), false);
  size_t entries = 0;
  for (const std::string& line : expected) entries += line.rfind("step ", 0) != 0;
  EXPECT_GT(entries, 100u);  // the scene does exercise entries
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ContactSearch,
    ::testing::Values(
        SceneCase{"Crowded", 1, {0, 0, 0}, 10, 150, false, false, true},
        SceneCase{"CrowdedFarAway", 2, {3000, 20, -2500}, 10, 150, false, false, true},
        SceneCase{"SparseOnTheGround", 3, {-40, 0, 40}, 40, 200, false, true, true},
        SceneCase{"CrowdedOnTheGroundNoStrays", 6, {-300, 0, -200}, 12, 200, false, true, false},
        SceneCase{"TouchingExactly", 4, {0, 0, 0}, 0, 144, true, false, false},
        SceneCase{"TouchingExactlyFarAway", 5, {512, 0, 256}, 0, 144, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace horde::test
