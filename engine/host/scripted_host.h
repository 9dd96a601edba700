#pragma once
// The host of headless runs: records every call in order and answers only what it is told to
// send (the driver's host.send, tests).
#include <mutex>

#include "engine/host/host_bridge.h"

namespace horde {

class ScriptedHost : public HostBridge {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> args;
  };

  std::optional<HostObject> currentActivity() override;
  void callStatic(const HostObject& activity, std::string_view method,
                  std::span<const std::string> args) override;

  // Whether the host offers an activity handle (tests of the missing-handle path switch it off).
  void setActivityAvailable(bool available) { activityAvailable_ = available; }
  // Sends a callback as the host would; it arrives between frames.
  void send(std::string object, std::string operation, std::string argument) {
    deliver(std::move(object), std::move(operation), std::move(argument));
  }
  std::vector<Call> calls() const;
  void clearCalls();

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  bool activityAvailable_ = true;
};

}  // namespace horde
