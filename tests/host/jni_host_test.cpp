// The JNI host against a real Java VM and the Java test host (tests/host/java): calls reach Java
// with their arguments, Java's callbacks reach the game's operations on the next frame, and
// whatever is missing is an error line while the game runs on.
#include "engine/host/jni_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/world.h"
#include "tests/host/host_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

#ifdef HORDE_TEST_JAVA_CLASSES
// Runs JniHost against a live VM, with a World whose two Receiver objects write down what comes
// back. A call runs in Java at once, Java's answer goes through the host's callback sink into the
// world's message queue, and world.frame() delivers it, so tests call, step a frame and then
// compare. The VM is shared by the whole process, while hosts come and go on it. The class path is
// empty when the build has no Java classes, and tests that need them then skip.
constexpr const char* kClasses = HORDE_TEST_JAVA_CLASSES;
#else
constexpr const char* kClasses = "";
#endif

// The VM reads its options when it is created, so the JNI checks have to be asked for by whichever
// host starts it; hosts made later in the process join the VM as it is.
JniHostOptions testOptions() {
  JniHostOptions o;
  o.classPath = {kClasses};
  o.vmOptions = {"-Xcheck:jni"};
  o.entryClass = "com.horde.test.TestActivity";
  return o;
}

// The error lines of `world`'s log, joined, for failure messages.
std::string errorsOf(World& world) {
  std::string out;
  for (const auto& l : world.log().lines())
    if (l.level == LogLevel::Error) out += "\n  " + l.text;
  return out;
}

// What the process writes to its standard output while it lives: the VM's checks of JNI use
// (-Xcheck:jni) print their findings there, from the VM's own code.
class StdoutCapture {
 public:
  StdoutCapture() {
    // Text buffered before the capture must reach the real output now, or it would be flushed into
    // the file later.
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(1);
    // Redirects the descriptor and not just the C++ or C stream, so that native code writing
    // straight to descriptor 1 is caught too. If the file or the saved copy could not be made, the
    // output stays where it was.
    if (file_ && saved_ >= 0) dup2(fileno(file_), 1);
  }
  ~StdoutCapture() { finish(); }
  // Restores the output and returns what was written meanwhile.
  std::string finish() {
    // A null file_ means already finished, so the destructor may run after an explicit call; the
    // second call returns an empty text.
    if (!file_) return {};
    // Flushed while descriptor 1 still leads to the file, so that the last buffered text is part
    // of the result.
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
    std::string text;
    // The file shares its offset with the descriptor that was written through, so it stands at the
    // end and has to be rewound. Closing it also deletes it, as tmpfile() promises.
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
};

class JniHostTest : public ::testing::Test {
 protected:
  // Every finding of the VM's JNI checks fails the test.
  void TearDown() override {
    // The host goes before the capture ends, so that findings from its own teardown are seen as
    // well. After a skip in SetUp it may be null, which reset() accepts.
    host.reset();
    const std::string out = vmOutput.finish();
    // Replays the captured text, which would otherwise vanish along with any messages the test
    // itself printed.
    std::fputs(out.c_str(), stdout);
    EXPECT_THAT(out, Not(HasSubstr("in native method"))) << "the VM found a misuse of JNI";
  }

  void SetUp() override {
    world.classes().add<Receiver>("Receiver");
    // The object names are the addresses that callbacks carry: the test host's echoes go to
    // Recorder and its reward answers to UIData. Both objects have to exist before the frame that
    // delivers a message.
    recorder = &world.createObject("Recorder").addComponent<Receiver>();
    app = &world.createObject("UIData").addComponent<Receiver>();
    if (!*kClasses) GTEST_SKIP() << "the build found no javac, so there is no Java test host";
    host = start(testOptions());
    if (!host->vmReady()) GTEST_SKIP() << "no Java VM could be started here:" << errorsOf(world);
    ASSERT_TRUE(host->callbacksReady()) << errorsOf(world);
    const auto a = host->currentActivity();
    ASSERT_TRUE(a.has_value()) << errorsOf(world);
    activity = *a;
  }

  // Another host on the VM already running (a process holds one VM).
  std::unique_ptr<JniHost> start(const JniHostOptions& options) {
    auto h = makeJniHost(world, options);
    // The sink only posts and runs no game code, so a callback arriving in the middle of a call,
    // or on another Java thread, has no effect until the next frame.
    h->setCallbackSink([this](std::string object, std::string op, std::string arg) {
      world.postMessage(std::move(object), std::move(op), std::move(arg));
    });
    return h;
  }
  void call(std::string_view method, std::vector<std::string> args = {}) {
    host->callStatic(activity, method, args);
  }

  // Order matters here: the capture is built first, before any VM can start, and the host comes
  // after the world its sink posts to, so it is destroyed before that world.
  StdoutCapture vmOutput;
  World world{WorldDef{.echoLog = false}};
  Receiver* recorder = nullptr;
  Receiver* app = nullptr;
  std::unique_ptr<JniHost> host;
  HostObject activity;
};

TEST_F(JniHostTest, ACallReachesJavaWithItsArgument) {
  call("TableScreenAd");
  call("TableScreenAd", {"2"});
  call("ShowVideoAD", {"3"});
  EXPECT_THAT(recorder->calls, IsEmpty()) << "Java's answers wait for the next frame";
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls,
              ElementsAre("TableScreenAd()", "TableScreenAd(2)", "ShowVideoAD(3)"));
  EXPECT_FALSE(world.log().hasError("JNI host")) << errorsOf(world);
}

TEST_F(JniHostTest, ACallbackFromJavaReachesTheOperationOnTheNextFrame) {
  call("ShowVideoAD", {"1"});  // the test host answers it with MainAddCoinJava
  EXPECT_THAT(app->calls, IsEmpty());
  world.frame(1.0 / 60);
  EXPECT_THAT(app->calls, ElementsAre("MainAddCoinJava()"));
  world.frame(1.0 / 60);
  EXPECT_THAT(app->calls, ElementsAre("MainAddCoinJava()")) << "delivered once";
}

TEST_F(JniHostTest, TextsCrossToJavaAndBackUnchanged) {
  // Empty text, Chinese characters, a character beyond U+FFFF and an embedded zero byte. JNI's
  // modified UTF-8 encodes the last two differently from standard UTF-8, so a plain hand-over
  // would damage them. The explicit length 3 keeps the zero from ending the string.
  const std::string texts[] = {"", "僵尸", "\U0001F9DF 大军", std::string("a\0b", 3)};
  for (const auto& t : texts) call("Echo", {t});
  // The byte FF cannot occur in UTF-8 and arrives as the replacement character U+FFFD, with the
  // text around it intact. A null from Java arrives as an empty text.
  call("Echo", {"bad \xFF byte"});
  call("SendNull");
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls, ElementsAre("", "僵尸", "\U0001F9DF 大军", std::string("a\0b", 3),
                                           "bad \uFFFD byte", ""));
}

TEST_F(JniHostTest, CallbacksFromOtherJavaThreadsAreQueuedForTheMainThread) {
  call("AnswerFromThread", {"from a Java thread"});
  EXPECT_THAT(recorder->calls, IsEmpty());
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls, ElementsAre("from a Java thread"));
}

TEST_F(JniHostTest, ANativeThreadIsAttachedForItsCalls) {
  // A thread made in C++ is unknown to the VM and has no JNI environment until it is attached.
  // Joining before the frame makes sure the answer is already queued.
  std::thread t([&] { call("TableScreenAd", {"from C++"}); });
  t.join();
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls, ElementsAre("TableScreenAd(from C++)"));
}

TEST_F(JniHostTest, AFailedCallIsAnErrorLineAndTheNextCallWorks) {
  // Methods are looked up by name and signature: no argument asks for ()V, one asks for
  // (Ljava/lang/String;)V. So ShowVideoAD, which works with a text elsewhere, is not found without
  // one, and two arguments fit neither form.
  const struct {
    const char* method;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {"NoSuchMethod", {}, "no static method NoSuchMethod()V on com.horde.test.TestActivity"},
      {"NotStatic", {}, "no static method NotStatic()V"},
      {"Count", {}, "no static method Count()V"},
      {"ShowVideoAD", {}, "no static method ShowVideoAD()V"},
      {"QuitGame", {"now"}, "no static method QuitGame(Ljava/lang/String;)V"},
      {"Fail", {}, "Fail threw java.lang.IllegalStateException: no advertisement ready"},
      {"TableScreenAd", {"1", "2"}, "TableScreenAd takes no argument or one text, not 2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.method);
    recorder->calls.clear();
    call(k.method, k.args);
    EXPECT_TRUE(world.log().hasError(k.error)) << errorsOf(world);
    // A Java exception left pending would spoil the next JNI call, so a good call follows each
    // failure.
    call("TableScreenAd");
    world.frame(1.0 / 60);
    EXPECT_THAT(recorder->calls, ElementsAre("TableScreenAd()"));
  }
  host->callStatic(HostObject{42}, "TableScreenAd", {});
  EXPECT_TRUE(world.log().hasError("unknown activity handle 42; call TableScreenAd dropped"));
}

TEST_F(JniHostTest, TheSameActivityKeepsItsHandle) {
  const auto again = host->currentActivity();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->id, activity.id);
}

TEST_F(JniHostTest, ABadEntryClassGivesNoActivity) {
  // The log is not cleared between cases, so each one expects a text of its own. The second case
  // writes the class name with slashes and still gets dots in the error: both spellings are
  // accepted.
  const struct {
    const char* entryClass;
    const char* field;
    const char* error;
  } cases[] = {
      {"com.horde.test.Missing", "currentActivity", "entry class com.horde.test.Missing not found"},
      {"com/horde/test/NoActivityYet", "currentActivity",
       "com.horde.test.NoActivityYet.currentActivity is null"},
      {"com.horde.test.InstanceActivity", "currentActivity",
       "com.horde.test.InstanceActivity.currentActivity is not static"},
      {"com.horde.test.PrivateActivity", "currentActivity",
       "entry class com.horde.test.PrivateActivity has no public field currentActivity"},
      {"com.horde.test.NumberActivity", "currentActivity",
       "com.horde.test.NumberActivity.currentActivity holds a plain value"},
      {"com.horde.test.TestActivity", "mainActivity",
       "entry class com.horde.test.TestActivity has no public field mainActivity"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entryClass);
    JniHostOptions o = testOptions();
    o.entryClass = k.entryClass;
    o.activityField = k.field;
    auto other = start(o);
    // The VM is already up, so a wrong entry class shows only when the activity is asked for.
    ASSERT_TRUE(other->vmReady());
    EXPECT_FALSE(other->currentActivity().has_value());
    EXPECT_TRUE(world.log().hasError(k.error)) << errorsOf(world);
  }
}

TEST_F(JniHostTest, AnActivityOfAPackagePrivateClassIsReached) {
  JniHostOptions o = testOptions();
  o.entryClass = "com.horde.test.HiddenActivity";
  auto other = start(o);
  const auto a = other->currentActivity();
  ASSERT_TRUE(a.has_value()) << errorsOf(world);
  other->callStatic(*a, "Ping", {});
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls, ElementsAre("Ping()"));
}

TEST_F(JniHostTest, TheNewestHostHearsTheCallbacks) {
  std::vector<std::string> heard;
  // Made without start(), because its sink writes straight to heard, which therefore fills during
  // the call and needs no frame. The calls still go out through the first host; only the callbacks
  // change hands, and they return once the newer host is gone.
  auto newer = makeJniHost(world, testOptions());
  newer->setCallbackSink([&](std::string, std::string, std::string arg) { heard.push_back(arg); });
  call("Echo", {"to the newer host"});
  newer.reset();
  call("Echo", {"back to the first"});
  world.frame(1.0 / 60);
  EXPECT_THAT(heard, ElementsAre("to the newer host"));
  EXPECT_THAT(recorder->calls, ElementsAre("back to the first"));
}

TEST_F(JniHostTest, WithoutItsBridgeClassCallsStillWork) {
  const struct {
    const char* bridge;
    const char* error;
  } cases[] = {
      {"com.horde.test.NoBridge", "bridge class com.horde.test.NoBridge not found"},
      {"com.horde.test.NotABridge",
       "bridge class com.horde.test.NotABridge declares no static native void sendMessage"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bridge);
    JniHostOptions o = testOptions();
    o.bridgeClass = k.bridge;
    // A host without its bridge does not take over the callbacks, so the fixture's host keeps
    // hearing them: one call per case gives the two entries checked at the end.
    auto other = start(o);
    EXPECT_FALSE(other->callbacksReady());
    EXPECT_TRUE(world.log().hasError(k.error)) << errorsOf(world);
    EXPECT_TRUE(world.log().hasError("host callbacks will not arrive"));
    const auto a = other->currentActivity();
    ASSERT_TRUE(a.has_value());
    other->callStatic(*a, "TableScreenAd", {});
  }
  // The callbacks of those calls reached the working host.
  world.frame(1.0 / 60);
  EXPECT_THAT(recorder->calls, ElementsAre("TableScreenAd()", "TableScreenAd()"));
}

// ---- no VM --------------------------------------------------------------------------------

TEST(JniHostWithoutVm, TheGameRunsOnWithErrorLines) {
  // The first library cannot be loaded at all; the second is the C math library, which loads but
  // lacks the entry point that creates a VM. Neither case gets as far as Java, so this test runs
  // without the Java classes too.
  const struct {
    const char* library;
    const char* error;
  } cases[] = {
      {"/nonexistent/libjvm.so", "cannot load the Java VM library /nonexistent/libjvm.so"},
      {"libm.so.6", "libm.so.6 is no Java VM library"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.library);
    World world{WorldDef{.echoLog = false}};
    JniHostOptions o = testOptions();
    o.jvmLibrary = k.library;
    auto host = makeJniHost(world, o);
    EXPECT_FALSE(host->vmReady());
    EXPECT_FALSE(host->callbacksReady());
    EXPECT_TRUE(world.log().hasError(k.error)) << errorsOf(world);
    EXPECT_FALSE(host->currentActivity().has_value());
    EXPECT_TRUE(world.log().hasError("no Java VM, so no host activity"));
    // No activity was ever given out, so the handle is made up; the missing VM is reported before
    // the handle matters.
    host->callStatic(HostObject{1}, "TableScreenAd", {});
    EXPECT_TRUE(world.log().hasError("no Java VM; call TableScreenAd dropped"));
    world.frame(1.0 / 60);
  }
}

// A VM that refuses its options cannot be retried in the same process, so this runs in a
// process of its own.
TEST(JniHostWithoutVm, AVmThatDoesNotStartIsAnErrorLine) {
  if (!*kClasses) GTEST_SKIP() << "the build found no javac, so there is no Java test host";
  // This style runs the test binary afresh for the child and does not merely fork, so the child
  // has no VM left over from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the host reports no VM and the error line was logged. It prints
  // its errors to stderr because the expected text is matched there.
  EXPECT_EXIT(
      {
        World world{WorldDef{.echoLog = false}};
        JniHostOptions o = testOptions();
        o.vmOptions.push_back("-Xno-such-option");
        auto host = makeJniHost(world, o);
        const bool failed = world.log().hasError("the Java VM did not start");
        std::fprintf(stderr, "%s\n", errorsOf(world).c_str());
        std::exit(!host->vmReady() && failed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "the Java VM did not start");
}

}  // namespace
}  // namespace horde::test
