#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_set>

#include "engine/core/block_pool.h"
#include "engine/core/nearest_index.h"

namespace horde {

namespace {
// A set of pointers that may say "maybe" for one it does not hold but never "no" for one it
// holds, kept in a few cache lines: long sweeps look up only the entries it flags.
class PointerSieve {
 public:
  void add(const void* p) {
    const uint32_t b = bit(p);
    words_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  bool mayHold(const void* p) const {
    const uint32_t b = bit(p);
    return (words_[b >> 6] >> (b & 63)) & 1;
  }

 private:
  static constexpr int kBits = 12;
  static uint32_t bit(const void* p) {
    const uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4;
    return static_cast<uint32_t>((a * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  uint64_t words_[(1u << kBits) / 64] = {};
};

// One level of a scratch stack used by nested calls: taken on entry, handed back on exit.
template <class T>
class ScratchLevel {
 public:
  ScratchLevel(std::deque<T>& levels, size_t& depth) : depth_(depth) {
    if (depth_ == levels.size()) levels.emplace_back();
    item_ = &levels[depth_++];
  }
  ~ScratchLevel() { --depth_; }
  ScratchLevel(const ScratchLevel&) = delete;
  ScratchLevel& operator=(const ScratchLevel&) = delete;
  T* operator->() const { return item_; }

 private:
  size_t& depth_;
  T* item_;
};
}  // namespace

World::World(WorldDef def) : def_(def), random_(def.seed) {
  log_.setEcho(def.echoLog);
  const double rate = 1.0 / def_.fixedStepSeconds;
  if (std::isfinite(rate) && std::fabs(rate - std::round(rate)) < 1e-9 * rate)
    stepsPerSecond_ = std::round(rate);
}

double World::stepTimeOf(uint64_t step) const {
  // step / 50 is the double nearest to step x 0.02, so a step's time equals the decimal a game
  // compares it with; step * 0.02 can land one bit above (35 * 0.02 > 0.7).
  const double k = static_cast<double>(step);
  return stepsPerSecond_ > 0 ? k / stepsPerSecond_ : k * def_.fixedStepSeconds;
}

World::~World() {
  close();
  for (auto& t : tasks_)
    if (t.handle) t.handle.destroy();
  tasks_.clear();
  slots_.clear();
}

void World::close() {
  for (auto& job : asyncJobs_)
    if (job->worker.joinable()) job->worker.join();
  asyncJobs_.clear();
  // Everything still alive goes the ordinary way, so components release what they hold
  // (static instances, service registrations) before the services themselves go.
  if (batchDepth_ > 0) {
    batchDepth_ = 1;
    abandonBatch();
  }
  try {
    for (SceneObject* o : ordered_)
      if (o) markDestroy(*o);
    endOfFrameDestruction();
  } catch (const std::exception& e) {
    log_.error(std::string("while closing the world: ") + e.what());
  }
}

void World::setTimeScale(double s) {
  if (!std::isfinite(s) || s < 0) {
    log_.error("time scale must be a finite number >= 0, got " + std::to_string(s));
    return;
  }
  timeScale_ = s;
}

// ---- objects ---------------------------------------------------------------------------

SceneObject& World::newObject(std::string name, SceneObject* parent, bool asTemplate,
                              const std::string* tag, size_t components, size_t children) {
  const bool tmpl = asTemplate || (parent && parent->template_);
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
    // The free list never holds more than every slot: it grows with the table, not at a destroy.
    if (freeSlots_.capacity() < slots_.capacity()) freeSlots_.reserve(slots_.capacity());
  }
  Slot& slot = slots_[index];
  slot.object.reset(new SceneObject(*this, nextId_++, std::move(name)));
  SceneObject* o = slot.object.get();
  o->components_.reserve(components);
  o->children_.reserve(children);
  o->self_ = ObjectRef(this, index, slot.generation);
  o->template_ = tmpl;
  if (tag) o->tag_ = *tag;  // listed under its own tag at once, not moved there afterwards
  if (parent) {
    o->parent_ = parent;
    o->transform_.parent_ = &parent->transform_;
    parent->children_.push_back(o);
    o->activeInHierarchy_ = parent->activeInHierarchy_;
  }
  if (!tmpl) {
    o->orderIndex_ = ordered_.size();
    ordered_.push_back(o);
    tags_[o->tag_].push_back(o);
    gridAdd(*o);
    ++liveCount_;
    if (batchDepth_ > 0) batch_.push_back(o);
    if (parent && parent->destroying_) markDestroy(*o);
  }
  return *o;
}

SceneObject& World::createObject(std::string name, SceneObject* parent) {
  return newObject(std::move(name), parent, false);
}

Component& World::addComponent(SceneObject& o, const ClassInfo& info) {
  Component& c = o.attach(info.create(), info);
  if (!o.template_ && batchDepth_ == 0 && o.activeInHierarchy_) {
    runCreated(c);
    if (!c.dead_ && !c.startQueued_) queueStart(c);
  }
  return c;
}

void World::runCreated(Component& c) {
  c.created_ = true;
  c.onCreated();
  if (!c.dead_ && c.enabled_ && c.object_->activeInHierarchy_) c.onEnable();
}

void World::queueStart(Component& c) {
  c.startQueued_ = true;
  pendingStart_.push_back(&c);
}

void World::onActivated(SceneObject& o) {
  if (batchDepth_ > 0 || o.template_) return;
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (!c.created_)
      runCreated(c);
    else if (c.enabled_ && !c.dead_)
      c.onEnable();
    if (!c.started_ && !c.startQueued_) queueStart(c);
  }
}

void World::commitBatch() {
  assert(batchDepth_ > 0);
  if (--batchDepth_ > 0) return;
  // Created hooks may build more batches: this level's lists are its own.
  ScratchLevel<CommitScratch> scratch(commitScratch_, commitDepth_);
  std::vector<SceneObject*>& built = scratch->built;
  built.clear();
  built.swap(batch_);  // the next batch fills the buffer this one leaves
  std::vector<ObjectRef>& refs = scratch->refs;
  refs.clear();
  for (SceneObject* o : built) refs.push_back(o->ref());
  // A created hook may destroy or deactivate objects later in the batch: re-check each one.
  for (const ObjectRef& r : refs) {
    SceneObject* o = r.get();
    if (o && !o->destroying_ && o->activeInHierarchy_) onActivated(*o);
  }
}

void World::abandonBatch() {
  assert(batchDepth_ > 0);
  --batchDepth_;
  std::vector<SceneObject*> built = std::move(batch_);
  batch_.clear();
  for (SceneObject* o : built) {
    o->destroying_ = true;
    for (auto& c : o->components_) c->dead_ = true;
  }
  // A destroy requested during the batch must not reach the freed objects at the end of frame.
  const std::unordered_set<SceneObject*> gone(built.begin(), built.end());
  std::erase_if(pendingDestroy_, [&](SceneObject* o) { return gone.count(o) != 0; });
  for (SceneObject* o : built)
    if (o->parent_ && !o->parent_->destroying_) {
      auto& sib = o->parent_->children_;
      sib.erase(std::find(sib.begin(), sib.end(), o));
      o->parent_ = nullptr;
      o->transform_.parent_ = nullptr;
    }
  for (auto it = built.rbegin(); it != built.rend(); ++it) destroyNow(**it);
  compactNeeded_ = true;
}

SceneObject& World::instantiate(const SceneObject& source, SceneObject* parent) {
  beginBatch();
  ScratchLevel<CopyScratch> scratch(copyScratch_, copyDepth_);
  CopyPairs& order = scratch->order;
  order.clear();
  auto copy = [&](auto& self, const SceneObject& s, SceneObject* p) -> SceneObject& {
    // Only the children the source has now (copying only ever appends to a child list): the
    // copy may be placed under the source itself.
    const size_t childCount = s.children_.size();
    SceneObject& o = newObject(s.name_, p, false, &s.tag_, s.components_.size(), childCount);
    o.activeSelf_ = s.activeSelf_;
    o.activeInHierarchy_ = s.activeSelf_ && (p ? p->activeInHierarchy_ : true);
    o.transform_.setLocalPosition(s.transform_.localPosition());
    o.transform_.setLocalRotation(s.transform_.localRotation());
    o.transform_.setLocalScale(s.transform_.localScale());
    order.emplace_back(&s, &o);
    o.components_.reserve(s.components_.size());  // one allocation, not one per doubling
    for (const auto& c : s.components_) o.attach(c->info_->clone(*c), *c->info_);
    for (size_t i = 0; i < childCount; ++i) self(self, *s.children_[i], &o);
    return o;
  };
  SceneObject& root = copy(copy, source, parent);

  // Sorted by source, then by copy serial: a source met twice maps to its latest copy.
  CopyPairs& bySource = scratch->bySource;
  bySource.assign(order.begin(), order.end());
  const auto bySourceLess = [](const auto& a, const auto& b) {
    return std::less<const SceneObject*>{}(a.first, b.first);
  };
  std::sort(bySource.begin(), bySource.end(), [&](const auto& a, const auto& b) {
    return bySourceLess(a, b) || (a.first == b.first && a.second->id_ < b.second->id_);
  });
  auto copyOf = [&](const SceneObject* s) -> SceneObject* {
    auto it =
        std::upper_bound(bySource.begin(), bySource.end(),
                         std::pair<const SceneObject*, SceneObject*>{s, nullptr}, bySourceLess);
    return it != bySource.begin() && std::prev(it)->first == s ? std::prev(it)->second : nullptr;
  };

  // References into the copied tree now point at the copies.
  auto remap = [&](auto& self, Value& v) -> bool {
    if (v.is<ObjectRef>()) {
      SceneObject* copied = copyOf(v.as<ObjectRef>().get());
      if (!copied) return false;
      v = copied->ref();
      return true;
    }
    if (v.is<ValueList>()) {
      bool changed = false;
      for (Value& e : std::get<ValueList>(v.data)) changed |= self(self, e);
      return changed;
    }
    return false;
  };
  for (auto& [s, o] : order) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      for (const FieldInfo& f : c.info_->fields) {
        const FieldKind k = f.type.kind == FieldKind::List ? f.type.element : f.type.kind;
        if (k != FieldKind::Object && k != FieldKind::Component) continue;
        Value v = f.get(c);
        if (remap(remap, v)) {
          std::string err = f.set(c, v);
          if (!err.empty()) log_.error("copy of '" + s->name_ + "': field " + f.name + ": " + err);
        }
      }
    }
  }
  commitBatch();
  return root;
}

SceneObject& World::instantiate(const SceneObject& source, const glm::vec3& position,
                                const glm::quat& rotation, SceneObject* parent) {
  // Place before the created hooks run, as they may read the position.
  beginBatch();
  SceneObject& o = instantiate(source, parent);
  o.transform_.setPosition(position);
  o.transform_.setRotation(rotation);
  commitBatch();
  return o;
}

void World::destroy(SceneObject& o, double delaySeconds) {
  if (o.template_) {
    log_.error("destroy: '" + o.name_ + "' is a template and cannot be destroyed");
    return;
  }
  if (delaySeconds > 0 && std::isfinite(delaySeconds)) {
    delayedDestroy_.push_back(o.ref());
    if (o.destroyAt_ < 0 || time() + delaySeconds < o.destroyAt_)
      o.destroyAt_ = time() + delaySeconds;
    return;
  }
  markDestroy(o);
}

void World::markDestroy(SceneObject& o) {
  if (o.destroying_) return;
  o.destroying_ = true;
  pendingDestroy_.push_back(&o);
  for (size_t i = 0; i < o.children_.size(); ++i) markDestroy(*o.children_[i]);
}

void World::keepAcrossScenes(SceneObject& o) {
  SceneObject* root = &o;
  while (root->parent_) root = root->parent_;
  root->keep_ = true;
}

void World::destroyNow(SceneObject& o) {
  gridRemove(o);
  if (!o.template_) {
    // Tag lists are in creation order (serials ascend): a binary search finds the object.
    auto& tagList = tags_[o.tag_];
    auto it = std::lower_bound(tagList.begin(), tagList.end(), o.id_,
                               [](SceneObject* a, uint64_t id) { return a->id_ < id; });
    if (it != tagList.end() && *it == &o) tagList.erase(it);
    assert(o.orderIndex_ < ordered_.size() && ordered_[o.orderIndex_] == &o);
    ordered_[o.orderIndex_] = nullptr;
    --liveCount_;
    compactNeeded_ = true;
  } else {
    for (auto& [path, t] : templates_)
      if (t == &o) t = nullptr;
  }
  destroyedSinceSweep_ = true;
  const uint32_t index = o.self_.index_;
  Slot& slot = slots_[index];
  ++slot.generation;
  std::unique_ptr<SceneObject> gone(slot.object.release());
  gone.reset();
  freeSlots_.push_back(index);
}

void World::endOfFrameDestruction() {
  while (!pendingDestroy_.empty()) {
    std::vector<SceneObject*> batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (SceneObject* o : batch)
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (!c.created_ || c.dead_) continue;
        if (c.enabled_ && o->activeInHierarchy_) c.onDisable();
        c.onDestroyed();
      }
    // onDestroyed may have destroyed more; those go in the next round of this loop.
    // Only the hook lists that hold one of the dead components need filtering.
    uint32_t deadHooks = 0;
    bool deadQueued = false;
    // The sweeps below visit long lists (every sequence, every hooked component) for the few
    // entries this round ends; sieves of those entries spare a visit to each of the others.
    PointerSieve deadStarted, destroyingOwners;
    for (SceneObject* o : batch)
      for (auto& c : o->components_) {
        c->dead_ = true;
        if (c->started_) {
          deadHooks |= c->info_->hooks;
          deadStarted.add(c.get());
        }
        deadQueued |= c->startQueued_;
      }
    // Live objects being destroyed are this round's and those its hooks marked: the pending
    // list, which grows if a sequence's frame destroys more as it unwinds.
    for (SceneObject* o : batch) destroyingOwners.add(o);
    size_t sieved = 0;
    auto sievePending = [&] {
      for (; sieved < pendingDestroy_.size(); ++sieved)
        destroyingOwners.add(pendingDestroy_[sieved]);
    };
    sievePending();
    // A sequence's frame may touch its component as it unwinds: end it before the object goes.
    for (auto& t : tasks_) {
      if (!t.handle) continue;
      SceneObject* owner = t.owner.get();
      if (owner && destroyingOwners.mayHold(owner) && owner->destroying_) {
        t.handle.destroy();
        t.handle = {};
        sievePending();
      }
    }
    auto dead = [](Component* c) { return c == nullptr || c->dead_; };
    // A hook list holds started components only, and each dead one leaves in the round it died.
    for (auto [bit, list] : hookLists())
      if (deadHooks & bit) {
        std::erase_if(*list, [&](Component* c) { return deadStarted.mayHold(c) && c->dead_; });
        assert(std::none_of(list->begin(), list->end(), dead));
      }
    if (deadQueued) std::erase_if(pendingStart_, dead);
    for (SceneObject* o : batch)
      if (o->parent_ && !o->parent_->destroying_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), o));
        o->parent_ = nullptr;
        o->transform_.parent_ = nullptr;
      }
    for (SceneObject* o : batch) destroyNow(*o);
    // The list's buffer serves the next frame's destroys.
    if (pendingDestroy_.empty()) {
      batch.clear();
      pendingDestroy_.swap(batch);
    }
  }
  // Sequences and delayed calls of gone objects end with them.
  if (!destroyedSinceSweep_) return;
  destroyedSinceSweep_ = false;
  for (auto& t : tasks_)
    if (t.handle && !t.owner.get()) {
      t.handle.destroy();
      t.handle = {};
    }
  std::erase_if(tasks_, [](const TaskEntry& t) { return !t.handle; });
  std::erase_if(invokes_, [](const InvokeEntry& e) { return !e.owner.get(); });
  std::erase_if(delayedDestroy_, [](const ObjectRef& r) { return !r.get(); });
}

void World::retag(SceneObject& o, const std::string& oldTag) {
  auto& from = tags_[oldTag];
  auto it = std::find(from.begin(), from.end(), &o);
  if (it != from.end()) from.erase(it);
  auto& to = tags_[o.tag_];
  auto pos = std::lower_bound(to.begin(), to.end(), o.id_,
                              [](SceneObject* a, uint64_t id) { return a->id_ < id; });
  to.insert(pos, &o);
  gridRemove(o);
  gridAdd(o);
}

void World::gridAdd(SceneObject& o) {
  if (grids_.empty()) return;
  auto it = grids_.find(o.tag_);
  if (it != grids_.end() && it->second) it->second->add(o);
}

void World::gridRemove(SceneObject& o) {
  if (o.transform_.grid_) o.transform_.grid_->remove(o);
}

TagGrid* World::nearestGrid(std::string_view tag) {
  auto it = grids_.find(tag);
  if (it != grids_.end()) return it->second.get();
  // With few objects a walk of the list is as quick as the grid.
  auto list = tags_.find(tag);
  if (list == tags_.end() || list->second.empty() || list->second.size() < def_.nearestGridFrom)
    return nullptr;
  return &makeGrid(tag);
}

void World::prepareNearest(std::string_view tag) {
  if (grids_.find(tag) == grids_.end()) makeGrid(tag);
}

TagGrid& World::makeGrid(std::string_view tag) {
  auto grid = std::make_unique<TagGrid>();
  if (auto list = tags_.find(tag); list != tags_.end()) {
    grid->reserve(list->second.size());
    for (SceneObject* o : list->second) grid->add(*o);
  }
  return *grids_.emplace(std::string(tag), std::move(grid)).first->second;
}

void World::nearestRegrouped(SceneObject& o) {
  if (TagGrid* grid = o.transform_.grid_) grid->regrouped(o.transform_.gridEntry_);
}

void World::noteNearestCheck(std::string_view tag, const glm::vec3& from,
                             const SceneObject* scanned, const SceneObject* indexed) {
  ++nearestStats_.checked;
  if (scanned == indexed) return;
  ++nearestStats_.mismatches;
  auto describe = [](const SceneObject* o) {
    return o ? "'" + o->name() + "' #" + std::to_string(o->id()) : std::string("nothing");
  };
  log_.error("nearest '" + std::string(tag) + "' from (" + std::to_string(from.x) + ", " +
             std::to_string(from.y) + ", " + std::to_string(from.z) + "): the full scan finds " +
             describe(scanned) + ", the grid " + describe(indexed));
}

std::vector<SceneObject*> World::findWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto it = tags_.find(tag);
  if (it == tags_.end()) return out;
  out.reserve(it->second.size());
  for (SceneObject* o : it->second)
    if (o->activeInHierarchy_ && !o->destroying_) out.push_back(o);
  return out;
}

SceneObject* World::findFirstWithTag(std::string_view tag) const {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (o && o->activeInHierarchy_ && !o->destroying_) return o;
  return nullptr;
}

SceneObject* World::find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (SceneObject* o : ordered_)
      if (o && o->activeInHierarchy_ && o->name_ == nameOrPath) return o;
    return nullptr;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  for (SceneObject* o : ordered_) {
    if (!o || o->parent_ || o->name_ != rootName) continue;
    SceneObject* c = o->findChild(nameOrPath.substr(slash + 1));
    if (c && c->activeInHierarchy_) return c;
  }
  return nullptr;
}

SceneObject* World::findById(uint64_t id) const {
  for (SceneObject* o : ordered_)
    if (o && o->id_ == id) return o;
  return nullptr;
}

std::vector<SceneObject*> World::objects() const {
  std::vector<SceneObject*> out;
  out.reserve(liveCount_);
  for (SceneObject* o : ordered_)
    if (o) out.push_back(o);
  return out;
}

std::vector<SceneObject*> World::roots() const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : ordered_)
    if (o && !o->parent_) out.push_back(o);
  return out;
}

// ---- templates and scenes ------------------------------------------------------------------

SceneObject& World::createTemplate(std::string resourcePath) {
  const size_t slash = resourcePath.rfind('/');
  std::string name = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
  SceneObject& o = newObject(std::move(name), nullptr, true);
  templates_[std::move(resourcePath)] = &o;
  return o;
}

void World::discardTemplate(SceneObject& root) {
  assert(root.template_);
  std::vector<SceneObject*> all{&root};
  for (size_t i = 0; i < all.size(); ++i)
    for (SceneObject* c : all[i]->children_) all.push_back(c);
  if (root.parent_) {
    auto& sib = root.parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &root));
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) destroyNow(**it);
  std::erase_if(templates_, [](const auto& kv) { return kv.second == nullptr; });
}

SceneObject* World::loadTemplate(std::string_view resourcePath) {
  if (SceneObject* t = findTemplate(resourcePath)) return t;
  if (!templateSource_) {
    log_.error("template '" + std::string(resourcePath) + "': no template source");
    return nullptr;
  }
  try {
    return templateSource_->loadTemplate(*this, resourcePath);
  } catch (const std::exception& e) {
    log_.error(e.what());
    return nullptr;
  }
}

bool World::preloadTemplate(std::string_view resourcePath) {
  if (findTemplate(resourcePath)) return true;
  if (!templateSource_) return false;
  try {
    return templateSource_->loadTemplate(*this, resourcePath) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Capacity for `more` items past those a list holds now.
template <class List>
void roomFor(List& list, size_t more) {
  if (list.capacity() < list.size() + more) list.reserve(list.size() + more);
}

}  // namespace

void World::reserveCopies(const SceneObject& source, size_t copies, SceneObject* parent) {
  if (copies == 0) return;
  if (parent) roomFor(parent->children_, copies);
  // One copy, made in a batch of its own and dropped again before any hook runs on it: what it
  // takes from the pool and the lists is what each copy will take.
  std::vector<SceneObject*> outer;
  outer.swap(batch_);
  const BlockPool::Tally before = BlockPool::shared().inUse();
  beginBatch();
  instantiate(source);
  BlockPool::Tally room = BlockPool::shared().inUse();
  const std::span<SceneObject* const> copy(batch_);
  const auto lists = hookLists();
  std::unordered_map<std::string_view, size_t> perTag;
  size_t components = 0;
  std::array<size_t, lists.size()> hooked = {};
  for (const SceneObject* o : copy) {
    ++perTag[o->tag_];
    for (const auto& c : o->components_) {
      ++components;
      for (size_t i = 0; i < lists.size(); ++i)
        hooked[i] += (c->info_->hooks & lists[i].first) != 0;
    }
  }
  for (const ReserveHook& hook : reserveHooks_) hook(copy, copies);
  const size_t objects = copy.size();
  size_t longestTag = 0;
  for (auto& [tag, count] : perTag) {
    auto& list = tags_[std::string(tag)];
    roomFor(list, count * copies);
    longestTag = std::max(longestTag, list.capacity());
    if (auto g = grids_.find(tag); g != grids_.end()) g->second->roomFor(count * copies);
  }
  abandonBatch();
  batch_ = std::move(outer);

  // forEachWithTag's copies of a tag list, for a walk and one nested in it.
  constexpr size_t kScratchLevels = 2;
  // Levels in use (a walk asked for the room) are left alone.
  while (scratch_.size() < scratchDepth_ + kScratchLevels) scratch_.emplace_back();
  for (size_t level = scratchDepth_; level < scratch_.size(); ++level)
    if (scratch_[level].capacity() < longestTag) scratch_[level].reserve(longestTag);
  roomFor(slots_, objects * copies);
  if (freeSlots_.capacity() < slots_.capacity()) freeSlots_.reserve(slots_.capacity());
  // The creation-order list keeps holes until they are a quarter of it: room for them too.
  const size_t ordered = (liveCount_ + objects * copies) * 3 / 2;
  if (ordered_.capacity() < ordered) ordered_.reserve(ordered);
  roomFor(pendingDestroy_, objects * copies);
  roomFor(pendingStart_, components * copies);
  // The hook lists may be mid-walk (a hook asked for the room): they take it at the next starts.
  for (size_t i = 0; i < lists.size(); ++i)
    hookRoom_[i] = std::max(hookRoom_[i], lists[i].second->size() + hooked[i] * copies);
  hookRoomDue_ = true;
  if (BlockPool::recycles()) {
    for (size_t cls = 0; cls < room.size(); ++cls)
      room[cls] = room[cls] > before[cls] ? (room[cls] - before[cls]) * copies : 0;
    BlockPool::shared().reserve(room);
  }
}

std::vector<std::string> World::buildScenes() const {
  return sceneSource_ ? sceneSource_->buildOrder() : std::vector<std::string>{};
}

int World::sceneBuildIndex() const {
  const auto order = buildScenes();
  auto it = std::find(order.begin(), order.end(), sceneName_);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void World::loadScene(std::string_view name) {
  requestedScene_ = std::string(name);
}

void World::loadScene(int buildIndex) {
  const auto order = buildScenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
    log_.error("loadScene: no scene at build position " + std::to_string(buildIndex));
    return;
  }
  requestedScene_ = order[static_cast<size_t>(buildIndex)];
}

void World::loadSceneNow(std::string_view name) {
  if (!sceneSource_) throw std::runtime_error("loadScene: no scene source");
  switchScene(sceneSource_->prepare(std::string(name), nullptr));
}

void World::switchScene(std::unique_ptr<PreparedScene> prepared) {
  beginBatch();
  try {
    sceneSource_->build(*this, *prepared);
  } catch (...) {
    abandonBatch();
    throw;
  }
  const std::unordered_set<SceneObject*> fresh(batch_.begin(), batch_.end());
  for (SceneObject* o : ordered_)
    if (o && !o->parent_ && !o->keep_ && !fresh.count(o)) markDestroy(*o);
  endOfFrameDestruction();
  sceneName_ = prepared->name;
  commitBatch();
}

std::shared_ptr<AsyncSceneLoad> World::loadSceneAsync(int buildIndex) {
  auto load = std::make_shared<AsyncSceneLoad>();
  const auto order = buildScenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
    log_.error("loadSceneAsync: no scene at build position " + std::to_string(buildIndex));
    load->failed_ = true;
    return load;
  }
  load->scene_ = order[static_cast<size_t>(buildIndex)];
  auto job = std::make_unique<AsyncJob>();
  job->load = load;
  AsyncJob* raw = job.get();
  SceneSource* source = sceneSource_;
  job->worker = std::thread([raw, source] {
    try {
      raw->result = source->prepare(raw->load->scene_, &raw->load->workProgress_);
    } catch (const std::exception& e) {
      raw->error = e.what();
    }
    raw->load->ready_ = true;
  });
  asyncJobs_.push_back(std::move(job));
  return load;
}

void World::processSceneRequests() {
  for (size_t i = 0; i < asyncJobs_.size();) {
    AsyncJob& job = *asyncJobs_[i];
    AsyncSceneLoad& load = *job.load;
    load.progress_ = std::min(0.9f, 0.9f * std::clamp(load.workProgress_.load(), 0.0f, 1.0f));
    if (!load.ready_) {
      ++i;
      continue;
    }
    if (job.worker.joinable()) job.worker.join();
    if (!job.error.empty()) {
      log_.error("background load of '" + load.scene_ + "' failed: " + job.error);
      load.failed_ = true;
    } else if (load.allow_) {
      try {
        switchScene(std::move(job.result));
        load.progress_ = 1.0f;
        load.done_ = true;
      } catch (const std::exception& e) {
        log_.error(std::string("scene switch failed: ") + e.what());
        load.failed_ = true;
      }
    } else {
      load.progress_ = 0.9f;
      ++i;
      continue;
    }
    asyncJobs_.erase(asyncJobs_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (requestedScene_) {
    std::string name = std::move(*requestedScene_);
    requestedScene_.reset();
    try {
      loadSceneNow(name);
    } catch (const std::exception& e) {
      log_.error("loadScene '" + name + "' failed: " + e.what());
    }
  }
}

// ---- sequences, delayed calls, messages ----------------------------------------------------

void World::startTask(Component& owner, Task task) {
  Task::Handle h = task.release();
  if (!h) return;
  h.promise().world = this;
  scheduleTask(h, owner.object().ref());
}

void World::scheduleTask(Task::Handle h, ObjectRef owner) {
  try {
    h.resume();
  } catch (...) {
    h.destroy();
    throw;
  }
  if (h.done()) {
    h.destroy();
    return;
  }
  TaskEntry e{h, owner};
  tasks_.push_back(e);
  TaskEntry& back = tasks_.back();
  const auto& p = h.promise();
  back.waitKind = p.waitKind;
  if (p.waitKind == WaitKind::NextStep) ++stepWaiters_;
  if (p.waitKind == WaitKind::Seconds) back.wakeTime = time() + p.waitSeconds;
  // Between frames (or inside a step) the next frame phase is that of frame `frameCount_`.
  if (p.waitKind == WaitKind::NextFrame)
    back.wakeFrame = (inStep_ || !inFrame_) ? frameCount_ : frameCount_ + 1;
}

void World::resumeTasks(bool stepPhase) {
  if (stepPhase) {
    // Few sequences ever wait for a step: skip the walk when none can. The walk below counts
    // them afresh (every one waiting is due, and one waiting again counts itself again).
    if (stepWaiters_ == 0) return;
    stepWaiters_ = 0;
  }
  const size_t n = tasks_.size();
  bool ended = false;
  for (size_t i = 0; i < n; ++i) {
    TaskEntry& e = tasks_[i];
    if (!e.handle) continue;
    bool due = false;
    if (stepPhase)
      due = e.waitKind == WaitKind::NextStep;
    else if (e.waitKind == WaitKind::Seconds)
      due = time() >= e.wakeTime;
    else if (e.waitKind == WaitKind::NextFrame)
      due = frameCount_ >= e.wakeFrame;
    // A sequence that is not due is left alone; one whose owner is gone ends at the latest in
    // the sweep at the end of the frame the owner went.
    if (!due) continue;
    if (!e.owner.get()) {
      e.handle.destroy();
      e.handle = {};
      ended = true;
      continue;
    }
    try {
      resumeTask(e);
    } catch (...) {
      std::erase_if(tasks_, [](const TaskEntry& t) { return !t.handle; });
      if (stepPhase) stepWaiters_ = tasks_.size();  // the rest were not counted: walk next time
      throw;
    }
    ended |= !e.handle;
  }
  if (ended) std::erase_if(tasks_, [](const TaskEntry& t) { return !t.handle; });
}

void World::resumeTask(TaskEntry& e) {
  Task::Handle h = e.handle;
  try {
    h.resume();
  } catch (...) {
    h.destroy();
    e.handle = {};
    throw;
  }
  if (h.done()) {
    h.destroy();
    e.handle = {};
    return;
  }
  const auto& p = h.promise();
  e.waitKind = p.waitKind;
  if (p.waitKind == WaitKind::NextStep) ++stepWaiters_;
  if (p.waitKind == WaitKind::Seconds) e.wakeTime = time() + p.waitSeconds;
  if (p.waitKind == WaitKind::NextFrame) e.wakeFrame = inStep_ ? frameCount_ : frameCount_ + 1;
}

void World::invoke(Component& owner, std::string_view op, double delaySeconds) {
  const OperationInfo* info = owner.classInfo().operation(op);
  if (!info) {
    log_.error("Trying to Invoke method: " + owner.classInfo().name + "." + std::string(op) +
               " couldn't be called.");
    return;
  }
  if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
  invokes_.push_back({owner.object().ref(), &owner, info, time() + delaySeconds, invokeSeq_++});
}

void World::cancelInvokes(Component& owner) {
  std::erase_if(invokes_, [&](const InvokeEntry& e) { return e.component == &owner; });
  // Also the ones due in the current call round that have not run yet.
  for (InvokeEntry& e : dueInvokes_)
    if (e.component == &owner) e.component = nullptr;
}

void World::runInvokes() {
  if (invokes_.empty()) return;
  const double now = time();
  std::vector<InvokeEntry>& due = dueInvokes_;
  due.clear();
  for (const auto& e : invokes_)
    if (e.due <= now) due.push_back(e);
  if (due.empty()) return;
  std::erase_if(invokes_, [now](const InvokeEntry& e) { return e.due <= now; });
  std::sort(due.begin(), due.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  // Index loop: a call may cancel later ones (cancelInvokes clears their component).
  for (size_t i = 0; i < due.size(); ++i) {
    const InvokeEntry e = due[i];
    if (!e.component || !e.owner.get() || e.component->dead_) continue;
    std::string err = e.op->call(*e.component, {});
    if (!err.empty())
      log_.error("Invoke " + e.component->classInfo().name + "." + e.op->name + ": " + err);
  }
  due.clear();
}

void World::postMessage(std::string objectName, std::string op, std::string arg) {
  std::lock_guard lock(messageMutex_);
  messages_.push_back({std::move(objectName), std::move(op), std::move(arg)});
}

void World::deliverMessages() {
  std::vector<Message> batch;
  {
    std::lock_guard lock(messageMutex_);
    batch.swap(messages_);
  }
  for (auto& m : batch) {
    SceneObject* o = find(m.object);
    if (!o || m.object.find('/') != std::string::npos) {
      log_.error("host callback " + m.op + ": no active object named '" + m.object + "'");
      continue;
    }
    o->sendMessage(m.op, Value(m.arg));
  }
}

void World::addSystem(SystemPhase phase, std::function<void()> fn) {
  switch (phase) {
    case SystemPhase::Step:
      stepSystems_.push_back(std::move(fn));
      break;
    case SystemPhase::Frame:
      frameSystems_.push_back(std::move(fn));
      break;
    case SystemPhase::Draw:
      drawSystems_.push_back(std::move(fn));
      break;
  }
}

// ---- the frame loop ------------------------------------------------------------------------

void World::flushStarts() {
  if (hookRoomDue_) {
    const auto lists = hookLists();
    for (size_t i = 0; i < lists.size(); ++i) lists[i].second->reserve(hookRoom_[i]);
    hookRoom_ = {};
    hookRoomDue_ = false;
  }
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->dead_) {
      pendingStart_[i] = nullptr;
      continue;
    }
    if (!c->object_->activeInHierarchy_ || !c->enabled_) continue;  // waits for activation
    pendingStart_[i] = nullptr;
    c->startQueued_ = false;
    c->started_ = true;
    c->onStart();
    const uint32_t h = c->info_->hooks;
    if (h & kHookStep) stepHooks_.push_back(c);
    if (h & kHookUpdate) updateHooks_.push_back(c);
    if (h & kHookLateUpdate) lateHooks_.push_back(c);
    if (h & kHookGui) guiHooks_.push_back(c);
  }
  std::erase(pendingStart_, nullptr);
}

void World::runHooks(uint32_t bit, void (Component::*hook)()) {
  std::vector<Component*>* list = nullptr;
  switch (bit) {
    case kHookStep:
      list = &stepHooks_;
      break;
    case kHookUpdate:
      list = &updateHooks_;
      break;
    case kHookLateUpdate:
      list = &lateHooks_;
      break;
    default:
      list = &guiHooks_;
      break;
  }
  // Hook lists only change in flushStarts and at the end of the frame, never during this loop.
  // Each hook lands on a component and an object the previous ones did not touch: they are
  // fetched a few hooks ahead (the object once its component has arrived).
  constexpr size_t kComponentsAhead = 8, kObjectsAhead = 4;
  const size_t n = list->size();
  Component* const* hooked = list->data();
  for (size_t i = 0; i < n; ++i) {
    if (i + kComponentsAhead < n) __builtin_prefetch(hooked[i + kComponentsAhead]);
    if (i + kObjectsAhead < n) __builtin_prefetch(hooked[i + kObjectsAhead]->object_);
    Component* c = hooked[i];
    if (c->enabled_ && c->object_->activeInHierarchy_) (c->*hook)();
  }
}

void World::frame(double realSeconds) {
  if (!std::isfinite(realSeconds) || realSeconds < 0) realSeconds = 0;
  const double dt = std::min(realSeconds, def_.maxFrameSeconds) * timeScale_;
  input_.beginFrame();
  deliverMessages();

  // Cleared however the frame ends: a throwing sequence must not leave the clock inside a step.
  struct FrameFlags {
    World& w;
    ~FrameFlags() { w.inStep_ = w.inFrame_ = false; }
  } flags{*this};
  inFrame_ = true;
  double target = frameTime_ + dt;
  while (stepTimeOf(stepCount_ + 1) <= target + 1e-9) {
    ++stepCount_;
    stepTime_ = stepTimeOf(stepCount_);
    inStep_ = true;
    flushStarts();
    runHooks(kHookStep, &Component::onStep);
    for (auto& s : stepSystems_) s();
    resumeTasks(true);
    inStep_ = false;
  }
  // Summed frame lengths drift (sixty 1/60 s frames make 1.0000000000000013): a frame ending on
  // the step just run reads exactly that step's time, so the clock never runs back after a step.
  if (stepCount_ > 0 && target - stepTime_ < 1e-9) target = stepTime_;
  frameTime_ = target;
  deltaTime_ = dt;

  flushStarts();
  runHooks(kHookUpdate, &Component::onUpdate);
  for (auto& s : frameSystems_) s();
  resumeTasks(false);
  runInvokes();
  for (size_t i = 0; i < delayedDestroy_.size();) {
    SceneObject* o = delayedDestroy_[i].get();
    if (!o || o->destroying_ || frameTime_ >= o->destroyAt_) {
      if (o) markDestroy(*o);
      delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  runHooks(kHookLateUpdate, &Component::onLateUpdate);
  for (auto& s : drawSystems_) s();
  runHooks(kHookGui, &Component::onGui);

  endOfFrameDestruction();
  processSceneRequests();
  // The holes left by destroyed objects are closed once they make a quarter of the list:
  // closing them rewrites the place of every object after the first, which touches every
  // object in memory, and the game destroys something nearly every frame.
  if (compactNeeded_ && (ordered_.size() - liveCount_) * 4 > ordered_.size()) {
    size_t kept = 0;
    for (SceneObject* o : ordered_)
      if (o) {
        o->orderIndex_ = kept;
        ordered_[kept++] = o;
      }
    ordered_.resize(kept);
    compactNeeded_ = false;
  }
  ++frameCount_;
}

}  // namespace horde
