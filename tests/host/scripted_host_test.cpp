// The scripted host of headless runs: what the game calls is recorded, what a test sends comes
// back through the sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/host/scripted_host.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compares only the method name and the arguments, so a record matches whichever activity handle
// the call was made on.
MATCHER_P2(IsCall, method, args, "") {
  return arg.method == method && arg.args == args;
}

TEST(ScriptedHost, RecordsCallsInOrderWithTheirArguments) {
  ScriptedHost host;
  HostBridge& bridge = host;
  const auto activity = bridge.currentActivity();
  ASSERT_TRUE(activity.has_value());
  const std::vector<std::string> reward = {"reward", "3"};
  bridge.callStatic(*activity, "ShowVideoAD", reward);
  bridge.callStatic(*activity, "TableScreenAd", {});
  const std::string one = "僵尸";
  // The span views the single string `one` in place, so a call with one argument needs no vector.
  bridge.callStatic(*activity, "Share", std::span<const std::string>(&one, 1));
  EXPECT_THAT(host.calls(), ElementsAre(IsCall("ShowVideoAD", reward),
                                        IsCall("TableScreenAd", std::vector<std::string>{}),
                                        IsCall("Share", std::vector<std::string>{"僵尸"})));
  host.clearCalls();
  EXPECT_THAT(host.calls(), IsEmpty());
}

TEST(ScriptedHost, CallsFromSeveralThreadsAreAllKept) {
  ScriptedHost host;
  // The handle is fetched once before the threads start, so that callStatic is the only thing they
  // do to the host at the same time.
  const HostObject activity = *host.currentActivity();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) host.callStatic(activity, "Tick", {});
    });
  for (auto& t : threads) t.join();
  // 4 threads of 250 calls make 1000. The count is read after the joins, when no call can still be
  // under way, so a smaller number means that records were lost.
  EXPECT_EQ(host.calls().size(), 1000u);
}

TEST(ScriptedHost, SendReachesTheSink) {
  ScriptedHost host;
  host.send("UIData", "lost", "before any sink");  // dropped, no crash
  std::vector<std::vector<std::string>> got;
  // The sink is set after the first send, so `got` also shows that the dropped callback is not
  // kept and delivered late.
  host.setCallbackSink([&](std::string object, std::string op, std::string arg) {
    got.push_back({object, op, arg});
  });
  host.send("UIData", "onVideoReward", "granted");
  host.send("Shop", "onBuy", "");
  EXPECT_THAT(got, ElementsAre(ElementsAre("UIData", "onVideoReward", "granted"),
                               ElementsAre("Shop", "onBuy", "")));
  EXPECT_THAT(host.calls(), IsEmpty()) << "a callback is not a call to the host";
}

TEST(ScriptedHost, ActivityCanBeSwitchedOff) {
  ScriptedHost host;
  const auto on = host.currentActivity();
  ASSERT_TRUE(on.has_value());
  EXPECT_NE(on->id, 0u);
  host.setActivityAvailable(false);
  EXPECT_FALSE(host.currentActivity().has_value());
  host.setActivityAvailable(true);
  ASSERT_TRUE(host.currentActivity().has_value());
  // The same id comes back, so switching the activity off hides it without replacing it, and
  // handles taken earlier still match.
  EXPECT_EQ(host.currentActivity()->id, on->id);
}

}  // namespace
}  // namespace horde::test
