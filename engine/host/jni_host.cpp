/*
 * Connects the game to a Java VM in its own process: the constructor joins a running VM or starts
 * one, then binds a native method on the bridge class so that Java can call back. Outgoing calls
 * need an activity handle, read from a static field of the entry class, and cache the method ids
 * they look up. Incoming callbacks go to the newest registered host, under a mutex that all hosts
 * share. Java failures end as log lines and dropped calls, so the game goes on without a host.
 * Built without the JNI headers, the class keeps its interface but only logs.
 */
#include "engine/host/jni_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/world.h"
#include "engine/host/utf16.h"

#if HORDE_HAVE_JNI
#include <jni.h>
#endif

namespace horde {

#if HORDE_HAVE_JNI

namespace {
// "com.horde.X" as Java prints it, and "com/horde/X" as JNI looks it up.
std::string dotted(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '/', '.');
  return s;
}
std::string slashed(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '.', '/');
  return s;
}

using CreateVmFn = jint(JNICALL*)(JavaVM**, void**, void*);
using CreatedVmsFn = jint(JNICALL*)(JavaVM**, jsize, jsize*);
constexpr jint kJniVersion = JNI_VERSION_1_8;
constexpr jint kModifierStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC
constexpr const char* kSendMessageSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// Copies UTF-16 units and converts them here, because JNI's own UTF functions use a modified UTF-8
// that writes characters beyond U+FFFF differently. A null string gives empty text.
std::string fromJava(JNIEnv* env, jstring s) {
  if (!s) return {};
  const jsize n = env->GetStringLength(s);
  std::u16string units(static_cast<size_t>(n), u'\0');
  env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
  return utf16ToUtf8(units);
}

// NewString takes a length, so the text needs no terminator. On failure it returns null and leaves
// a Java exception pending, which the caller must take before its next JNI call.
jstring toJava(JNIEnv* env, std::string_view s) {
  const std::u16string units = utf8ToUtf16(s);
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

// Local references made inside go when it ends (threads attached from native code never
// return to Java, so nothing else would free them).
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv* env, jint capacity = 16) : env_(env) {
    // A failed push leaves no frame behind, so the destructor must not pop one: that would free
    // the references of an outer frame.
    ok_ = env_->PushLocalFrame(capacity) == JNI_OK;
  }
  ~LocalFrame() {
    // Passing null lets no reference survive the frame. Whatever must outlive it has to become a
    // global reference or a C++ value first.
    if (ok_) env_->PopLocalFrame(nullptr);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
  bool ok_ = false;
};

// The pending Java exception as "class: message", cleared; empty when none is pending.
std::string takeException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return {};
  jthrowable t = env->ExceptionOccurred();
  // Cleared before anything else, since JNI allows hardly any call while an exception is pending,
  // and the calls below would break that rule.
  env->ExceptionClear();
  LocalFrame frame(env, 4);
  jclass cls = env->GetObjectClass(t);
  jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
  jstring text = toString ? static_cast<jstring>(env->CallObjectMethod(t, toString)) : nullptr;
  // toString is Java code and may itself throw or return null. The text used then must not be
  // empty, because JavaCalls::failed reads empty text as no exception.
  if (env->ExceptionCheck() || !text) {
    env->ExceptionClear();
    return "a Java exception";
  }
  return fromJava(env, text);
}

// Lets a message append the cause unconditionally: "a Java exception" becomes " (a Java
// exception)", and an empty text adds nothing.
std::string within(const std::string& exception) {
  return exception.empty() ? std::string() : " (" + exception + ")";
}

// Calls on Java objects that check for an exception after every step, as JNI requires: a
// failed call gives nothing and leaves the exception's text in `why`.
struct JavaCalls {
  explicit JavaCalls(JNIEnv* env) : e(env) {}
  JNIEnv* e;
  std::string why;

  // Takes a pending exception into `why`; true if there was one.
  bool failed() {
    std::string ex = takeException(e);
    // When nothing is pending, `why` keeps the text of an earlier failure, so a caller can run
    // several steps and report afterwards.
    if (ex.empty()) return false;
    why = std::move(ex);
    return true;
  }
  // The target must not be null. Each lookup makes a local reference to the target's class, so
  // callers keep a LocalFrame open around these calls.
  jmethodID method(jobject target, const char* name, const char* signature) {
    jmethodID m = e->GetMethodID(e->GetObjectClass(target), name, signature);
    return failed() ? nullptr : m;
  }
  // A null result means either a failure or a Java method that returned null; only `why` tells
  // them apart. A null `arg` selects the call without arguments, so a Java null cannot be passed
  // this way.
  jobject callObject(jobject target, const char* name, const char* signature,
                     jobject arg = nullptr) {
    jmethodID m = method(target, name, signature);
    if (!m) return nullptr;
    jobject r = arg ? e->CallObjectMethod(target, m, arg) : e->CallObjectMethod(target, m);
    return failed() ? nullptr : r;
  }
  // Optional because every jint, 0 included, is a valid answer and none is left to signal failure.
  std::optional<jint> callInt(jobject target, const char* name, const char* signature) {
    jmethodID m = method(target, name, signature);
    if (!m) return std::nullopt;
    const jint r = e->CallIntMethod(target, m);
    if (failed()) return std::nullopt;
    return r;
  }
  std::optional<bool> callBool(jobject target, const char* name, const char* signature) {
    jmethodID m = method(target, name, signature);
    if (!m) return std::nullopt;
    const jboolean r = e->CallBooleanMethod(target, m);
    if (failed()) return std::nullopt;
    return r == JNI_TRUE;
  }
};

// Detaches, when it ends, a thread that this file attached to the VM.
struct ThreadDetacher {
  JavaVM* vm = nullptr;
  ~ThreadDetacher() {
    if (vm) vm->DetachCurrentThread();
  }
};
// Being thread-local, it is destroyed when its thread ends, and JNI requires an attached thread to
// detach before it exits. On threads that env() did not attach, `vm` stays null and nothing
// happens.
thread_local ThreadDetacher tDetacher;

// Hosts that hear the callbacks, newest last.
std::mutex gReceiversMutex;
// Plain pointers that own nothing: the constructor adds a host and the destructor removes it, both
// under the mutex.
std::vector<JniHost*> gReceivers;
}  // namespace

struct JniHost::Impl {
  struct Activity {
    jobject object;  // global references
    jclass cls;
    std::string className;
  };

  JniHostOptions options;
  HostLog log;
  JavaVM* vm = nullptr;
  bool callbacks = false;
  // Entries are only added, never removed or moved to another place, so a handle stays good for as
  // long as the host lives.
  std::vector<Activity> activities;  // a handle's id is its place + 1
  // Keyed by handle id, name and signature. A method id is valid only while its class stays
  // loaded, which the global reference in Activity::cls ensures.
  std::map<std::string, jmethodID, std::less<>> methods;

  void info(const std::string& line) const {
    if (log.info) log.info(line);
  }
  void error(const std::string& line) const {
    if (log.error) log.error(line);
  }

  // This thread's JNI environment, attaching the thread if it is new to the VM.
  JNIEnv* env() {
    JNIEnv* e = nullptr;
    const jint r = vm->GetEnv(reinterpret_cast<void**>(&e), kJniVersion);
    if (r == JNI_OK) return e;
    // Only a thread attached here is marked for detaching. One that was attached already returned
    // above and is left to whoever attached it.
    if (r == JNI_EDETACHED &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK) {
      tDetacher.vm = vm;
      return e;
    }
    error("JNI host: this thread cannot reach the Java VM (JNI error " + std::to_string(r) + ")");
    return nullptr;
  }

  // Every failure leaves `vm` null, which is what the constructor and the public methods test
  // before they touch Java.
  void startVm() {
    const std::string library = options.jvmLibrary.empty() ? HORDE_JVM_LIBRARY : options.jvmLibrary;
    // Never closed: the VM, once running, stays for the whole process.
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      error("JNI host: cannot load the Java VM library " + library + ": " +
            (why ? why : "unknown error") + "; the game runs without its host");
      return;
    }
    // Looked up at run time, so the program itself needs no link to a Java library and can start
    // on a machine without one.
    auto created = reinterpret_cast<CreatedVmsFn>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
    auto create = reinterpret_cast<CreateVmFn>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!created || !create) {
      error("JNI host: " + library + " is no Java VM library (no JNI_CreateJavaVM)");
      return;
    }
    JavaVM* running = nullptr;
    jsize count = 0;
    // Asked first because a process can hold only one VM and creating a second would fail. The
    // options cannot be applied to a VM that already runs.
    if (created(&running, 1, &count) == JNI_OK && count > 0) {
      vm = running;
      info("JNI host: attached to the running Java VM");
      if (!options.classPath.empty()) info("JNI host: the running VM keeps its own class path");
      return;
    }
    std::vector<std::string> texts;
    if (!options.classPath.empty()) {
      // Entries are joined with colons: "a.jar" and "b.jar" give "-Djava.class.path=a.jar:b.jar".
      std::string path = "-Djava.class.path=";
      for (size_t i = 0; i < options.classPath.size(); ++i)
        path += (i ? ":" : "") + options.classPath[i];
      texts.push_back(std::move(path));
    }
    // The game keeps its own signals (interrupt, termination) for itself.
    texts.push_back("-Xrs");
    texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
    std::vector<JavaVMOption> vmOptions(texts.size());
    // The VM options point into `texts`, so the list must be complete before this loop and must
    // live until the VM is created. Adding a text later could move the strings and leave the
    // pointers dangling.
    for (size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know makes the start fail with an error instead of being passed
    // over silently.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* e = nullptr;
    const jint r = create(&vm, reinterpret_cast<void**>(&e), &args);
    if (r != JNI_OK) {
      vm = nullptr;
      error("JNI host: the Java VM did not start (JNI error " + std::to_string(r) +
            "); the game runs without its host");
      return;
    }
    info("JNI host: Java VM started");
  }

  // Needs a VM, since env() uses `vm` unchecked. On any failure `callbacks` stays false and
  // outgoing calls still work.
  void registerBridge() {
    JNIEnv* e = env();
    if (!e) return;
    LocalFrame frame(e);
    JavaCalls j{e};
    // The option may be written with dots or slashes: the dotted form goes into messages and the
    // slashed one into the lookup.
    const std::string name = dotted(options.bridgeClass);
    jclass cls = e->FindClass(slashed(name).c_str());
    if (j.failed() || !cls) {
      error("JNI host: bridge class " + name + " not found" + within(j.why) +
            "; host callbacks will not arrive");
      return;
    }
    // Name and signature must match the Java declaration exactly, or the registration fails. The
    // casts are there because some JNI headers declare these fields without const; the texts are
    // not changed.
    JNINativeMethod method{const_cast<char*>("sendMessage"),
                           const_cast<char*>(kSendMessageSignature),
                           reinterpret_cast<void*>(&Impl::sendMessage)};
    if (e->RegisterNatives(cls, &method, 1) != JNI_OK || j.failed()) {
      // If RegisterNatives returned an error, the check above stopped before its second half. This
      // call then takes the pending exception, so that its text reaches the message and the thread
      // is left clear.
      j.failed();
      error("JNI host: bridge class " + name +
            " declares no static native void sendMessage(String, String, String)" + within(j.why) +
            "; host callbacks will not arrive");
      return;
    }
    callbacks = true;
  }

  // Reads the field anew on each call, so a replaced activity is noticed. All the references used
  // on the way are local to the frame; only a newly seen activity is kept.
  std::optional<HostObject> readActivity() {
    JNIEnv* e = env();
    if (!e) return std::nullopt;
    LocalFrame frame(e);
    JavaCalls j{e};
    const std::string entry = dotted(options.entryClass);
    const std::string fieldName = entry + "." + options.activityField;
    jclass cls = e->FindClass(slashed(entry).c_str());
    if (j.failed() || !cls) {
      error("JNI host: entry class " + entry + " not found" + within(j.why));
      return std::nullopt;
    }
    // Found through reflection, so the field may be of any object type (an Activity on the
    // phone), then read through JNI, which also reaches fields of non-public classes.
    jstring name = toJava(e, options.activityField);
    // getField finds public fields only, inherited ones included.
    jobject field =
        j.failed() || !name
            ? nullptr
            : j.callObject(cls, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;", name);
    if (!field) {
      error("JNI host: entry class " + entry + " has no public field " + options.activityField +
            within(j.why));
      return std::nullopt;
    }
    const std::optional<jint> modifiers = j.callInt(field, "getModifiers", "()I");
    jobject type = j.callObject(field, "getType", "()Ljava/lang/Class;");
    const std::optional<bool> primitive =
        type ? j.callBool(type, "isPrimitive", "()Z") : std::nullopt;
    // The field may be inherited from a superclass or interface, so the read below uses the class
    // that declares it rather than the entry class.
    jobject owner = j.callObject(field, "getDeclaringClass", "()Ljava/lang/Class;");
    if (!modifiers || !primitive || !owner) {
      error("JNI host: " + fieldName + " cannot be read" + within(j.why));
      return std::nullopt;
    }
    // This check and the next must come before the read: GetStaticObjectField on an instance field
    // or a primitive one is undefined behaviour, not an error JNI reports.
    if (!(*modifiers & kModifierStatic)) {
      error("JNI host: " + fieldName + " is not static");
      return std::nullopt;
    }
    if (*primitive) {
      error("JNI host: " + fieldName + " holds a plain value, not an object");
      return std::nullopt;
    }
    jfieldID id = e->FromReflectedField(field);
    jobject activity = nullptr;
    if (!j.failed() && id) {
      activity = e->GetStaticObjectField(static_cast<jclass>(owner), id);
      j.failed();
    }
    // Earlier failures have already returned, so text in `why` here comes from the two steps just
    // above.
    if (!j.why.empty() || !id) {
      error("JNI host: " + fieldName + " cannot be read" + within(j.why));
      return std::nullopt;
    }
    // Nothing is stored for a null field, so the caller can simply ask again later.
    if (!activity) {
      error("JNI host: " + fieldName + " is null: the host has no activity yet");
      return std::nullopt;
    }
    // Two references to one object may differ in value, so IsSameObject has to compare them. The
    // first activity gets id 1 and a different one id 2; if the field holds the first again, the
    // answer is 1 again.
    for (size_t i = 0; i < activities.size(); ++i)
      if (e->IsSameObject(activities[i].object, activity)) return HostObject{i + 1};
    jclass activityClass = e->GetObjectClass(activity);
    jobject className = j.callObject(activityClass, "getName", "()Ljava/lang/String;");
    // The local references end with the frame, so the kept ones must be global. If the class name
    // cannot be read, the entry class's name stands in for it in messages.
    Activity a{e->NewGlobalRef(activity), static_cast<jclass>(e->NewGlobalRef(activityClass)),
               className ? fromJava(e, static_cast<jstring>(className)) : entry};
    if (!a.object || !a.cls) {
      j.failed();
      error("JNI host: no room for the host activity's reference" + within(j.why));
      // One of the two references may have been made before the other failed, and nothing else
      // would release it.
      if (a.object) e->DeleteGlobalRef(a.object);
      if (a.cls) e->DeleteGlobalRef(a.cls);
      return std::nullopt;
    }
    info("JNI host: host activity of class " + a.className);
    activities.push_back(std::move(a));
    return HostObject{activities.size()};
  }

  void call(const HostObject& handle, std::string_view method, std::span<const std::string> args) {
    const std::string name(method);
    if (args.size() > 1) {
      error("JNI host: " + name + " takes no argument or one text, not " +
            std::to_string(args.size()) + "; call dropped");
      return;
    }
    // Valid ids run from 1 to the number of activities; 0 is the id of a default HostObject.
    if (handle.id == 0 || handle.id > activities.size()) {
      error("JNI host: unknown activity handle " + std::to_string(handle.id) + "; call " + name +
            " dropped");
      return;
    }
    JNIEnv* e = env();
    if (!e) return;
    const Activity& a = activities[handle.id - 1];
    // The number of arguments picks the Java overload. For a method "ping" on handle 1 the keys
    // are "1 ping()V" and "1 ping(Ljava/lang/String;)V", so the two forms are cached apart.
    const char* signature = args.empty() ? "()V" : "(Ljava/lang/String;)V";
    const std::string key = std::to_string(handle.id) + " " + name + signature;
    JavaCalls j{e};
    auto it = methods.find(key);
    if (it == methods.end()) {
      jmethodID id = e->GetStaticMethodID(a.cls, name.c_str(), signature);
      // A failed lookup is not cached, so each further call searches again and logs again.
      if (j.failed() || !id) {
        error("JNI host: no static method " + name + signature + " on " + a.className +
              within(j.why) + "; call dropped");
        return;
      }
      it = methods.emplace(key, id).first;
    }
    // Frees the text, and the exception object if the method throws, even on a native thread that
    // never returns to Java.
    LocalFrame frame(e, 4);
    if (args.empty()) {
      e->CallStaticVoidMethod(a.cls, it->second);
    } else {
      jstring text = toJava(e, args[0]);
      if (j.failed() || !text) {
        error("JNI host: the text for " + name + " cannot be made" + within(j.why) +
              "; call dropped");
        return;
      }
      e->CallStaticVoidMethod(a.cls, it->second, text);
    }
    // The check also clears the exception, without which this thread's next JNI call would not be
    // allowed. The Java method may have done part of its work before it threw.
    if (j.failed()) error("JNI host: " + name + " threw " + j.why);
  }

  // The bridge class's native sendMessage: any Java thread, any time.
  static void JNICALL sendMessage(JNIEnv* e, jclass, jstring object, jstring method, jstring arg) {
    try {
      // Converted before the lock is taken, so that threads calling at the same time wait only for
      // the delivery.
      std::string o = fromJava(e, object), m = fromJava(e, method), a = fromJava(e, arg);
      // Held through the delivery, so the receiving host cannot be destroyed in the middle of it.
      // The sink must therefore not create or destroy a JniHost, which would lock this same
      // non-recursive mutex again.
      std::lock_guard lock(gReceiversMutex);
      // Only the newest host hears the callback. When it goes, the one registered before it takes
      // over; with none left the callback is dropped.
      if (!gReceivers.empty()) gReceivers.back()->deliver(std::move(o), std::move(m), std::move(a));
    } catch (...) {
      // A C++ exception must not cross into Java: it becomes a Java one.
      if (jclass rt = e->FindClass("java/lang/RuntimeException"))
        e->ThrowNew(rt, "the game could not take the host callback");
    }
  }
};

JniHost::JniHost(JniHostOptions options, HostLog log) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->log = std::move(log);
  impl_->startVm();
  // The object stays usable without a VM: its calls log an error and return.
  if (!impl_->vm) return;
  impl_->registerBridge();
  // Joining the list comes last, because a callback from another thread may reach this host as
  // soon as it is in there.
  if (impl_->callbacks) {
    std::lock_guard lock(gReceiversMutex);
    gReceivers.push_back(this);
  }
}

JniHost::~JniHost() {
  {
    // Done before any cleanup. The lock waits for a delivery in progress, and once the host is off
    // the list no new one can reach it.
    std::lock_guard lock(gReceiversMutex);
    std::erase(gReceivers, this);
  }
  if (!impl_->vm || impl_->activities.empty()) return;
  JNIEnv* e = nullptr;
  // Unlike env(), this does not attach the thread: the references are released only when the
  // destroying thread already belongs to the VM. The VM itself keeps running.
  if (impl_->vm->GetEnv(reinterpret_cast<void**>(&e), kJniVersion) != JNI_OK) return;
  for (const auto& a : impl_->activities) {
    e->DeleteGlobalRef(a.object);
    e->DeleteGlobalRef(a.cls);
  }
}

bool JniHost::vmReady() const {
  return impl_->vm != nullptr;
}

bool JniHost::callbacksReady() const {
  return impl_->callbacks;
}

std::optional<HostObject> JniHost::currentActivity() {
  if (!impl_->vm) {
    impl_->error("JNI host: no Java VM, so no host activity");
    return std::nullopt;
  }
  return impl_->readActivity();
}

void JniHost::callStatic(const HostObject& activity, std::string_view method,
                         std::span<const std::string> args) {
  if (!impl_->vm) {
    impl_->error("JNI host: no Java VM; call " + std::string(method) + " dropped");
    return;
  }
  impl_->call(activity, method, args);
}

#else  // built without the JNI headers

// Only the log is kept, as every method here just reports that there is no Java.
struct JniHost::Impl {
  HostLog log;
};

JniHost::JniHost(JniHostOptions options, HostLog log) : impl_(std::make_unique<Impl>()) {
  (void)options;
  impl_->log = std::move(log);
  if (impl_->log.error)
    impl_->log.error("JNI host: this build has no Java support; the game runs without its host");
}

JniHost::~JniHost() = default;

bool JniHost::vmReady() const {
  return false;
}

bool JniHost::callbacksReady() const {
  return false;
}

// Gives the same message and empty result as a JNI build whose VM did not start, so callers need
// not know which build they run in.
std::optional<HostObject> JniHost::currentActivity() {
  if (impl_->log.error) impl_->log.error("JNI host: no Java VM, so no host activity");
  return std::nullopt;
}

void JniHost::callStatic(const HostObject& activity, std::string_view method,
                         std::span<const std::string> args) {
  (void)activity;
  (void)args;
  if (impl_->log.error)
    impl_->log.error("JNI host: no Java VM; call " + std::string(method) + " dropped");
}

#endif

std::unique_ptr<JniHost> makeJniHost(World& world, JniHostOptions options) {
  // The two log functions keep this plain pointer, so the world and its log must outlive the host.
  Log* log = &world.log();
  return std::make_unique<JniHost>(std::move(options),
                                   HostLog{[log](std::string_view line) { log->info(line); },
                                           [log](std::string_view line) { log->error(line); }});
}

}  // namespace horde
