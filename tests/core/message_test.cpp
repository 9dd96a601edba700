// Calls by operation name: messages to an object, host messages, delayed calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exercises the ways to run a component's operation by its registered name: sendMessage calls it
// at once, postMessage holds it for the next frame, and invoke runs it after a delay in scaled
// game time. The small components here note a line in the journal when an operation runs, and the
// tests compare the journal with the exact lines and order they expect. Failed calls show up as
// error lines in the world's log, so a test records the log size first and looks only at what was
// added after it.
struct Listener : Component {
  static void describe(ClassBuilder<Listener>& b) {
    b.op("hit", &Listener::hit).op("say", &Listener::say).op("pair", &Listener::pair);
  }
  // The frame number in the line lets the delayed-call tests check when a call fired, not just
  // that it did.
  void hit() { note(name + ".hit@" + std::to_string(world().frameCount())); }
  void say(const std::string& s) { note(name + ".say " + s); }
  // Exists only for its parameter count: a message carries one argument, so a call to it must
  // fail.
  void pair(int, int) {}
  void secret() { note("secret"); }  // not registered
  std::string name = "listener";
};

struct Other : Component {
  static void describe(ClassBuilder<Other>& b) { b.op("hit", &Other::hit); }
  void hit() { note("other.hit"); }
};

// Cancels the delayed calls of another component from its own delayed call.
struct Canceller : Component {
  static void describe(ClassBuilder<Canceller>& b) { b.op("cancel", &Canceller::cancel); }
  void cancel() {
    note("cancel");
    victim->cancelInvokes();
  }
  // Not owned, and cancel() uses it without a null check, so a test must set it before the call
  // comes due.
  Component* victim = nullptr;
};

class Messages : public CoreTest {
 protected:
  Messages() {
    // Classes must be registered before addComponent, which throws std::logic_error for an unknown
    // one.
    world.classes().add<Listener>("Listener");
    world.classes().add<Other>("Other");
    world.classes().add<Canceller>("Canceller");
    target = &world.createObject("target");
    listener = &target->addComponent<Listener>();
  }
  SceneObject* target;
  Listener* listener;
};

TEST_F(Messages, SendMessageReachesEveryComponentRegisteringTheOp) {
  target->addComponent<Other>();
  target->addComponent<Recorder>();  // does not register "hit"
  journal().clear();
  const size_t mark = world.log().size();
  target->sendMessage("hit");
  // "@0" shows that the call ran inside sendMessage, before any frame. A component without the
  // operation is no error as long as another one has it.
  EXPECT_THAT(journal(), ElementsAre("listener.hit@0", "other.hit"));
  EXPECT_THAT(errorsSince(mark), IsEmpty());
  target->sendMessage("say", "boo");
  EXPECT_THAT(journal(), ElementsAre("listener.hit@0", "other.hit", "listener.say boo"));
}

TEST_F(Messages, SendMessageErrorsAreLoggedNotThrown) {
  const struct {
    const char* op;
    Value arg;
    const char* error;
  } cases[] = {
      {"secret", {}, "has no receiver"},  // only registered operations are reachable
      {"nothing", 3, "has no receiver"},           {"say", 3, "expected a text, got an integer"},
      {"say", {}, "expected a text, got nothing"}, {"pair", 1, "takes 2 arguments"},
  };
  for (const auto& c : cases) {
    const size_t mark = world.log().size();
    target->sendMessage(c.op, c.arg);
    EXPECT_TRUE(errorSince(mark, c.error)) << c.op;
  }
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Messages, HostMessageIsDeliveredAtTheStartOfTheNextFrame) {
  // The Recorder's hooks write lines in each frame, so finding the message at the front of the
  // journal proves it came before them.
  target->addComponent<Recorder>();
  world.frame(0.02);
  journal().clear();
  world.postMessage("target", "say", "hello");
  EXPECT_THAT(journal(), IsEmpty());
  world.frame(0.02);
  ASSERT_FALSE(journal().empty());
  EXPECT_EQ(journal().front(), "listener.say hello");
  journal().clear();
  world.frame(0.02);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "listener.say hello"), 0);
}

TEST_F(Messages, HostMessageToAnUnknownOrInactiveObjectIsAnErrorLine) {
  world.createObject("sleeper").setActive(false);
  for (const char* name : {"nobody", "sleeper"}) {
    const size_t mark = world.log().size();
    world.postMessage(name, "hit", "");
    world.frame(0.02);
    EXPECT_TRUE(errorSince(mark, std::string("'") + name + "'")) << name;
  }
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Messages, HostMessagesMayComeFromAnotherThread) {
  constexpr int kPerThread = 200;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([this] {
      for (int i = 0; i < kPerThread; ++i) world.postMessage("target", "say", "x");
    });
  for (int i = 0; i < 5; ++i) world.frame(0.02);  // frames run while messages arrive
  // Joining first means every message is posted before the last frame, which delivers whatever the
  // five earlier frames missed: 4 * 200 = 800 lines in all.
  for (auto& p : posters) p.join();
  world.frame(0.02);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "listener.say x"), 4 * kPerThread);
}

TEST_F(Messages, DelayedCallsFireAfterTheirDelayInDueOrder) {
  Listener& second = target->addComponent<Listener>();
  second.name = "second";
  listener->invoke("hit", 0.5);
  second.invoke("hit", 0.2);
  listener->invoke("hit", 0.2);  // same due time: in call order
  // A frame here is 1/60 s, so 0.2 s takes 12 frames. The count starts at 0, which makes the
  // twelfth frame number 11; likewise 0.5 s takes 30 frames and fires in number 29.
  frames(11);
  EXPECT_THAT(journal(), IsEmpty());
  frames(1);  // frame 11 reaches 0.2 s
  EXPECT_THAT(journal(), ElementsAre("second.hit@11", "listener.hit@11"));
  frames(18);
  EXPECT_THAT(journal(), ElementsAre("second.hit@11", "listener.hit@11", "listener.hit@29"));
}

TEST_F(Messages, DelayedCallsStandStillAtTimeScaleZero) {
  listener->invoke("hit", 0.1);
  world.setTimeScale(0);
  frames(100);
  EXPECT_THAT(journal(), IsEmpty());
  world.setTimeScale(1);
  // The 100 stopped frames still raise the frame count but add no time. The full 0.1 s then takes
  // six frames, numbers 100 to 105.
  frames(6);
  EXPECT_THAT(journal(), ElementsAre("listener.hit@105"));
}

TEST_F(Messages, UnknownDelayedCallIsAnErrorLine) {
  const size_t mark = world.log().size();
  listener->invoke("secret", 0);
  // The second frame shows that a failed call is dropped, not tried again: exactly one error line
  // is expected.
  frames(2);
  EXPECT_THAT(errorsSince(mark),
              ElementsAre("Trying to Invoke method: Listener.secret couldn't be called."));
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Messages, DelayedCallNeedingArgumentsIsAnErrorLine) {
  const size_t mark = world.log().size();
  // The name is registered, but invoke passes no argument and say needs one.
  listener->invoke("say", 0);
  frames(1);
  EXPECT_TRUE(errorSince(mark, "Listener.say"));
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Messages, CancelledOrDestroyedDelayedCallsNeverFire) {
  listener->invoke("hit", 0.1);
  listener->cancelInvokes();
  SceneObject& doomed = world.createObject("doomed");
  doomed.addComponent<Listener>().invoke("hit", 0.5);
  world.destroy(doomed);
  // One second, well past both delays, so a call that survived would have shown up.
  frames(60);
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Messages, DelayedCallCancelledByAnEarlierOneInTheSameFrameDoesNotFire) {
  Canceller& c = world.createObject("canceller").addComponent<Canceller>();
  c.victim = listener;
  // Queued before the hit with the same delay, so it runs first; in the other order the hit would
  // fire before it could be cancelled.
  c.invoke("cancel", 0.1);
  listener->invoke("hit", 0.1);
  frames(10);
  EXPECT_THAT(journal(), ElementsAre("cancel"));
}

}  // namespace
}  // namespace horde::test
