// The debug log and keyboard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace horde {
namespace {

TEST(Log, KeepsLinesInOrderAndReadsThemFromAPosition) {
  Log log;
  log.setEcho(false);
  log.info("one");
  log.error("two");
  log.info("three");
  ASSERT_EQ(log.size(), 3u);
  const auto tail = log.since(1);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0].level, LogLevel::Error);
  EXPECT_EQ(tail[0].text, "two");
  EXPECT_EQ(tail[1].level, LogLevel::Info);
  EXPECT_EQ(tail[1].text, "three");
  EXPECT_EQ(log.since(0).size(), 3u);
  EXPECT_TRUE(log.since(3).empty());
  EXPECT_TRUE(log.since(99).empty());
  EXPECT_TRUE(log.hasError("tw"));
  EXPECT_FALSE(log.hasError("three"));  // an info line
  EXPECT_TRUE(log.hasLine("three"));
  EXPECT_FALSE(log.hasLine("four"));
}

// A long run keeps only the latest lines; line numbers and counts still cover every line, so
// a reader holding an old number gets what is left and the next number stays right.
TEST(Log, KeepsOnlyTheLatestLinesButCountsEveryOne) {
  Log log(3);
  log.setEcho(false);
  log.error("e0");
  for (int i = 1; i < 5; ++i) log.info("i" + std::to_string(i));
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(log.firstKept(), 2u);
  EXPECT_EQ(log.errorCount(), 1u) << "a dropped error still counts";
  EXPECT_FALSE(log.hasError("e0")) << "dropped";
  struct Case {
    size_t since;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {0, {"i2", "i3", "i4"}},  // older than the oldest kept line
      {2, {"i2", "i3", "i4"}}, {3, {"i3", "i4"}}, {4, {"i4"}}, {5, {}}, {99, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const LogLine& l : log.since(c.since)) texts.push_back(l.text);
    EXPECT_EQ(texts, c.texts) << "since " << c.since;
  }
  for (int i = 0; i < 1000; ++i) log.error("again");
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.size(), 1005u);
  EXPECT_EQ(log.errorCount(), 1001u);
  EXPECT_EQ(log.since(1004).size(), 1u);
}

TEST(Log, KeepsAtLeastTheLatestLine) {
  Log log(0);
  log.setEcho(false);
  log.info("a");
  log.error("b");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines().back().text, "b");
}

TEST(Input, KeyIsDownForOneFrameAndHeldUntilReleased) {
  Input in;
  in.press(Key::Space);
  EXPECT_FALSE(in.keyDown(Key::Space));  // not before the frame starts
  in.beginFrame();
  EXPECT_TRUE(in.keyDown(Key::Space));
  EXPECT_TRUE(in.keyHeld(Key::Space));
  EXPECT_FALSE(in.keyDown(Key::A));
  in.beginFrame();
  EXPECT_FALSE(in.keyDown(Key::Space));
  EXPECT_TRUE(in.keyHeld(Key::Space));
  in.release(Key::Space);
  EXPECT_FALSE(in.keyHeld(Key::Space));
  // Pressed and released between two frames: still one key-down.
  in.press(Key::Escape);
  in.release(Key::Escape);
  in.beginFrame();
  EXPECT_TRUE(in.keyDown(Key::Escape));
  EXPECT_FALSE(in.keyHeld(Key::Escape));
}

TEST(Input, KeyNames) {
  EXPECT_EQ(keyFromName("Delete"), Key::Delete);
  EXPECT_EQ(keyFromName("A"), Key::A);
  EXPECT_EQ(keyFromName("F11"), Key::F11);
  EXPECT_EQ(keyFromName("a"), std::nullopt);
  EXPECT_EQ(keyFromName(""), std::nullopt);
}

}  // namespace
}  // namespace horde
