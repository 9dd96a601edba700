// Typed semantics shared by every preference store, run against each implementation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/match/pref_keys.h"
#include "tests/store/store_test_support.h"

namespace horde {
namespace {

using testing::ErrorLog;
using testing::expectAbsent;
using testing::expectHolds;
using ::testing::IsEmpty;
using testing::sampleWrites;
using testing::TempDir;
using testing::writeAll;
using testing::Written;

// Runs one set of typed tests against the in-memory and the SQLite preference store, so both must
// behave alike through the PreferenceStore interface. A maker builds the store and holds the error
// log. The fixture calls it before each test and checks afterwards that nothing was logged. Tests
// write lists of keys and values, read them back by key through the shared helpers, and in places
// compare entries() as a whole with a list built from the same writes.
struct MemoryMaker {
  ErrorLog errors;  // The memory store has nothing to report; kept for a uniform fixture.
  std::unique_ptr<PreferenceStore> make() { return std::make_unique<MemoryStore>(); }
};

struct SqliteMaker {
  TempDir dir;
  ErrorLog errors;
  std::unique_ptr<PreferenceStore> make() {
    auto store = SqliteStore::open(dir.path() / "prefs.sqlite3", errors.sink());
    // A store held in memory could pass the tests below without using the file, so the fixture
    // insists on a real one.
    EXPECT_FALSE(store->inMemory());
    return store;
  }
};

template <typename Maker>
class StoreSemantics : public ::testing::Test {
 protected:
  void SetUp() override { store_ = maker_.make(); }
  // Well-formed use never reports anything.
  void TearDown() override { EXPECT_THAT(maker_.errors.lines, IsEmpty()); }

  PreferenceStore& store() { return *store_; }

  // Must stay declared before store_: members are destroyed in reverse order, so the store goes
  // first, while its folder and the log its error sink points to still exist.
  Maker maker_;
  std::unique_ptr<PreferenceStore> store_;
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
// Each test below runs once per maker. Another store joins by adding to Makers a type with make()
// and an errors member.
TYPED_TEST_SUITE(StoreSemantics, Makers);

// Builds what entries() should return after `writes`. Keys must be unique, because a repeated key
// would give two entries here instead of one overwritten one.
std::vector<PreferenceStore::Entry> expectedEntries(const std::vector<Written>& writes) {
  std::vector<PreferenceStore::Entry> out;
  for (const Written& w : writes) {
    PreferenceStore::Entry entry;
    entry.key = w.key;
    if (const int* number = std::get_if<int>(&w.value)) {
      entry.intValue = *number;
    } else {
      entry.isText = true;
      entry.text = std::get<std::string>(w.value);
    }
    out.push_back(entry);
  }
  // entries() is expected in byte order of the keys, whatever the order of writing: the empty key
  // comes first, and "Coin" would come before "coin".
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return out;
}

MATCHER_P(EntriesAre, expected, "") {
  // Checked first so that expected[i] stays in range in the loop.
  if (arg.size() != expected.size()) {
    *result_listener << "has " << arg.size() << " entries";
    return false;
  }
  for (size_t i = 0; i < arg.size(); ++i) {
    const auto& a = arg[i];
    const auto& e = expected[i];
    // Both value fields are compared whatever the type, so a text entry must also keep the default
    // intValue, and a number an empty text.
    if (a.key != e.key || a.isText != e.isText || a.intValue != e.intValue || a.text != e.text) {
      *result_listener << "entry " << i << " is '" << a.key << "' (text " << a.isText << ", int "
                       << a.intValue << ", '" << a.text << "'), expected '" << e.key << "'";
      return false;
    }
  }
  return true;
}

TYPED_TEST(StoreSemantics, FreshStoreReadsAsAbsent) {
  for (const Written& w : sampleWrites()) expectAbsent(this->store(), w.key);
  // Comes after the lookups, so reading an absent key must not create it.
  EXPECT_THAT(this->store().entries(), IsEmpty());
}

TYPED_TEST(StoreSemantics, WritesReadBackAsTheirOwnType) {
  writeAll(this->store(), sampleWrites());
  expectHolds(this->store(), sampleWrites());
  EXPECT_THAT(this->store().entries(), EntriesAre(expectedEntries(sampleWrites())));
}

TYPED_TEST(StoreSemantics, EmptyViewIsTheEmptyKey) {
  // A default string_view has a null data pointer, yet must name the same key as "".
  this->store().setInt(std::string_view(), 8);
  EXPECT_EQ(this->store().getInt(""), 8);
  this->store().setString("", "text");
  EXPECT_EQ(this->store().getString(std::string_view()), "text");
  // The same null view as a value must be stored as present, empty text. If it were taken as
  // absent, the read below would give "fallback".
  this->store().setString("blank", std::string_view());
  EXPECT_TRUE(this->store().hasKey("blank"));
  EXPECT_EQ(this->store().getString("blank", "fallback"), "");
}

TYPED_TEST(StoreSemantics, OverwriteReplacesValueAndType) {
  using Value = std::variant<int, std::string>;
  // In the last case getInt would give 0 even if the text "0" had stayed, so the getString
  // fallback and the entry's isText show that the type changed.
  const struct {
    Value first;
    Value second;
  } cases[] = {
      {Value(5), Value(9)},
      {Value(5), Value(std::string("five"))},
      {Value(std::string("five")), Value(5)},
      {Value(std::string("five")), Value(std::string("nine"))},
      {Value(std::string("0")), Value(0)},
  };
  for (const auto& c : cases) {
    this->store().deleteAll();
    writeAll(this->store(), {{"key", c.first}});
    writeAll(this->store(), {{"key", c.second}});
    expectHolds(this->store(), {{"key", c.second}});
    // The list holds exactly one entry, so the first value may not linger beside the second.
    EXPECT_THAT(this->store().entries(), EntriesAre(expectedEntries({{"key", c.second}})));
  }
}

TYPED_TEST(StoreSemantics, DeleteAllLeavesAFreshStore) {
  writeAll(this->store(), sampleWrites());
  this->store().deleteAll();
  for (const Written& w : sampleWrites()) expectAbsent(this->store(), w.key);
  EXPECT_THAT(this->store().entries(), IsEmpty());

  // Reuses two sample keys with new values: "coin" held 250 before and must now read 3.
  const std::vector<Written> after = {{"coin", 3}, {"name", std::string("again")}};
  writeAll(this->store(), after);
  expectHolds(this->store(), after);
}

TYPED_TEST(StoreSemantics, SimilarKeysStaySeparate) {
  const std::vector<Written> writes = {
      {prefs::zombieLifeLevelKey(1), 1},
      {prefs::zombieLifeLevelKey(11), 11},
      {prefs::zombieAtkLevelKey(1), 101},
      {"zombieLifeLevel1" + std::to_string(1), 7},
      {"coin", 1},
      {"Coin", 2},
      {"coin ", 3},
      {" ", 4},
  };
  // The fourth key is kind 11's key spelled by hand: it must land on the same entry.
  writeAll(this->store(), writes);
  std::vector<Written> expected = writes;
  // Drops the write of 11, which the fourth write replaced with 7.
  expected.erase(expected.begin() + 1);
  expectHolds(this->store(), expected);
  EXPECT_EQ(this->store().getInt(prefs::zombieLifeLevelKey(11)), 7);
  EXPECT_FALSE(this->store().hasKey(prefs::zombieAtkLevelKey(11)));
}

TYPED_TEST(StoreSemantics, ReadLevelStartsBrokenOrFreshSavesAtOne) {
  using Value = std::variant<int, std::string>;
  const struct {
    const char* name;
    std::optional<Value> stored;
    int expected;
  } cases[] = {
      {"fresh", std::nullopt, 1},           {"zero", Value(0), 1}, {"negative", Value(-3), 1},
      {"text", Value(std::string("7")), 1}, {"one", Value(1), 1},  {"reached", Value(5), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    this->store().deleteAll();
    if (c.stored) writeAll(this->store(), {{std::string(prefs::kLevel), *c.stored}});
    EXPECT_EQ(prefs::readLevel(this->store()), c.expected);
    // readLevel also stores the level it settles on: a saved -3 reads as 1 and is 1 in the store
    // afterwards. In the "fresh" case the single entry can only come from readLevel.
    EXPECT_EQ(this->store().getInt(prefs::kLevel), c.expected);
    EXPECT_EQ(this->store().entries().size(), 1u);
  }
}

}  // namespace
}  // namespace horde
