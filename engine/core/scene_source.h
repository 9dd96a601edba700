#pragma once
// How the world gets scenes and templates from data, without the core knowing file formats.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

class World;
class SceneObject;

// A scene read and checked off the main thread, ready to be built into a world.
struct PreparedScene {
  virtual ~PreparedScene() = default;
  std::string name;
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // Scene names of the build, in build order.
  virtual std::vector<std::string> buildOrder() const = 0;
  // Reads and checks a scene; safe to call on a worker thread. Throws on a bad or missing file.
  // `progress` (may be null) is raised from 0 towards 1 as the work goes on.
  virtual std::unique_ptr<PreparedScene> prepare(const std::string& name,
                                                 std::atomic<float>* progress) = 0;
  // Builds the prepared scene's objects in `world`; throws with nothing left behind on error.
  virtual std::vector<SceneObject*> build(World& world, PreparedScene& scene) = 0;
};

class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  // Builds the template at a resource path as an inactive template object; throws on error.
  virtual SceneObject* loadTemplate(World& world, std::string_view resourcePath) = 0;
};

// A scene load running in the background (build position order); the switch to it can be held.
class AsyncSceneLoad {
 public:
  // 0..1; stays at 0.9 while the switch is held back, 1 once switched.
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }
  bool failed() const { return failed_.load(); }
  void setAllowSceneActivation(bool allow) { allow_.store(allow); }
  bool allowSceneActivation() const { return allow_.load(); }
  const std::string& sceneName() const { return scene_; }

 private:
  friend class World;
  std::string scene_;
  std::atomic<float> progress_{0.0f};   // the world's view, capped at 0.9 until switched
  std::atomic<float> workProgress_{0};  // what the worker reports
  std::atomic<bool> ready_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> allow_{true};
};

}  // namespace horde
