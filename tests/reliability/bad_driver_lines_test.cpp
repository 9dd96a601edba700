// Driver lines that are too long, too deep, not numbers a double can hold, or frame counts out
// of range, sent to the whole game: each is refused with its reason and the game is untouched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Sends malformed or out-of-range command lines to a booted game through its Driver and compares
// the game before and after. The BadDriverLines fixture boots the app and steps it two frames, so
// the state being guarded is that of a game already running. The test snapshots that state once,
// feeds in the table of BadLine entries and checks the JSON answer to each. A plain step at the
// end shows that the driver still works and that no refused command moved the frame counter.
struct BadLine {
  const char* what;
  std::string line;
  const char* error;  // part of the refusal
};

// The brackets balance, so depth 2 gives [[]]. The text is well-formed JSON and its depth is the
// one thing left to refuse.
std::string nestedLists(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The innermost value is 1 and the braces balance: depth 2 gives {"a":{"a":1}}.
std::string nestedObjects(size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += R"({"a":)";
  return s + "1" + std::string(depth, '}');
}

class BadDriverLines : public GameAppTest {
 protected:
  BadDriverLines() {
    app = makeApp();
    app->boot();
    driver = std::make_unique<Driver>(*app);
    answerOf(*driver, R"({"cmd":"step","frames":2})");
  }
  // Built from the booted app and destroyed before the inherited app, because members of a derived
  // class go first.
  std::unique_ptr<Driver> driver;
};

TEST_F(BadDriverLines, AreRefusedWithTheirReasonAndChangeNothing) {
  const std::string tenMiB(10u << 20, 'x');
  // Several values sit just past a limit: 1000001 is one more than a million, and 4294967296 is
  // 2^32, which would turn into 0 if it were cut to 32 bits. 1e999 fits no double, so parsing
  // fails, while 1e39 parses as a double but exceeds the largest float, about 3.4e38, so that
  // refusal comes later and names the field.
  const BadLine cases[] = {
      {"10 MB line", R"({"cmd":"scene","pad":")" + tenMiB + "\"}", "longer than"},
      {"10 MB of blanks before a command", std::string(10u << 20, ' ') + R"({"cmd":"step"})",
       "longer than"},
      {"lists nested 10,000 deep", nestedLists(10'000), "nested deeper"},
      {"objects nested 10,000 deep", nestedObjects(10'000), "nested deeper"},
      {"deep value inside a command",
       R"({"cmd":"set","name":"UIData","component":"UIData","field":"Switch","value":)" +
           nestedLists(10'000) + "}",
       "nested deeper"},
      {"NaN", R"({"cmd":"run","seconds":NaN})", "not valid JSON"},
      {"Infinity", R"({"cmd":"joystick","x":Infinity,"y":0})", "not valid JSON"},
      {"minus Infinity", R"({"cmd":"run","seconds":-Infinity})", "not valid JSON"},
      {"number beyond a double", R"({"cmd":"run","seconds":1e999})", "not valid JSON"},
      {"negative number beyond a double", R"({"cmd":"joystick","x":-1e999,"y":0})",
       "not valid JSON"},
      {"vector beyond a float",
       R"({"cmd":"set","name":"UIData","component":"Transform","field":"position",
          "value":[1e39,0,0]})",
       "Transform.position"},
      {"negative frames", R"({"cmd":"step","frames":-5})", "frames must be between 0 and"},
      {"most negative frames", R"({"cmd":"step","frames":-9223372036854775808})",
       "frames must be between 0 and"},
      {"frames past a million", R"({"cmd":"step","frames":1000001})",
       "frames must be between 0 and"},
      {"largest signed frames", R"({"cmd":"step","frames":9223372036854775807})",
       "frames must be between 0 and"},
      {"largest unsigned frames", R"({"cmd":"step","frames":18446744073709551615})",
       "frames must be between 0 and"},
      {"frames as a huge float", R"({"cmd":"step","frames":1e18})", "must be an integer"},
      {"seconds of a lifetime", R"({"cmd":"run","seconds":1e300})",
       "seconds must be a finite number"},
      {"negative seconds", R"({"cmd":"run","seconds":-0.5})", "seconds must be a finite number"},
      {"joystick far out", R"({"cmd":"joystick","x":1e308,"y":1e308})", "longer than 1"},
      {"stored integer as a float", R"({"cmd":"prefs.set","key":"coin","int":1e10})",
       "must be an integer"},
      {"stored integer past 32 bits", R"({"cmd":"prefs.set","key":"coin","int":4294967296})",
       "32-bit range"},
      {"field integer past 32 bits",
       R"({"cmd":"set","name":"UIData","component":"UIData","field":"Switch",
          "value":4294967296})",
       "out of range"},
  };
  // Taken once, so a change that slipped in with one case also fails the cases after it.
  const GameState before = GameState::of(*app);
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.what);
    const json a = answerOf(*driver, c.line);
    // The default is true, so an answer without "ok" fails here instead of passing as a refusal.
    EXPECT_EQ(a.value("ok", true), false);
    EXPECT_THAT(a.value("error", ""), HasSubstr(c.error));
    EXPECT_EQ(GameState::of(*app), before);
  }
  const json step = answerOf(*driver, R"({"cmd":"step"})");
  // Without "frames" the command steps one frame. Had any refused step or run advanced the game,
  // the count would be higher.
  EXPECT_EQ(step.value("frame", 0u), before.frame + 1);
}

}  // namespace
}  // namespace horde::test
