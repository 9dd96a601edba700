#pragma once
// The world: every scene object, the frame loop, the game clock, scenes and templates, timed
// sequences, delayed calls, messages and the engine services. One per running game.
//
// One frame (World::frame):
//   1. input: keys pressed since the last frame become this frame's key-downs
//   2. queued host messages are delivered
//   3. as many physics steps as the elapsed game time needs (0.02 s each); in each step:
//      pending starts, onStep hooks, step systems (trigger detection and onTriggerEnter),
//      sequences waiting for the next step
//   4. pending starts, onUpdate hooks, frame systems
//   5. timed sequences and delayed calls that are due, delayed destroys that are due
//   6. onLateUpdate hooks
//   7. draw systems and onGui hooks
//   8. end-of-frame destruction (onDestroyed), then a requested or released scene switch
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_source.h"
#include "engine/core/string_hash.h"
#include "engine/core/task.h"

namespace horde {

struct WorldDef {
  uint64_t seed = 1;                 // seed of the game's one random generator
  double fixedStepSeconds = 0.02;    // physics step, game time
  double maxFrameSeconds = 1.0 / 3;  // a longer frame is cut to this (no step avalanche)
  bool echoLog = true;               // debug log also on stderr
  size_t nearestGridFrom = 48;       // tags with fewer objects are walked, not given a grid
};

enum class SystemPhase { Step, Frame, Draw };

class TagGrid;

// How the nearest-object searches find their object: through a grid per searched tag, by
// walking the whole tag list, or both, counting every search whose answers differ.
enum class NearestSearch { Index, Scan, Checked };

struct NearestStats {
  uint64_t searches = 0;    // every search since the world began
  double seconds = 0;       // their time, while timing is on (World::setNearestTiming)
  uint64_t checked = 0;     // searches run both ways
  uint64_t mismatches = 0;  // ... whose answers differed (each also an error line)
};

class World {
 public:
  explicit World(WorldDef def = {});
  // Closes the world (see close()) and frees it.
  ~World();
  // Destroys every live object the ordinary way (onDisable, onDestroyed), so that an owner can
  // close the world while the services its components use are still there. Idempotent.
  void close();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  ClassRegistry& classes() { return classes_; }
  const ClassRegistry& classes() const { return classes_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Input& input() { return input_; }

  // ---- time ----
  // Game clock: scaled seconds since start; inside a physics step, that step's time.
  double time() const { return inStep_ ? stepTime_ : frameTime_; }
  // Frame duration (scaled); inside a physics step, the step length.
  double deltaTime() const { return inStep_ ? def_.fixedStepSeconds : deltaTime_; }
  double fixedDeltaTime() const { return def_.fixedStepSeconds; }
  double timeScale() const { return timeScale_; }
  // 0 stops physics steps, frame durations and every timer.
  void setTimeScale(double s);
  uint64_t frameCount() const { return frameCount_; }
  uint64_t stepCount() const { return stepCount_; }
  bool inStep() const { return inStep_; }

  // Runs one whole frame of `realSeconds` unscaled time (order at the top of this file).
  void frame(double realSeconds);

  // ---- objects ----
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  Component& addComponent(SceneObject& o, const ClassInfo& info);
  // Copies an object and its children (a template or a live object); the copies' created hooks
  // run at once. References inside the copied tree point to the copies.
  SceneObject& instantiate(const SceneObject& source, SceneObject* parent = nullptr);
  SceneObject& instantiate(const SceneObject& source, const glm::vec3& position,
                           const glm::quat& rotation, SceneObject* parent = nullptr);
  // Destroys the object and its children at the end of this frame, or `delaySeconds` later.
  void destroy(SceneObject& o, double delaySeconds = 0);
  // The object (a root) survives scene loads.
  void keepAcrossScenes(SceneObject& o);
  SceneObject* resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size() || slots_[index].generation != generation) return nullptr;
    return slots_[index].object.get();
  }
  // Loaders build many objects at once: created hooks wait for the commit, and an abandoned
  // batch leaves nothing behind (its objects vanish without hooks).
  void beginBatch() { ++batchDepth_; }
  void commitBatch();
  void abandonBatch();

  // Active objects with the tag, in creation order.
  std::vector<SceneObject*> findWithTag(std::string_view tag) const;
  // The same as references, into `out` (emptied first), which takes its room once: for lists a
  // component keeps between calls.
  template <class List>
  void refsWithTag(std::string_view tag, List& out) const {
    out.clear();
    auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    out.reserve(it->second.size());
    for (SceneObject* o : it->second)
      if (o->activeInHierarchy() && !o->destroying_) out.push_back(o->ref());
  }
  SceneObject* findFirstWithTag(std::string_view tag) const;
  // The callback may change tags and create objects: it visits the objects that had the tag
  // when the call began and still have it.
  template <class F>
  void forEachWithTag(std::string_view tag, F&& f) const {
    auto it = tags_.find(tag);
    if (it == tags_.end() || it->second.empty()) return;
    // The callback may retag or create objects: walk a copy, kept in a reused buffer (one per
    // nesting level, in a deque so that inner levels never move outer ones) so that a
    // warmed-up search allocates nothing.
    if (scratchDepth_ == scratch_.size()) scratch_.emplace_back();
    std::vector<SceneObject*>& snapshot = scratch_[scratchDepth_++];
    // With headroom: the lists of a growing horde would outgrow an exact fit every few steps.
    if (snapshot.capacity() < it->second.size()) snapshot.reserve(it->second.size() * 3 / 2);
    snapshot.assign(it->second.begin(), it->second.end());
    struct Release {
      size_t& depth;
      ~Release() { --depth; }
    } release{scratchDepth_};
    for (SceneObject* o : snapshot)
      if (o->activeInHierarchy() && !o->destroying_ && o->tag_ == tag) f(*o);
  }
  // Like forEachWithTag but walks the tag list itself, without a copy: for searches whose
  // callback only reads (it must not create objects or change tags).
  template <class F>
  void visitWithTag(std::string_view tag, F&& f) const {
    auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    for (SceneObject* o : it->second)
      if (o->activeInHierarchy() && !o->destroying_) f(*o);
  }
  // ---- nearest-object searches (engine/core/nearest.h) ----
  NearestSearch nearestSearch() const { return nearestSearch_; }
  void setNearestSearch(NearestSearch s) { nearestSearch_ = s; }
  // The grid of a tag, made at its first search; null for a tag with too few objects to pay
  // for one (those are walked).
  TagGrid* nearestGrid(std::string_view tag);
  // Makes the grid of a tag now, however few objects carry it yet, so that the tag's first
  // search (mid-match, say) builds nothing.
  void prepareNearest(std::string_view tag);
  // The object's group field (see findNearestOutside) was just written.
  void nearestRegrouped(SceneObject& o);
  // Notes a search run both ways; a differing answer is a mismatch and an error line.
  void noteNearestCheck(std::string_view tag, const glm::vec3& from, const SceneObject* scanned,
                        const SceneObject* indexed);
  NearestStats& nearestStats() { return nearestStats_; }
  const NearestStats& nearestStats() const { return nearestStats_; }
  // Benchmarks time the searches; off, a search reads no clock.
  bool nearestTiming() const { return nearestTiming_; }
  void setNearestTiming(bool on) { nearestTiming_ = on; }

  // Active object by name, or by "a/b" path from a root.
  SceneObject* find(std::string_view nameOrPath) const;
  SceneObject* findById(uint64_t id) const;
  // Every live scene object (active or not), in creation order; no templates.
  std::vector<SceneObject*> objects() const;
  std::vector<SceneObject*> roots() const;
  size_t objectCount() const { return liveCount_; }

  // ---- templates and scenes ----
  void setTemplateSource(TemplateSource* s) { templateSource_ = s; }
  void setSceneSource(SceneSource* s) { sceneSource_ = s; }
  // The template at a resource path (loaded once); null with an error line if it fails.
  SceneObject* loadTemplate(std::string_view resourcePath);
  // Loads a template ahead of its first use, so that use reads no file mid-match. Quiet: a
  // template that fails stays unloaded, and its first use reports why as before.
  bool preloadTemplate(std::string_view resourcePath);
  // Makes room for `copies` more copies of the template (or live object) `source`: the block
  // pool, the world's lists, the nearest grids and every module with a reserve hook take what
  // that many copies need, so that making them mid-match asks the system for nothing. Room
  // taken for one template serves another as well: reserving several templates gives room for
  // `copies` of whichever needs the most. Past the room, lists grow as before.
  // With a parent, its child list takes room for the copies placed under it.
  void reserveCopies(const SceneObject& source, size_t copies, SceneObject* parent = nullptr);
  // A module's share of reserveCopies: given one copy's objects (made and dropped again, no hook
  // run on them) and the number of copies to make room for.
  using ReserveHook = std::function<void(std::span<SceneObject* const> copy, size_t copies)>;
  void addReserveHook(ReserveHook hook) { reserveHooks_.push_back(std::move(hook)); }
  // Registers a ready-made template object under a resource path (used by loaders and tests).
  SceneObject& createTemplate(std::string resourcePath);
  // The already-loaded template at a resource path, or null.
  SceneObject* findTemplate(std::string_view resourcePath) const {
    auto it = templates_.find(resourcePath);
    return it == templates_.end() ? nullptr : it->second;
  }
  // Removes a template tree that failed to load (no hooks ever ran on it).
  void discardTemplate(SceneObject& root);
  std::vector<std::string> buildScenes() const;
  // Switches scene at the end of this frame.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  // Switches scene now (outside any frame); throws with the old scene intact on failure.
  void loadSceneNow(std::string_view name);
  // Starts reading the scene at a build position in the background.
  std::shared_ptr<AsyncSceneLoad> loadSceneAsync(int buildIndex);
  const std::string& sceneName() const { return sceneName_; }
  int sceneBuildIndex() const;

  // ---- sequences, delayed calls, messages ----
  void startTask(Component& owner, Task task);
  void invoke(Component& owner, std::string_view op, double delaySeconds);
  void cancelInvokes(Component& owner);
  size_t runningTasks() const { return tasks_.size(); }
  // Thread-safe: a callback for the object named `objectName`, delivered between frames.
  void postMessage(std::string objectName, std::string op, std::string arg);

  // ---- engine services and systems ----
  template <class S>
  void provide(S* service) {
    services_[typeid(S)] = service;
  }
  template <class S>
  S* service() const {
    auto it = services_.find(typeid(S));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second);
  }
  // A module's per-phase work (physics trigger detection, navigation, drawing).
  void addSystem(SystemPhase phase, std::function<void()> fn);

 private:
  friend class SceneObject;
  friend class ObjectRef;
  using Slot = handle_detail::Slot;
  struct TaskEntry {
    Task::Handle handle;
    ObjectRef owner;
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    WaitKind waitKind = WaitKind::None;  // the promise's, copied so a check needs no frame
  };
  struct InvokeEntry {
    ObjectRef owner;
    Component* component;
    const OperationInfo* op;
    double due;
    uint64_t seq;
  };
  struct Message {
    std::string object, op, arg;
  };

  // `tag` (if given) is the object's from the start; the counts are the components and children
  // it will get, for lists of that size left by destroyed objects.
  SceneObject& newObject(std::string name, SceneObject* parent, bool asTemplate,
                         const std::string* tag = nullptr, size_t components = 0,
                         size_t children = 0);
  double stepTimeOf(uint64_t step) const;
  void onActivated(SceneObject& o);
  void runCreated(Component& c);
  void queueStart(Component& c);
  void flushStarts();
  void runHooks(uint32_t bit, void (Component::*hook)());
  void resumeTasks(bool stepPhase);
  void runInvokes();
  void resumeTask(TaskEntry& e);
  void scheduleTask(Task::Handle h, ObjectRef owner);
  void deliverMessages();
  void endOfFrameDestruction();
  void destroyNow(SceneObject& o);
  void markDestroy(SceneObject& o);
  void retag(SceneObject& o, const std::string& oldTag);
  // The hook lists, each with its hook's bit.
  std::array<std::pair<uint32_t, std::vector<Component*>*>, 4> hookLists() {
    return {{{kHookStep, &stepHooks_},
             {kHookUpdate, &updateHooks_},
             {kHookLateUpdate, &lateHooks_},
             {kHookGui, &guiHooks_}}};
  }
  void gridAdd(SceneObject& o);
  void gridRemove(SceneObject& o);
  TagGrid& makeGrid(std::string_view tag);
  void switchScene(std::unique_ptr<PreparedScene> prepared);
  void processSceneRequests();

  WorldDef def_;
  ClassRegistry classes_;
  Log log_;
  Random random_;
  Input input_;

  double frameTime_ = 0, stepTime_ = 0, deltaTime_ = 0, timeScale_ = 1;
  uint64_t frameCount_ = 0, stepCount_ = 0;
  bool inStep_ = false;
  bool inFrame_ = false;
  double stepsPerSecond_ = 0;  // whole steps per second, or 0 when the step does not divide 1 s

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  uint64_t nextId_ = 1;
  size_t liveCount_ = 0;
  std::vector<SceneObject*> ordered_;  // creation order; holes closed up when many
  std::unordered_map<std::string, std::vector<SceneObject*>, StringHash, std::equal_to<>> tags_;
  // Tags that have been searched for the nearest object, with their grids.
  std::unordered_map<std::string, std::unique_ptr<TagGrid>, StringHash, std::equal_to<>> grids_;
  NearestSearch nearestSearch_ = NearestSearch::Index;
  bool nearestTiming_ = false;
  NearestStats nearestStats_;
  std::vector<SceneObject*> pendingDestroy_;
  std::vector<ObjectRef> delayedDestroy_;
  bool compactNeeded_ = false;
  bool destroyedSinceSweep_ = false;  // an object went since the last sweep of tasks and calls
  int batchDepth_ = 0;
  mutable std::deque<std::vector<SceneObject*>> scratch_;  // forEachWithTag's copies
  mutable size_t scratchDepth_ = 0;
  std::vector<SceneObject*> batch_;
  // instantiate's and commitBatch's working lists, one set per nesting level (in a deque, so
  // inner levels never move outer ones), reused so that a warmed-up copy allocates none.
  using CopyPairs = std::vector<std::pair<const SceneObject*, SceneObject*>>;
  struct CopyScratch {
    CopyPairs order;     // (source, copy) in creation order
    CopyPairs bySource;  // the same, sorted by source for the reference remap
  };
  struct CommitScratch {
    std::vector<SceneObject*> built;
    std::vector<ObjectRef> refs;
  };
  std::deque<CopyScratch> copyScratch_;
  size_t copyDepth_ = 0;
  std::deque<CommitScratch> commitScratch_;
  size_t commitDepth_ = 0;

  std::vector<Component*> pendingStart_;
  // Started components with the hook, in start order.
  std::vector<Component*> stepHooks_, updateHooks_, lateHooks_, guiHooks_;
  // Room reserveCopies asked of them (in hookLists() order), taken at the next starts.
  std::array<size_t, 4> hookRoom_ = {};
  bool hookRoomDue_ = false;

  // A deque: entries stay put while a resumed sequence starts another. Its blocks are pooled,
  // as it gives them back whenever sequences end.
  std::deque<TaskEntry, PoolAllocator<TaskEntry>> tasks_;
  // At least as many as the sequences waiting for the next step (none: the step skips them).
  size_t stepWaiters_ = 0;
  std::vector<InvokeEntry> invokes_;
  std::vector<InvokeEntry> dueInvokes_;  // the ones being called right now
  uint64_t invokeSeq_ = 0;

  std::mutex messageMutex_;
  std::vector<Message> messages_;

  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::function<void()>> stepSystems_, frameSystems_, drawSystems_;
  std::vector<ReserveHook> reserveHooks_;

  TemplateSource* templateSource_ = nullptr;
  SceneSource* sceneSource_ = nullptr;
  std::unordered_map<std::string, SceneObject*, StringHash, std::equal_to<>> templates_;
  std::string sceneName_;
  std::optional<std::string> requestedScene_;
  struct AsyncJob {
    std::shared_ptr<AsyncSceneLoad> load;
    std::thread worker;
    std::unique_ptr<PreparedScene> result;
    std::string error;
  };
  std::vector<std::unique_ptr<AsyncJob>> asyncJobs_;
};

template <class T>
T& SceneObject::addComponent() {
  const ClassInfo* info = world_.classes().find(typeid(T));
  if (!info)
    throw std::logic_error(std::string("addComponent: class ") + typeid(T).name() +
                           " is not registered");
  return static_cast<T&>(world_.addComponent(*this, *info));
}

inline ObjectRef::ObjectRef(World* w, uint32_t index, uint32_t generation)
    : slots_(&w->slots_), index_(index), generation_(generation) {}

}  // namespace horde
