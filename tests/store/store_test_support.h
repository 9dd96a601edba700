#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/preference_store.h"
#include "engine/store/sqlite_store.h"
#include "tests/support/temp_dir.h"

namespace horde::testing {

using TempDir = horde::test::TempDir;

// Collects the error lines a store reports.
struct ErrorLog {
  std::vector<std::string> lines;
  SqliteStore::ErrorSink sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

inline std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether `file` exists and holds exactly `bytes` (failures show sizes, not the bytes).
inline ::testing::AssertionResult holdsBytes(const std::filesystem::path& file,
                                             const std::string& bytes) {
  if (!std::filesystem::exists(file)) return ::testing::AssertionFailure() << file << " is missing";
  const std::string got = readBytes(file);
  if (got == bytes) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << file << " holds " << got.size() << " bytes that differ from the " << bytes.size()
         << " expected";
}

// One write and the value it leaves.
struct Written {
  std::string key;
  std::variant<int, std::string> value;
};

// Writes that stress the key and value paths: quotes, statement separators, non-ASCII text, the
// empty key, the integer limits, an empty text (present, unlike an absent one).
inline const std::vector<Written>& sampleWrites() {
  static const std::vector<Written> writes = {
      {"coin", 250},
      {"zero", 0},
      {"negative", -7},
      {"max", 2147483647},
      {"min", -2147483647 - 1},
      {"name", std::string("Rotting Rick")},
      {"emptyText", std::string()},
      {"it's", 1},
      {"a;b", std::string("x;y")},
      {"'); DROP TABLE prefs; --", 3},
      {"\"double\"", std::string("'\"`")},
      {"金币", std::string("金币 ✓")},
      {"", 42},
      {"  spaced ", 5},
      {"line\nbreak", std::string("tab\tand\nnewline")},
      {"%_*?", std::string("%_*?")},
  };
  return writes;
}

inline void writeAll(PreferenceStore& store, const std::vector<Written>& writes) {
  for (const Written& w : writes) {
    if (const int* number = std::get_if<int>(&w.value)) {
      store.setInt(w.key, *number);
    } else {
      store.setString(w.key, std::get<std::string>(w.value));
    }
  }
}

// Checks each write reads back as its own type and as absent through the other type.
inline void expectHolds(PreferenceStore& store, const std::vector<Written>& writes) {
  for (const Written& w : writes) {
    SCOPED_TRACE("key '" + w.key + "'");
    EXPECT_TRUE(store.hasKey(w.key));
    if (const int* number = std::get_if<int>(&w.value)) {
      EXPECT_EQ(store.getInt(w.key), *number);
      EXPECT_EQ(store.getString(w.key, "fallback"), "fallback");
    } else {
      EXPECT_EQ(store.getString(w.key, "fallback"), std::get<std::string>(w.value));
      EXPECT_EQ(store.getInt(w.key), 0);
    }
  }
}

// Checks `key` reads as it does in a fresh store.
inline void expectAbsent(PreferenceStore& store, const std::string& key) {
  SCOPED_TRACE("key '" + key + "'");
  EXPECT_FALSE(store.hasKey(key));
  EXPECT_EQ(store.getInt(key), 0);
  EXPECT_EQ(store.getString(key), "");
  EXPECT_EQ(store.getString(key, "fallback"), "fallback");
}

}  // namespace horde::testing
