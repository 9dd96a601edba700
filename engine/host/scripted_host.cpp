/*
 * Keeps a mutex-guarded list of the calls made to the host, so one thread can read or clear it
 * while another is still calling.
 */
#include "engine/host/scripted_host.h"

namespace horde {

namespace {
constexpr uint64_t kActivityId = 1;
}

std::optional<HostObject> ScriptedHost::currentActivity() {
  if (!activityAvailable_) return std::nullopt;
  return HostObject{kActivityId};
}

void ScriptedHost::callStatic(const HostObject& activity, std::string_view method,
                              std::span<const std::string> args) {
  (void)activity;
  std::lock_guard lock(mutex_);
  calls_.push_back({std::string(method), {args.begin(), args.end()}});
}

std::vector<ScriptedHost::Call> ScriptedHost::calls() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so later calls do not change it.
  return calls_;
}

void ScriptedHost::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace horde
