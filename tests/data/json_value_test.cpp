// JSON <-> field values: colour texts, and values read back the way the driver shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/data/json_value.h"

namespace horde::test {
namespace {

using nlohmann::json;

TEST(HexColor, ParsesSixAndEightDigitsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    Color want;
  };
  // Six digits give an alpha of 1, and eight take it from the last pair: 80 is 128, so 128 / 255.
  // "#FF 000" has the right length and fails on its space alone.
  const Case cases[] = {
      {"#FF0000", true, {1, 0, 0, 1}},
      {"#00ff0080", true, {0, 1, 0, 128 / 255.0f}},
      {"#102030", true, {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}},
      {"FF0000", false, {}},
      {"#FF00", false, {}},
      {"#FF000", false, {}},
      {"#FF00000", false, {}},
      {"#FF0000800", false, {}},
      {"#GG0000", false, {}},
      {"#FF 000", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts outside the range of a colour channel, so a parse that reports success without
    // writing a channel fails the comparison.
    Color out{-1, -1, -1, -1};
    ASSERT_EQ(parseHexColor(c.text, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.want);
    }
  }
}

TEST(JsonValue, ReadsBackWhatIsWritten) {
  World world({.echoLog = false});
  SceneObject& o = world.createObject("Target");
  // Keeps only the reference, so that a dead one can be written out below.
  const ObjectRef gone = world.createObject("Gone").ref();
  world.destroy(*gone.get());
  // The destroy takes effect in a frame. One of length zero is enough and moves no time.
  world.frame(0);
  // JSON has no number for NaN or infinity, so both become null, as do a dead reference, an empty
  // one and an empty value. Null therefore doesn't tell which of them was written.
  const std::pair<Value, json> cases[] = {
      {Value(true), json(true)},
      {Value(int64_t{-5}), json(-5)},
      {Value(2.5), json(2.5)},
      {Value(std::numeric_limits<double>::quiet_NaN()), json(nullptr)},
      {Value(std::numeric_limits<double>::infinity()), json(nullptr)},
      {Value("僵尸"), json("僵尸")},
      {Value(glm::vec3(1, 2, 3)), json::array({1.0, 2.0, 3.0})},
      {Value(o.ref()), json{{"id", o.id()}, {"name", "Target"}}},
      {Value(gone), json(nullptr)},
      {Value(ObjectRef()), json(nullptr)},
      {Value(ValueList{Value(1), Value(o.ref())}),
       json::array({1, json{{"id", o.id()}, {"name", "Target"}}})},
      {Value(), json(nullptr)},
  };
  for (const auto& [v, want] : cases) {
    SCOPED_TRACE(want.dump());
    EXPECT_EQ(jsonFromValue(v), want);
  }
}

TEST(JsonValue, ConvertsToEachFieldKindOrSaysWhy) {
  struct Case {
    const char* what;
    json in;
    FieldType type;
    const char* error;  // empty: accepted
  };
  // The limits are those of the field, not of JSON: 1e39 is a finite double but exceeds the
  // largest float, about 3.4e38, and the largest uint64 doesn't fit a signed integer.
  const Case cases[] = {
      {"int", json(3), {FieldKind::Int}, ""},
      {"bool for int", json(true), {FieldKind::Int}, "expected an integer, got a boolean"},
      {"uint64 max for int",
       json(std::numeric_limits<uint64_t>::max()),
       {FieldKind::Int},
       "out of range"},
      {"int for float", json(3), {FieldKind::Float}, ""},
      {"text for float", json("3"), {FieldKind::Float}, "expected a number"},
      {"vector", json::array({1, 2, 3}), {FieldKind::Vec3}, ""},
      {"vector of four", json::array({1, 2, 3, 4}), {FieldKind::Vec3}, "3 finite numbers"},
      {"vector beyond float", json::array({1, 1e39, 3}), {FieldKind::Vec3}, "3 finite numbers"},
      {"colour of three", json::array({1, 0, 0}), {FieldKind::Color}, ""},
      {"colour of two", json::array({1, 0}), {FieldKind::Color}, "colour"},
      {"list", json::array({1, 2}), {FieldKind::List, FieldKind::Int}, ""},
      {"list element", json::array({1, "2"}), {FieldKind::List, FieldKind::Int}, "element 1"},
      {"not a list", json(1), {FieldKind::List, FieldKind::Int}, "expected a list"},
      {"null reference", json(nullptr), {FieldKind::Object}, ""},
      {"reference without resolver", json{{"ref", "A"}}, {FieldKind::Object}, "live object"},
      {"text for reference", json("A"), {FieldKind::Object}, "expected a reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value out;
    // No resolver is passed, so a reference by path can't be resolved and is refused, while a null
    // reference needs none and is accepted.
    const std::string err = valueFromJson(c.in, c.type, nullptr, out);
    // Needs its own branch: searching for an empty text succeeds in every message, so an
    // unexpected error would go unnoticed.
    if (*c.error == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace horde::test
