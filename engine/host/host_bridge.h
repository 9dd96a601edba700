#pragma once
// The game's one door to the phone's host app: static calls by method name with text arguments,
// the host activity handle, and callbacks (object name, operation, one text) that the world
// queues and delivers between frames on the main thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

// An opaque handle of a host object (the running activity).
struct HostObject {
  uint64_t id = 0;
};

// A callback from the host: sent to the scene object named `object`.
using HostCallbackSink =
    std::function<void(std::string object, std::string operation, std::string argument)>;

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // Reads the entry class's static "currentActivity"; nothing if the host offers none.
  virtual std::optional<HostObject> currentActivity() = 0;
  // Calls a static method of the activity's class; returns nothing and waits for no answer.
  virtual void callStatic(const HostObject& activity, std::string_view method,
                          std::span<const std::string> args) = 0;
  // Where the host's callbacks go (the world's message queue); may be called from any thread.
  void setCallbackSink(HostCallbackSink sink) { sink_ = std::move(sink); }
  // Only callbacks of these operations reach the sink; any other is refused with an error line
  // (see takeRefusals). Without a list every callback goes through. Set before callbacks come.
  void allowCallbacks(std::vector<std::string> operations);
  // Error lines of the callbacks refused since the last call, oldest first; any thread. A flood
  // is summed up in one line so that a hostile host cannot fill memory.
  std::vector<std::string> takeRefusals();

  static constexpr size_t kMaxPendingRefusals = 64;

 protected:
  // Hands a callback of the host to the sink, unless its operation is not allowed.
  void deliver(std::string object, std::string operation, std::string argument);

 private:
  void refuse(std::string_view operation);

  HostCallbackSink sink_;
  std::optional<std::vector<std::string>> allowed_;
  std::mutex refusedMutex_;
  std::vector<std::string> refused_;
  size_t refusedUntold_ = 0;  // refusals beyond kMaxPendingRefusals, not written out
};

}  // namespace horde
