#pragma once
// The host bridge over JNI: the game inside a Java host app (the phone's activity; on the
// desktop, a test host class). It loads the Java VM library at run time, creates a VM or
// attaches to the one already running in the process, reads the entry class's static
// "currentActivity", and calls static methods of the activity's class by name with no argument
// ("()V") or one text ("(Ljava/lang/String;)V"). The host calls back through the bridge
// class's native method
//   static native void sendMessage(String object, String method, String arg);
// from any Java thread; each callback goes to the sink (the world's thread-safe message queue)
// and so reaches the game between frames.
//
// Nothing missing stops the game: no VM library, a VM that fails to start, a missing class,
// field or method, or a Java exception is an error line; currentActivity() then returns nothing
// and calls do nothing. A process holds one VM for good (it cannot be created twice), so the
// VM outlives this host; the class path applies only to the VM this host creates. Of several
// hosts alive at once the newest receives the callbacks.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host_bridge.h"

namespace horde {

class World;

struct JniHostOptions {
  std::string jvmLibrary{};              // path of libjvm; empty: the build's OpenJDK
  std::vector<std::string> classPath{};  // entries of a VM this host creates
  std::vector<std::string> vmOptions{};  // further options of a created VM ("-Xcheck:jni")
  // Class names with "/" or "." between the parts.
  std::string entryClass = "com/horde/app/HordeActivity";  // holds the static activity field
  std::string activityField = "currentActivity";
  std::string bridgeClass = "com/horde/host/GameBridge";  // declares the native sendMessage
};

// Where the host writes its plain and error lines (the world's debug log).
struct HostLog {
  std::function<void(std::string_view)> info;
  std::function<void(std::string_view)> error;
};

class JniHost : public HostBridge {
 public:
  // Loads the VM library and reaches a VM, then registers the bridge's native method; every
  // failure is an error line.
  JniHost(JniHostOptions options, HostLog log);
  ~JniHost() override;
  JniHost(const JniHost&) = delete;
  JniHost& operator=(const JniHost&) = delete;

  // True when a VM is reachable.
  bool vmReady() const;
  // True when the bridge's native method is registered, so callbacks can arrive.
  bool callbacksReady() const;

  // Reads the entry class's static activity field anew; the same Java object keeps its handle.
  std::optional<HostObject> currentActivity() override;
  // Calls from a thread the VM does not know attach that thread to it.
  void callStatic(const HostObject& activity, std::string_view method,
                  std::span<const std::string> args) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A JNI host that writes to the world's debug log; its callbacks still need a sink.
std::unique_ptr<JniHost> makeJniHost(World& world, JniHostOptions options = {});

}  // namespace horde
