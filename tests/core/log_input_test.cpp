// The debug log and keyboard input.
#include <gtest/gtest.h>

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
