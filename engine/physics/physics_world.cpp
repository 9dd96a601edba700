#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include "engine/physics/internal/bullet.h"

#include "engine/core/block_pool.h"
#include "engine/physics/internal/bullet_shapes.h"
#include "engine/physics/internal/contact_grid.h"
#include "engine/physics/internal/reference_contacts.h"

namespace horde {

namespace {

constexpr float kMinExtent = 1e-4f;    // a zero-sized shape still has a tiny body
constexpr float kMaxRayLength = 1e5f;  // 100 km: far beyond any scene, still float-precise
constexpr int kPoolSize = 8192;        // contact manifolds and algorithms held without the heap

bool switchedOn(const Collider& c) {
  const SceneObject& o = c.object();
  return c.enabled() && o.activeInHierarchy() && !o.destroying();
}

btVector3 toBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

physics_detail::VolumeKind volumeKind(ColliderShape s) {
  switch (s) {
    case ColliderShape::Sphere:
      return physics_detail::VolumeKind::Sphere;
    case ColliderShape::Capsule:
      return physics_detail::VolumeKind::Capsule;
    case ColliderShape::Box:
      break;
  }
  return physics_detail::VolumeKind::Box;
}

btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
  return info;
}

}  // namespace

struct PhysicsWorld::Impl {
  // Bullet's side of a collider: its shape and collision object stay put while the slot's
  // hot data below moves about in a packed array. Our own contact search makes it only for the
  // few colliders Bullet is asked about (a near touch, a ray, an overlap query). It is one
  // pooled block with every shape kind in it, so a slot that changes kind keeps it.
  struct Bullet : PooledObject {
    btSphereShape sphere{0.5f};
    physics_detail::CapsuleShape capsule;
    physics_detail::BoxShape box;
    btCollisionObject object;
    btCollisionShape* shape(ColliderShape kind) {
      switch (kind) {
        case ColliderShape::Sphere:
          return &sphere;
        case ColliderShape::Capsule:
          return &capsule;
        case ColliderShape::Box:
          break;
      }
      return &box;
    }
  };
  // What every step reads of a collider, packed by slot.
  struct Body {
    Collider* collider = nullptr;
    SceneObject* owner = nullptr;  // the collider's object, known without reaching the collider
    uint32_t gen = 1;      // changes whenever the collider leaves: old pairs no longer match
    uint32_t order = 0;    // index of the collider among its object's components
    uint64_t entered = 0;  // when it last entered: Bullet orders a pair's two sides by it
    uint64_t objectId = 0;
    ColliderShape kind = ColliderShape::Sphere;
    bool inWorld = false;  // taking part (Bullet's world holds it only for its contact search)
    bool trigger = false;  // as entered into the collision world
    bool placed = false;   // the pose below is valid
    bool dirty = false;    // moved since the last step's contact search
    bool badSize = false;  // the error line for a negative size was written
    bool moved = false;    // dirty as this step's contact search began
    bool stale = false;    // Bullet's object lags the pose below (placed when Bullet is asked)
    int axis = 1;
    uint32_t slot = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 dims{0.0f};
    std::unique_ptr<Bullet> bt;  // null until needed; kept with the slot
  };

  // A touching pair: (slot << 32 | gen) of each collider, the smaller first.
  using Pair = physics_detail::KeyPair;

  struct Entry {
    uint64_t loId, hiId;
    uint32_t loOrder, hiOrder;
    uint32_t loSlot, loGen, hiSlot, hiGen;
  };

  // Only pairs that can report reach Bullet's contact search: a trigger on one side, two
  // objects. With our own contact search Bullet keeps no pairs at all: it serves queries.
  class PairFilter : public btOverlapFilterCallback {
   public:
    explicit PairFilter(const Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!impl_.bulletContacts) return false;
      const Body* a = impl_.bodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
      const Body* b = impl_.bodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
      return a && b && (a->trigger || b->trigger) && a->objectId != b->objectId;
    }

   private:
    const Impl& impl_;
  };

  Impl(World& w, bool bulletContactSearch) : world(&w), bulletContacts(bulletContactSearch) {
    collision.setForceUpdateAllAabbs(false);  // resting colliders keep their bounds
    collision.getPairCache()->setOverlapFilterCallback(&filter);
  }
  ~Impl() {
    if (bulletContacts)
      for (auto& b : bodies)
        if (b.inWorld) collision.removeCollisionObject(&b.bt->object);
  }

  const Body* bodyOf(const btCollisionObject* o) const {
    const int i = o ? o->getUserIndex() : -1;
    return i >= 0 && static_cast<size_t>(i) < bodies.size() ? &bodies[static_cast<size_t>(i)]
                                                            : nullptr;
  }
  static uint64_t key(uint32_t slot, uint32_t gen) { return (uint64_t{slot} << 32) | gen; }
  // The collider of (slot, gen) if it is still there and switched on.
  Collider* live(uint32_t slot, uint32_t gen) const {
    const Body& b = bodies[slot];
    return b.gen == gen && b.collider && switchedOn(*b.collider) ? b.collider : nullptr;
  }

  void add(Collider& c, PhysicsWorld& owner);
  void remove(Collider& c);
  void enter(Body& b);
  void leave(Body& b);
  // Places one collider; `forStep` decides whether it takes part in this step's contact search.
  void sync(Body& b, bool forStep);
  void syncAll(bool forStep);
  // Makes the body's Bullet side for its shape (placed at the next placeBullet).
  void makeBullet(Body& b);
  // Gives Bullet's object the body's pose (see Body::stale), making it first if need be.
  void placeBullet(Body& b);
  // Bullet's object of a placed body, at the body's pose.
  btCollisionObject& bulletObject(Body& b) {
    if (!b.bt || b.stale) placeBullet(b);
    return b.bt->object;
  }
  void findContacts();
  void findBulletContacts();
  // Whether two placed colliders touch, exactly as Bullet's own contact search decides.
  bool touch(uint32_t a, uint32_t b);
  bool bulletTouch(Body& a, Body& b);
  void report();
  void tell(const Entry& e, bool loSide);
  void abandon(const Entry& e);

  World* world;               // null once the world is gone
  const bool bulletContacts;  // Bullet's pair cache and manifolds find contacts (the reference)
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld collision{&dispatcher, &broadphase, &config};
  PairFilter filter{*this};

  // By slot; a freed slot keeps its body for reuse. Grows while callbacks run: hold slots,
  // not references, across anything that may create a collider.
  std::vector<Body> bodies;
  // By slot: a collider's bounds as placed, apart from its volume for the scans of every slot.
  struct Bounds {
    glm::vec3 lo{0.0f}, hi{0.0f};
    bool finite = false;
  };
  std::vector<physics_detail::Volume> volumes;  // by slot, packed for the contact search
  std::vector<Bounds> bounds;
  std::vector<uint32_t> freeSlots;
  size_t registered = 0;
  size_t inWorld = 0;
  std::vector<Pair> touching;  // after the last step, sorted (Bullet's contact search)
  std::vector<Pair> current;
  std::vector<Pair> began;
  physics_detail::ContactGrid grid;
  physics_detail::TouchingPairs wasTouching;  // our own contact search: after the last step
  std::vector<Pair> nowTouching;              // ... and as this step finds them
  btManifoldArray manifolds;
  std::vector<Entry> entries;
  uint64_t entryCount = 0;
  uint64_t enterings = 0;  // bodies entered so far
  uint64_t steps = 0;
};

// ---- colliders in and out ------------------------------------------------------------------

void PhysicsWorld::Impl::add(Collider& c, PhysicsWorld& owner) {
  uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(bodies.size());
    bodies.emplace_back();
    bodies.back().slot = slot;
    volumes.emplace_back();
    bounds.emplace_back();
    // The free list never holds more than every slot: it grows with the table, not at a remove.
    if (freeSlots.capacity() < bodies.capacity()) freeSlots.reserve(bodies.capacity());
  }
  Body& b = bodies[slot];
  if (b.bt && b.kind != c.shape()) b.bt->object.setCollisionShape(b.bt->shape(c.shape()));
  b.kind = c.shape();
  if (bulletContacts && !b.bt) makeBullet(b);
  b.collider = &c;
  b.owner = &c.object();
  b.objectId = c.object().id();
  const auto& comps = c.object().components();
  b.order = 0;
  while (b.order < comps.size() && comps[b.order].get() != &c) ++b.order;
  b.inWorld = b.placed = b.dirty = b.badSize = b.stale = false;
  c.physics_ = &owner;
  c.slot_ = slot;
  ++registered;
}

void PhysicsWorld::Impl::remove(Collider& c) {
  Body& b = bodies[c.slot_];
  if (b.inWorld) leave(b);
  ++b.gen;
  b.collider = nullptr;
  freeSlots.push_back(c.slot_);
  c.physics_ = nullptr;
  c.slot_ = Collider::kNoSlot;
  --registered;
}

void PhysicsWorld::Impl::enter(Body& b) {
  b.trigger = b.collider->isTrigger;  // read by the pair filter as the body goes in
  b.dirty = true;
  b.entered = ++enterings;
  if (bulletContacts) {
    b.bt->object.forceActivationState(ACTIVE_TAG);
    collision.addCollisionObject(&b.bt->object);
  }
  b.inWorld = true;
  ++inWorld;
}

void PhysicsWorld::Impl::leave(Body& b) {
  if (bulletContacts) collision.removeCollisionObject(&b.bt->object);
  b.inWorld = false;
  ++b.gen;
  --inWorld;
}

// ---- placing -------------------------------------------------------------------------------

void PhysicsWorld::Impl::sync(Body& b, bool forStep) {
  Collider& c = *b.collider;
  if (!switchedOn(c)) {
    if (b.inWorld) leave(b);
    return;
  }
  // A trigger that turns plain (or back) re-enters: its pairs are filtered as it goes in.
  if (b.inWorld && b.trigger != c.isTrigger) leave(b);

  const SceneObject& o = c.object();
  const Transform& t = o.transform();
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
  if (!o.parent()) {
    rotation = t.localRotation();
    scale = t.localScale();
    position = t.localPosition() + rotation * (scale * c.center);
  } else {
    rotation = t.rotation();
    scale = t.lossyScale();
    position = t.transformPoint(c.center);
  }
  scale = glm::abs(scale);

  glm::vec3 dims{0.0f};
  int axis = 1;
  const char* negative = nullptr;
  switch (b.kind) {
    case ColliderShape::Sphere: {
      const auto& s = static_cast<const SphereCollider&>(c);
      if (s.radius < 0) negative = "radius";
      dims.x = std::max(s.radius, 0.0f) * std::max({scale.x, scale.y, scale.z});
      break;
    }
    case ColliderShape::Capsule: {
      const auto& s = static_cast<const CapsuleCollider&>(c);
      if (s.radius < 0) negative = "radius";
      if (s.height < 0) negative = "height";
      axis = static_cast<int>(s.direction);
      const float radius =
          std::max(s.radius, 0.0f) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float height = std::max(s.height, 0.0f) * scale[axis];
      dims.x = radius;
      dims.y = std::max(0.0f, 0.5f * height - radius);
      break;
    }
    case ColliderShape::Box: {
      const auto& s = static_cast<const BoxCollider&>(c);
      if (s.size.x < 0 || s.size.y < 0 || s.size.z < 0) negative = "size";
      dims = 0.5f * glm::max(s.size, glm::vec3(0.0f)) * scale;
      break;
    }
  }
  if (negative && !b.badSize)
    world->log().error(c.classInfo().name + " on '" + o.path() + "': " + negative +
                       " is negative; treated as 0");
  b.badSize = negative != nullptr;

  const bool moved = !b.placed || position != b.position || rotation != b.rotation ||
                     dims != b.dims || axis != b.axis;
  if (moved) {
    b.position = position;
    b.rotation = rotation;
    b.dims = dims;
    b.axis = axis;
    physics_detail::Volume& v = volumes[b.slot];
    physics_detail::placeVolume(v, volumeKind(b.kind), position, rotation, dims, axis, kMinExtent);
    bounds[b.slot] = {v.lo, v.hi, v.finite};
    b.placed = true;
    b.dirty = true;
    // Our own contact search asks Bullet about few colliders: they are placed there on demand.
    b.stale = true;
    if (bulletContacts) placeBullet(b);
  }
  // Contacts are searched only where something moved; resting pairs keep last step's result.
  if (!b.inWorld)
    enter(b);
  else if (bulletContacts && (forStep || moved))
    b.bt->object.forceActivationState(b.dirty ? ACTIVE_TAG : ISLAND_SLEEPING);
  if (forStep) {
    b.moved = b.dirty;
    b.dirty = false;
  }
}

void PhysicsWorld::Impl::makeBullet(Body& b) {
  b.bt = std::make_unique<Bullet>();
  b.bt->object.setCollisionShape(b.bt->shape(b.kind));
  b.bt->object.setUserIndex(static_cast<int>(b.slot));
}

void PhysicsWorld::Impl::placeBullet(Body& b) {
  if (!b.bt) makeBullet(b);
  Bullet& bt = *b.bt;
  switch (b.kind) {
    case ColliderShape::Sphere:
      bt.sphere.setUnscaledRadius(std::max(b.dims.x, kMinExtent));
      break;
    case ColliderShape::Capsule:
      bt.capsule.set(b.axis, std::max(b.dims.x, kMinExtent), b.dims.y);
      break;
    case ColliderShape::Box:
      bt.box.setHalfExtents(toBt(glm::max(b.dims, glm::vec3(kMinExtent))));
      break;
  }
  const glm::quat& r = b.rotation;
  bt.object.setWorldTransform(btTransform(btQuaternion(r.x, r.y, r.z, r.w), toBt(b.position)));
  b.stale = false;
}

void PhysicsWorld::Impl::syncAll(bool forStep) {
  // Placing is bound by memory: each collider's component and object sit apart on the heap.
  // Those a few slots ahead are fetched while this one is placed.
  constexpr size_t kAhead = 6;
  const size_t n = bodies.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n)
      if (const Body& next = bodies[i + kAhead]; next.collider) {
        const char* c = reinterpret_cast<const char*>(next.collider);
        const char* t = reinterpret_cast<const char*>(&next.owner->transform());
        __builtin_prefetch(c);
        __builtin_prefetch(c + 64);
        __builtin_prefetch(t - 32);  // the object's active and destroying flags
        __builtin_prefetch(t + 32);
        __builtin_prefetch(t + 80);  // its parent
      }
    if (bodies[i].collider) sync(bodies[i], forStep);
  }
}

// ---- contacts and entries ------------------------------------------------------------------

void PhysicsWorld::Impl::findContacts() {
  grid.clear();
  for (size_t slot = 0; slot < bodies.size(); ++slot) {
    const Body& b = bodies[slot];
    const Bounds& v = bounds[slot];
    if (b.collider && b.inWorld && v.finite)
      grid.add({v.lo, v.hi, b.objectId, static_cast<uint32_t>(slot), b.gen, b.trigger, b.moved});
  }
  nowTouching.clear();
  began.clear();
  grid.forEachPair([this](const physics_detail::GridItem& x, const physics_detail::GridItem& y) {
    const uint64_t ka = key(x.slot, x.gen), kb = key(y.slot, y.gen);
    const Pair p{std::min(ka, kb), std::max(ka, kb)};
    // A pair at rest keeps its touch; any other is tested (at rest too if it was not
    // touching under these keys: a collider switched off and on again meets it anew).
    bool was;
    if (x.moved || y.moved) {
      if (!touch(x.slot, y.slot)) return;
      was = wasTouching.contains(p);
    } else {
      was = wasTouching.contains(p);
      if (!was && !touch(x.slot, y.slot)) return;
    }
    nowTouching.push_back(p);
    if (!was) began.push_back(p);
  });
  wasTouching.assign(nowTouching, bodies.size());
}

bool PhysicsWorld::Impl::touch(uint32_t a, uint32_t b) {
  const physics_detail::Volume& va = volumes[a];
  const physics_detail::Volume& vb = volumes[b];
  if (va.closedForm && vb.closedForm) {
    switch (physics_detail::closedFormTouch(va, vb)) {
      case physics_detail::Touch::Touching:
        return true;
      case physics_detail::Touch::Apart:
        return false;
      case physics_detail::Touch::Unsure:
        break;
    }
  }
  return bulletTouch(bodies[a], bodies[b]);
}

// Bullet's narrow phase on a fresh manifold, the pair in the order its pair cache keeps it.
bool PhysicsWorld::Impl::bulletTouch(Body& a, Body& b) {
  const btCollisionObject* o0 = &bulletObject(a);
  const btCollisionObject* o1 = &bulletObject(b);
  if (a.entered > b.entered) std::swap(o0, o1);
  const btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(),
                                    -1, -1);
  const btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(),
                                    -1, -1);
  btCollisionAlgorithm* algorithm =
      dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!algorithm) return false;
  btManifoldResult result(&w0, &w1);
  algorithm->processCollision(&w0, &w1, collision.getDispatchInfo(), &result);
  manifolds.resize(0);
  algorithm->getAllContactManifolds(manifolds);
  bool touching = false;
  for (int i = 0; i < manifolds.size() && !touching; ++i)
    for (int j = 0; j < manifolds[i]->getNumContacts() && !touching; ++j)
      touching = manifolds[i]->getContactPoint(j).getDistance() <= 0;
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return touching;
}

void PhysicsWorld::Impl::findBulletContacts() {
  // Fresh points only where a collider moved: a cached point could outlive the touch.
  const int before = dispatcher.getNumManifolds();
  for (int i = 0; i < before; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getBody0()->isActive() || m->getBody1()->isActive()) m->clearManifold();
  }
  collision.performDiscreteCollisionDetection();

  current.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    bool touch = false;
    for (int j = 0; j < m->getNumContacts() && !touch; ++j)
      touch = m->getContactPoint(j).getDistance() <= 0;
    if (!touch) continue;
    const auto s0 = static_cast<uint32_t>(m->getBody0()->getUserIndex());
    const auto s1 = static_cast<uint32_t>(m->getBody1()->getUserIndex());
    const uint64_t k0 = key(s0, bodies[s0].gen), k1 = key(s1, bodies[s1].gen);
    current.push_back({std::min(k0, k1), std::max(k0, k1)});
  }
  std::sort(current.begin(), current.end());
  began.clear();
  std::set_difference(current.begin(), current.end(), touching.begin(), touching.end(),
                      std::back_inserter(began));
  touching.swap(current);
}

void PhysicsWorld::Impl::report() {
  entries.clear();
  for (const Pair& p : began) {
    uint32_t s0 = static_cast<uint32_t>(p.a >> 32), g0 = static_cast<uint32_t>(p.a);
    uint32_t s1 = static_cast<uint32_t>(p.b >> 32), g1 = static_cast<uint32_t>(p.b);
    if (bodies[s0].objectId > bodies[s1].objectId) {
      std::swap(s0, s1);
      std::swap(g0, g1);
    }
    const Body& lo = bodies[s0];
    const Body& hi = bodies[s1];
    entries.push_back({lo.objectId, hi.objectId, lo.order, hi.order, s0, g0, s1, g1});
  }
  // Not the contact search's order: by objects, then by collider on each object.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    if (x.loId != y.loId) return x.loId < y.loId;
    if (x.hiId != y.hiId) return x.hiId < y.hiId;
    if (x.loOrder != y.loOrder) return x.loOrder < y.loOrder;
    return x.hiOrder < y.hiOrder;
  });
  // Index loop: a callback may register colliders (the bodies grow; entries stay).
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!live(e.loSlot, e.loGen) || !live(e.hiSlot, e.hiGen)) {
      abandon(e);
      continue;
    }
    ++entryCount;
    tell(e, true);
    tell(e, false);
  }
}

// Every component of one side hears the other side's collider, while both stay switched on.
void PhysicsWorld::Impl::tell(const Entry& e, bool loSide) {
  const uint32_t selfSlot = loSide ? e.loSlot : e.hiSlot;
  const uint32_t selfGen = loSide ? e.loGen : e.hiGen;
  const uint32_t otherSlot = loSide ? e.hiSlot : e.loSlot;
  const uint32_t otherGen = loSide ? e.hiGen : e.loGen;
  Collider* self = live(selfSlot, selfGen);
  if (!self) return abandon(e);
  const size_t n = self->object().components().size();  // components added now wait
  for (size_t i = 0; i < n; ++i) {
    self = live(selfSlot, selfGen);
    Collider* other = live(otherSlot, otherGen);
    if (!self || !other) return abandon(e);
    Component& c = *self->object().components()[i];
    if (c.classInfo().hooks & kHookTrigger) c.onTriggerEnter(*other);
  }
}

// A pair cut short: a side switched off counts as gone, so touching after it returns is new.
void PhysicsWorld::Impl::abandon(const Entry& e) {
  for (auto [slot, gen] : {std::pair{e.loSlot, e.loGen}, std::pair{e.hiSlot, e.hiGen}}) {
    Body& b = bodies[slot];
    if (b.gen != gen || !b.collider || switchedOn(*b.collider)) continue;
    if (b.inWorld)
      leave(b);
    else
      ++b.gen;
  }
}

// ---- PhysicsWorld --------------------------------------------------------------------------

// Lives in the world's step system: it goes with the world and tells the physics so.
struct PhysicsWorld::Link {
  PhysicsWorld* physics = nullptr;
  explicit Link(PhysicsWorld* p) : physics(p) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() {
    if (physics) {
      physics->impl_->world = nullptr;
      physics->link_ = nullptr;
    }
  }
};

PhysicsWorld::PhysicsWorld(World& world) : PhysicsWorld(world, false) {}

PhysicsWorld::PhysicsWorld(World& world, bool bulletContacts) {
  if (world.service<PhysicsWorld>())
    throw std::logic_error("installPhysics: this world already has a physics world");
  impl_ = std::make_unique<Impl>(world, bulletContacts);
  auto link = std::make_shared<Link>(this);
  link_ = link.get();
  world.addSystem(SystemPhase::Step, [link] {
    if (link->physics) link->physics->step();
  });
  world.addReserveHook([link](std::span<SceneObject* const> copy, size_t copies) {
    if (!link->physics) return;
    size_t colliders = 0;
    for (SceneObject* o : copy) o->forEachComponent<Collider>([&](Collider&) { ++colliders; });
    link->physics->reserve(colliders * copies);
  });
  world.provide<PhysicsWorld>(this);
}

void PhysicsWorld::reserve(size_t colliders) {
  // A crowd's collider touches a few others at a time: room for this many pairs each.
  constexpr size_t kPairsEach = 4;
  Impl& m = *impl_;
  const size_t slots = m.bodies.size() + colliders;
  m.bodies.reserve(slots);
  m.volumes.reserve(slots);
  m.bounds.reserve(slots);
  m.freeSlots.reserve(m.bodies.capacity());
  m.grid.reserve(slots);
  const size_t pairs = kPairsEach * slots;
  m.wasTouching.reserve(pairs, slots);
  m.began.reserve(pairs);
  m.nowTouching.reserve(pairs);
  if (m.bulletContacts) {
    m.touching.reserve(pairs);
    m.current.reserve(pairs);
  }
  m.entries.reserve(pairs);
  // Bullet's objects, made for the colliders asked about: room in the pool for one each.
  if (BlockPool::recycles()) {
    BlockPool::Tally room{};
    room[(sizeof(Impl::Bullet) - 1) / BlockPool::kGranule] = colliders;
    BlockPool::shared().reserve(room);
  }
}

PhysicsWorld::~PhysicsWorld() {
  if (link_) link_->physics = nullptr;
  if (World* w = impl_->world; w && w->service<PhysicsWorld>() == this)
    w->provide<PhysicsWorld>(nullptr);
  for (auto& b : impl_->bodies)
    if (b.collider) {
      b.collider->physics_ = nullptr;
      b.collider->slot_ = Collider::kNoSlot;
      b.collider = nullptr;
    }
}

void PhysicsWorld::add(Collider& c) {
  if (!c.physics_) impl_->add(c, *this);
}

void PhysicsWorld::remove(Collider& c) {
  if (c.physics_ == this) impl_->remove(c);
}

void PhysicsWorld::switchedOff(Collider& c) {
  // Only the generation moves here (Bullet is left alone while callbacks may be running);
  // the next sync takes the body out or lets it back in as a new one.
  if (c.physics_ == this) ++impl_->bodies[c.slot_].gen;
}

void PhysicsWorld::step() {
  ++impl_->steps;
  impl_->syncAll(true);
  if (impl_->bulletContacts) {
    impl_->findBulletContacts();
  } else {
    impl_->findContacts();
  }
  impl_->report();
}

void PhysicsWorld::syncTransforms() {
  impl_->syncAll(false);
  if (impl_->bulletContacts) impl_->collision.updateAabbs();
}

PhysicsStats PhysicsWorld::stats() const {
  const size_t touching =
      impl_->bulletContacts ? impl_->touching.size() : impl_->wasTouching.size();
  return {impl_->registered, impl_->inWorld, touching, impl_->entryCount, impl_->steps};
}

bool Collider::inPhysics() const {
  return physics_ && physics_->impl_->bodies[slot_].inWorld;
}

// ---- queries -------------------------------------------------------------------------------

namespace {

template <class Body>
bool queryable(const Body* b, bool includeTriggers) {
  return b && b->collider && b->inWorld && (includeTriggers || !b->collider->isTrigger) &&
         switchedOn(*b->collider);
}

template <class Impl>
bool queryable(const Impl& impl, const btBroadphaseProxy* proxy, bool includeTriggers) {
  return queryable(impl.bodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)),
                   includeTriggers);
}

// Whether the segment from-to meets the box lo-hi (a slab test).
bool segmentMeetsBox(const btVector3& from, const btVector3& to, const glm::vec3& lo,
                     const glm::vec3& hi) {
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    const double f = from[i], d = double{to[i]} - from[i];
    if (d == 0) {
      if (f < lo[i] || f > hi[i]) return false;
      continue;
    }
    double a = (lo[i] - f) / d, b = (hi[i] - f) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

std::vector<RayHit> PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance, bool includeTriggers) const {
  std::vector<RayHit> out;
  raycastAll(origin, direction, maxDistance, includeTriggers, out);
  return out;
}

void PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                              float maxDistance, bool includeTriggers,
                              std::vector<RayHit>& out) const {
  out.clear();
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !std::isfinite(length) || !(maxDistance > 0)) return;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(origin[i])) return;
  const float reach = std::min(maxDistance, kMaxRayLength);
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + direction * (reach / length));

  struct Collector : btCollisionWorld::RayResultCallback {
    const Impl& impl;
    bool includeTriggers;
    btVector3 from, to;
    float reach;
    std::vector<RayHit>& out;
    Collector(const Impl& i, bool t, btVector3 f, btVector3 e, float r, std::vector<RayHit>& o)
        : impl(i), includeTriggers(t), from(f), to(e), reach(r), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return RayResultCallback::needsCollision(proxy) && queryable(impl, proxy, includeTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      const auto* b = impl.bodyOf(r.m_collisionObject);
      const btVector3 normal =
          normalInWorld ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      out.push_back({b->collider, &b->collider->object(), toGlm(from.lerp(to, r.m_hitFraction)),
                     toGlm(normal), r.m_hitFraction * reach});
      return m_closestHitFraction;  // unchanged: the ray goes on through every collider
    }
  } collector(*impl_, includeTriggers, from, to, reach, out);
  if (impl_->bulletContacts) {
    impl_->collision.rayTest(from, to, collector);
  } else {
    // Bullet's own ray test on every collider whose bounds the ray meets.
    const btTransform fromT(btQuaternion::getIdentity(), from),
        toT(btQuaternion::getIdentity(), to);
    for (size_t slot = 0; slot < impl_->bodies.size(); ++slot)
      if (const auto& v = impl_->bounds[slot]; v.finite && segmentMeetsBox(from, to, v.lo, v.hi))
        if (auto& b = impl_->bodies[slot]; queryable(&b, includeTriggers)) {
          btCollisionObject& o = impl_->bulletObject(b);
          btCollisionWorld::rayTestSingle(fromT, toT, &o, o.getCollisionShape(),
                                          o.getWorldTransform(), collector);
        }
  }

  std::sort(out.begin(), out.end(), [this](const RayHit& a, const RayHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.object->id() != b.object->id()) return a.object->id() < b.object->id();
    return impl_->bodies[a.collider->slot_].order < impl_->bodies[b.collider->slot_].order;
  });
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius,
                                                   bool includeTriggers) const {
  std::vector<Collider*> out;
  if (!(radius > 0) || !std::isfinite(radius)) return out;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(center[i])) return out;

  btSphereShape ball(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&ball);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));

  struct Collector : btCollisionWorld::ContactResultCallback {
    const Impl& impl;
    bool includeTriggers;
    const btCollisionObject* probe;
    std::vector<uint32_t> slots;
    Collector(const Impl& i, bool t, const btCollisionObject* p)
        : impl(i), includeTriggers(t), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return ContactResultCallback::needsCollision(proxy) &&
             queryable(impl, proxy, includeTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      if (cp.getDistance() > 0) return 0;
      const btCollisionObject* hit =
          w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
      slots.push_back(static_cast<uint32_t>(hit->getUserIndex()));
      return 0;
    }
  } collector(*impl_, includeTriggers, &probe);
  if (impl_->bulletContacts) {
    impl_->collision.contactTest(&probe, collector);
  } else {
    // Bullet's own pair test with every collider whose bounds meet the ball's.
    const glm::vec3 lo = center - glm::vec3(radius), hi = center + glm::vec3(radius);
    for (size_t slot = 0; slot < impl_->bodies.size(); ++slot)
      if (const auto& v = impl_->bounds[slot]; v.finite && v.lo.x <= hi.x && lo.x <= v.hi.x &&
                                               v.lo.y <= hi.y && lo.y <= v.hi.y && v.lo.z <= hi.z &&
                                               lo.z <= v.hi.z)
        if (auto& b = impl_->bodies[slot]; queryable(&b, includeTriggers)) {
          impl_->collision.contactPairTest(&probe, &impl_->bulletObject(b), collector);
        }
  }

  std::sort(collector.slots.begin(), collector.slots.end());
  collector.slots.erase(std::unique(collector.slots.begin(), collector.slots.end()),
                        collector.slots.end());
  for (uint32_t s : collector.slots) out.push_back(impl_->bodies[s].collider);
  std::sort(out.begin(), out.end(), [this](const Collider* a, const Collider* b) {
    const auto& ba = impl_->bodies[a->slot_];
    const auto& bb = impl_->bodies[b->slot_];
    return ba.objectId != bb.objectId ? ba.objectId < bb.objectId : ba.order < bb.order;
  });
  return out;
}

// ---- installation --------------------------------------------------------------------------

std::unique_ptr<PhysicsWorld> installPhysics(World& world) {
  return std::make_unique<PhysicsWorld>(world);
}

std::unique_ptr<PhysicsWorld> physics_detail::ReferenceContacts::install(World& world) {
  return std::unique_ptr<PhysicsWorld>(new PhysicsWorld(world, true));
}

}  // namespace horde
