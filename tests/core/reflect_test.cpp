// Reflection: declared fields and operations, and the value conversions behind them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/core/core_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

// Declares no fields or operations; it exists so that Fields can hold references to a specific
// component type.
struct Target : Component {
  static void describe(ClassBuilder<Target>&) {}
};

// Carries one field for each value type under test, plus narrow and unsigned integers for the
// range checks. Adding a field here changes the count that the first test expects.
struct Fields : Component {
  static void describe(ClassBuilder<Fields>& b) {
    b.field("alive", &Fields::alive)
        .field("count", &Fields::count)
        .field("small", &Fields::small)
        .field("unsignedCount", &Fields::unsignedCount)
        .field("speed", &Fields::speed)
        .field("label", &Fields::label)
        .field("offset", &Fields::offset)
        .field("tint", &Fields::tint)
        .field("leader", &Fields::leader)
        .field("target", &Fields::target)
        .field("targets", &Fields::targets)
        .hidden("secret", &Fields::secret)
        .op("rename", &Fields::rename)
        .op("move", &Fields::move);
  }
  void rename(const std::string& n) { label = n; }
  // An operation with two arguments of different types. It adds to the offset, so a call that
  // wrongly ran would show: (1, 0, 0) times 2 moves a zero offset to (2, 0, 0).
  void move(glm::vec3 by, float times) { offset += by * times; }
  // Empty, yet the override alone puts kHookUpdate into the class's hooks. The first test compares
  // the whole mask, so overriding another hook here would break it.
  void onUpdate() override {}

  bool alive = false;
  int count = 0;
  int8_t small = 0;
  uint32_t unsignedCount = 0;
  float speed = 0;
  std::string label;
  glm::vec3 offset{0};
  Color tint{1};
  ObjectRef leader;
  CompRef<Target> target;
  std::vector<CompRef<Target>> targets;
  int secret = 0;
};

class Reflection : public CoreTest {
 protected:
  // Both classes are registered before the component is added. The object and component pointers
  // are borrowed from the world, and info points at the registry's own entry.
  Reflection() {
    info = &world.classes().add<Fields>("Fields");
    world.classes().add<Target>("Target");
    object = &world.createObject("holder");
    fields = &object->addComponent<Fields>();
  }
  // Sets a field through the table; empty text on success.
  std::string set(std::string_view name, const Value& v) {
    const FieldInfo* f = info->field(name);
    // This expectation doesn't stop the test, so the null check below is still needed. "no field"
    // also fails any comparison with the empty success text.
    EXPECT_NE(f, nullptr) << name;
    return f ? f->set(*fields, v) : "no field";
  }
  const ClassInfo* info;
  SceneObject* object;
  Fields* fields;
};

TEST_F(Reflection, ClassIsFoundByNameAndTypeWithItsDeclarations) {
  EXPECT_EQ(world.classes().find("Fields"), info);
  EXPECT_EQ(world.classes().find(typeid(Fields)), info);
  EXPECT_EQ(world.classes().find("Nope"), nullptr);
  // Eleven visible fields plus the hidden one: hiding a field keeps it in the table, where it can
  // still be looked up and set.
  EXPECT_EQ(info->fields.size(), 12u);
  EXPECT_TRUE(info->field("secret")->hidden);
  EXPECT_FALSE(info->field("count")->hidden);
  EXPECT_EQ(info->field("nope"), nullptr);
  EXPECT_EQ(info->operation("move")->args.size(), 2u);
  EXPECT_EQ(info->operation("nope"), nullptr);
  // Compared for equality instead of testing one bit, so a hook reported without an override would
  // fail as well.
  EXPECT_EQ(info->hooks, static_cast<uint32_t>(kHookUpdate));
  EXPECT_EQ(world.classes().find("Recorder")->hooks,
            static_cast<uint32_t>(kHookStep | kHookUpdate | kHookLateUpdate | kHookGui));
  EXPECT_EQ(object->getComponent("Fields"), fields);
}

// Two modules may both register a class they share; clashing names are refused.
TEST_F(Reflection, RegisteringAClassAgainKeepsOneEntryAndClashesAreRefused) {
  const size_t before = world.classes().all().size();
  // The same type under the same name returns the existing entry at the same address, so pointers
  // such as info stay usable.
  EXPECT_EQ(&world.classes().add<Fields>("Fields"), info);
  EXPECT_EQ(world.classes().all().size(), before);
  // Clashes come in two forms: a known type under a second name, and below, a new type under a
  // taken name. Afterwards the name must still lead to the first entry.
  EXPECT_THROW(world.classes().add<Fields>("Other"), std::logic_error);
  struct Impostor : Component {
    static void describe(ClassBuilder<Impostor>&) {}
  };
  EXPECT_THROW(world.classes().add<Impostor>("Fields"), std::logic_error);
  EXPECT_EQ(world.classes().find("Fields"), info);
}

TEST_F(Reflection, FieldTypesDescribeThemselves) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {{"alive", "boolean"},
               {"count", "integer"},
               {"speed", "number"},
               {"label", "text"},
               {"offset", "vector"},
               {"tint", "colour"},
               {"leader", "object reference"},
               {"target", "component reference to Target"},
               {"targets", "list of component reference to Target"}};
  for (const auto& c : cases)
    EXPECT_EQ(info->field(c.field)->type.describe(world.classes()), c.text) << c.field;
}

TEST_F(Reflection, AcceptedValuesAreStoredAndReadBack) {
  EXPECT_EQ(set("alive", true), "");
  EXPECT_EQ(set("count", Value(int64_t{-7})), "");
  // The lowest int8_t value must pass, while -129 is refused in the test of wrong values.
  EXPECT_EQ(set("small", Value(-128)), "");
  EXPECT_EQ(set("unsignedCount", Value(4.0)), "");  // a whole number may come as a float
  // Integers widen to a float field. The reverse holds just for whole numbers, as 4.0 above is
  // accepted and 2.5 is refused for an integer.
  EXPECT_EQ(set("speed", Value(3)), "");
  EXPECT_EQ(set("label", "runner"), "");
  EXPECT_EQ(set("offset", glm::vec3{1, 2, 3}), "");
  EXPECT_EQ(set("tint", Color{0.5f, 0.5f, 0.5f, 1}), "");
  EXPECT_EQ(set("secret", 9), "");
  EXPECT_TRUE(fields->alive);
  EXPECT_EQ(fields->count, -7);
  EXPECT_EQ(fields->small, -128);
  EXPECT_EQ(fields->unsignedCount, 4u);
  EXPECT_EQ(fields->speed, 3.0f);
  EXPECT_EQ(fields->label, "runner");
  EXPECT_EQ(fields->offset, glm::vec3(1, 2, 3));
  EXPECT_EQ(fields->secret, 9);
  // Values are read back in their wide form: an int field as int64_t and a float field as double.
  EXPECT_EQ(info->field("count")->get(*fields).as<int64_t>(), -7);
  EXPECT_EQ(info->field("speed")->get(*fields).as<double>(), 3.0);
  EXPECT_EQ(info->field("label")->get(*fields).as<std::string>(), "runner");
}

TEST_F(Reflection, WrongValuesAreRefusedWithAMessageAndLeaveTheField) {
  // Preset to 5, a value that no refused case would store, so a write made before the check failed
  // would be noticed.
  fields->count = 5;
  fields->small = 5;
  fields->unsignedCount = 5;
  fields->speed = 5;
  const double inf = std::numeric_limits<double>::infinity();
  // The bounds are probed one step outside: 128 and -129 for int8_t, and -1 and 4294967296 for
  // uint32_t. Neither booleans nor numeric text count as integers, and a single non-finite part
  // spoils a whole vector or colour. Messages are matched as substrings, so several give just the
  // telling part.
  const struct {
    const char* field;
    Value value;
    const char* message;
  } cases[] = {
      {"alive", Value(1), "expected a boolean, got an integer"},
      {"count", Value("5"), "expected an integer, got a text"},
      {"count", Value(2.5), "expected an integer"},
      {"count", Value(std::nan("")), "expected an integer"},
      {"count", Value(true), "expected an integer, got a boolean"},
      {"count", Value(int64_t{1} << 40), "out of range"},
      {"small", Value(128), "out of range"},
      {"small", Value(-129), "out of range"},
      {"unsignedCount", Value(-1), "out of range"},
      {"unsignedCount", Value(int64_t{1} << 32), "out of range"},
      {"speed", Value(std::nan("")), "not finite"},
      {"speed", Value(inf), "not finite"},
      {"speed", Value(1e300), "not finite"},  // beyond a float
      {"speed", Value("fast"), "expected a number, got a text"},
      {"label", Value(3), "expected a text, got an integer"},
      {"offset", Value(glm::vec3{0, std::nanf(""), 0}), "not finite"},
      {"offset", Value(Color{1, 2, 3, 4}), "expected a vector"},
      {"tint", Value(Color{1, 1, static_cast<float>(inf), 1}), "not finite"},
      {"leader", Value(3), "expected an object reference"},
      {"targets", Value(3), "expected a list"},
  };
  for (const auto& c : cases) EXPECT_THAT(set(c.field, c.value), HasSubstr(c.message)) << c.field;
  EXPECT_EQ(fields->count, 5);
  EXPECT_EQ(fields->small, 5);
  EXPECT_EQ(fields->unsignedCount, 5u);
  EXPECT_EQ(fields->speed, 5.0f);
  EXPECT_FALSE(fields->alive);
}

TEST_F(Reflection, ComponentReferenceNeedsTheComponentOnTheObject) {
  SceneObject& bare = world.createObject("bare");
  SceneObject& armed = world.createObject("armed");
  Target& t = armed.addComponent<Target>();
  // Taken while the object is alive, because the C++ reference can't be used once the object has
  // been destroyed.
  const ObjectRef armedRef = armed.ref();

  // The component field is set from an object reference, and the component is looked up on that
  // object. A missing one is an error that names the object and leaves the field empty.
  EXPECT_THAT(set("target", bare.ref()), HasSubstr("'bare' has no component"));
  EXPECT_FALSE(fields->target);
  EXPECT_EQ(set("target", armed.ref()), "");
  EXPECT_EQ(fields->target.get(), &t);
  // Reading gives back the object reference, the same form that setting takes.
  EXPECT_EQ(info->field("target")->get(*fields).as<ObjectRef>(), armed.ref());

  // List elements are counted from 0, so the second entry, bare, is element 1. Operation arguments
  // are counted from 1 instead.
  EXPECT_THAT(set("targets", ValueList{armed.ref(), bare.ref()}), HasSubstr("element 1"));
  EXPECT_TRUE(fields->targets.empty());  // all or nothing
  // The same object twice is accepted and keeps both entries; the list isn't a set.
  EXPECT_EQ(set("targets", ValueList{armed.ref(), armed.ref()}), "");
  EXPECT_EQ(fields->targets.size(), 2u);

  EXPECT_EQ(set("target", Value()), "");  // nothing clears it
  EXPECT_FALSE(fields->target);
  world.destroy(armed);
  // The frame lets the destruction finish before the old reference is tried. From here on, armed
  // and t must not be touched.
  world.frame(0.02);
  EXPECT_THAT(set("target", armedRef), HasSubstr("does not exist"));
}

TEST_F(Reflection, OperationsCheckTheirArguments) {
  const OperationInfo* move = info->operation("move");
  // The integer 2 is converted to the float parameter, by the same widening that a float field
  // allows.
  const Value good[] = {glm::vec3{1, 0, 0}, 2};
  EXPECT_EQ(move->call(*fields, good), "");
  EXPECT_EQ(fields->offset, glm::vec3(2, 0, 0));

  // The first argument is valid and the second isn't. The unchanged offset at the end shows that
  // arguments are checked before the operation runs.
  const Value wrongType[] = {glm::vec3{1, 0, 0}, "two"};
  EXPECT_THAT(move->call(*fields, wrongType), HasSubstr("argument 2: expected a number"));
  const Value tooFew[] = {glm::vec3{1, 0, 0}};
  EXPECT_THAT(move->call(*fields, tooFew), HasSubstr("expects 2 argument(s), got 1"));
  EXPECT_EQ(fields->offset, glm::vec3(2, 0, 0));
}

}  // namespace
}  // namespace horde::test
