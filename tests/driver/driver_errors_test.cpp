// Bad driver lines are refused with an error that names the problem, and the driver goes on;
// the same lines give the same answers byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/driver/driver_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Two tests drive the command interpreter with raw text lines. The first sends a table of bad
// lines to the fixture's single driver and expects each refusal to contain a given fragment. It
// then asks that same driver for its frame and preferences, so a bad line that had changed
// anything shows up at the end. The second replays one script on a newly booted app per run and
// compares the answer strings, with the seed as the one thing that varies.
struct BadLine {
  const char* what;
  // Owns its text because some rows are built at run time, such as the padded and the deeply
  // nested lines.
  std::string line;
  const char* error;  // part of the error
};

// The brackets balance, as in nested(2) giving [[]], so the text is valid JSON and depth is the
// one thing left to refuse.
std::string nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(DriverTest, BadLinesAreRefusedAndTheDriverGoesOn) {
  // Spaces before the closing brace are legal JSON, so only the size can be at fault: 14
  // characters, then kMaxLineBytes spaces, then the brace, which is 15 bytes over.
  const std::string padded = R"({"cmd":"scene")" + std::string(Driver::kMaxLineBytes, ' ') + "}";
  // Many rows sit just past a limit or pass the earlier checks to reach a later one. 1e400
  // overflows a double and fails in parsing, while 1e308 parses and fails the range check on
  // seconds. The joystick row keeps each axis below 1, yet its length is sqrt(0.64 + 0.64), about
  // 1.13. Rows on fields name UIData, which the boot scene holds, so the selector matches and the
  // field or value is what gets refused.
  const BadLine cases[] = {
      {"not JSON", "hello", "not valid JSON"},
      {"truncated JSON", R"({"cmd":"scene")", "not valid JSON"},
      {"empty line", "", "not valid JSON"},
      {"number beyond a double", R"({"cmd":"step","frames":1e400})", "not valid JSON"},
      {"bad UTF-8 in a text", "{\"cmd\":\"sc\xff\"}", "not valid JSON"},
      {"not an object", "[1,2]", "a command is a JSON object"},
      {"a bare text", "\"scene\"", "a command is a JSON object"},
      {"missing cmd", R"({"frames":1})", "missing \"cmd\""},
      {"cmd not a text", R"({"cmd":5})", "\"cmd\" must be a text"},
      {"unknown command", R"({"cmd":"fly"})", "unknown command \"fly\""},
      {"missing selector", R"({"cmd":"get","field":"count"})", "no selector"},
      {"selector matching nothing", R"({"cmd":"get","name":"Nobody","component":"Gadget"})",
       "no object matches"},
      {"selector of the wrong type", R"({"cmd":"get","id":"1","component":"Gadget"})",
       "\"id\" must be an integer"},
      {"inactive flag not a boolean", R"({"cmd":"find","tag":"x","inactive":1})", "\"inactive\""},
      {"wrong field type",
       R"({"cmd":"set","name":"UIData","component":"Gadget","field":"count","value":"many"})",
       "Gadget.count: expected an integer"},
      {"unknown field",
       R"({"cmd":"set","name":"UIData","component":"Gadget","field":"colour","value":1})",
       "no field \"colour\""},
      {"unknown field to get", R"({"cmd":"get","name":"UIData","component":"Gadget","field":"x"})",
       "no field \"x\""},
      {"unknown component", R"({"cmd":"get","name":"UIData","component":"Rocket"})",
       "no component \"Rocket\""},
      {"field not a text", R"({"cmd":"get","name":"UIData","component":"Gadget","field":3})",
       "\"field\" must be a text"},
      {"set without a value",
       R"({"cmd":"set","name":"UIData","component":"Gadget","field":"count"})",
       "missing \"value\""},
      {"frames negative", R"({"cmd":"step","frames":-1})", "frames must be between 0 and"},
      {"frames too large", R"({"cmd":"step","frames":1000001})", "frames must be between 0 and"},
      {"frames far too large", R"({"cmd":"step","frames":18446744073709551615})",
       "frames must be between 0 and"},
      {"frames not an integer", R"({"cmd":"step","frames":1.5})", "\"frames\" must be an integer"},
      {"frames a text", R"({"cmd":"step","frames":"2"})", "\"frames\" must be an integer"},
      {"seconds huge", R"({"cmd":"run","seconds":1e308})", "seconds must be a finite number"},
      {"seconds negative", R"({"cmd":"run","seconds":-1})", "seconds must be a finite number"},
      {"seconds a text", R"({"cmd":"run","seconds":"1"})", "\"seconds\" must be a number"},
      {"seconds missing", R"({"cmd":"run"})", "missing \"seconds\""},
      {"line over the size limit", padded, "longer than"},
      {"nested 10,000 deep", nested(10'000), "nested deeper"},
      {"nested deep inside a command", R"({"cmd":"scene","x":)" + nested(10'000) + "}",
       "nested deeper"},
      {"prefs int above 32 bits", R"({"cmd":"prefs.set","key":"k","int":2147483648})",
       "32-bit range"},
      {"prefs int below 32 bits", R"({"cmd":"prefs.set","key":"k","int":-2147483649})",
       "32-bit range"},
      {"joystick too long", R"({"cmd":"joystick","x":0.8,"y":0.8})", "longer than 1"},
      {"unknown key", R"({"cmd":"key","key":"Banana"})", "unknown key \"Banana\""},
      {"scene name leaving the root", R"({"cmd":"load","scene":"../secret"})", "\"..\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // refused() also checks that the answer is one line of JSON with ok false. An answer without
    // an error text comes back as an empty string, which contains none of the fragments.
    EXPECT_THAT(refused(c.line), HasSubstr(c.error));
  }
  // Brackets inside texts do not count as nesting.
  ok(R"({"cmd":"find","name":")" + std::string(1000, '[') + "\"}");
  EXPECT_EQ(ok(R"({"cmd":"scene"})")["frame"], 0) << "a refused line ran frames";
  // The two out-of-range prefs.set rows must store nothing, not even a clamped or wrapped number.
  EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"], json::object());
  // A step without frames runs one, so the count goes from 0 to 1.
  EXPECT_EQ(ok(R"({"cmd":"step"})")["frame"], 1);
}

// The same seed and the same lines: the same answers, byte for byte, including random draws
// made in physics steps.
TEST(DriverDeterminism, SameSeedSameLinesSameAnswers) {
  TempAssets assets({"boot", "menu", "arena"});
  writeDriverScenes(assets);
  // Order matters: the answer at index 2 is read below as the list of draws, so a line added
  // before it shifts that index. The bogus command puts an error answer into the comparison too.
  const std::vector<std::string> lines = {
      R"({"cmd":"set","name":"UIData","component":"Gadget","field":"rolling","value":true})",
      R"({"cmd":"step","frames":30})",
      R"({"cmd":"get","name":"UIData","component":"Gadget","field":"draws"})",
      R"({"cmd":"load","scene":"arena"})",
      R"({"cmd":"call","name":"Zombie","component":"Gadget","method":"add","args":[2]})",
      R"({"cmd":"set","name":"Zombie","component":"Gadget","field":"rolling","value":true})",
      R"({"cmd":"host.send","object":"Zombie","method":"onHost","arg":"x"})",
      R"({"cmd":"run","seconds":0.3})",
      R"({"cmd":"find","tag":"Enemy","inactive":true})",
      R"({"cmd":"get","name":"Zombie","component":"Gadget"})",
      R"({"cmd":"bogus"})",
      R"({"cmd":"log"})",
      R"({"cmd":"scene"})",
  };
  // Each call boots its own app, so nothing carries over between runs. The driver is declared
  // after the app it refers to and is therefore destroyed first.
  auto play = [&](uint64_t seed) {
    auto app = bootApp(assets.path(), seed);
    Driver driver(*app);
    std::vector<std::string> answers;
    for (const auto& l : lines) answers.push_back(driver.handleLine(l));
    return answers;
  };
  const auto first = play(42);
  const auto second = play(42);
  // Stops here on a mismatch, since the loop indexes second by the size of first.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << lines[i];
  // The draws are real: another seed draws differently.
  const json draws = json::parse(first[2])["value"];
  // While rolling is set, Gadget adds one draw per onStep, so 30 frames must bring at least 20
  // steps.
  EXPECT_GE(draws.size(), 20u);
  EXPECT_NE(play(43)[2], first[2]);
}

}  // namespace
}  // namespace horde::test
