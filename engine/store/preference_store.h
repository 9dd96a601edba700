#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

// Typed key-value store holding everything the game keeps between runs.
//
// Each key holds either an integer or a text. Reading a key as the other type reads as absent,
// and a write replaces both the value and its type. Keys are compared byte for byte.
class PreferenceStore {
 public:
  // One stored key as listed by entries().
  struct Entry {
    std::string key;       // The key as stored.
    bool isText = false;   // True when the key holds text, false when it holds an integer.
    int64_t intValue = 0;  // The integer, when !isText (wider than int to show tampered values).
    std::string text;      // The text, when isText.
  };

  // Closes the store; every write has already been made durable.
  virtual ~PreferenceStore() = default;

  // Integer under `key`; 0 when absent or when the key holds text.
  virtual int getInt(std::string_view key) = 0;
  // Stores `value` under `key` as an integer.
  virtual void setInt(std::string_view key, int value) = 0;
  // Text under `key`; `fallback` when absent or when the key holds an integer.
  virtual std::string getString(std::string_view key, std::string_view fallback = "") = 0;
  // Stores `value` under `key` as text.
  virtual void setString(std::string_view key, std::string_view value) = 0;
  // Removes every key.
  virtual void deleteAll() = 0;
  // Saves now: a checkpoint (writes are durable without it).
  virtual void save() = 0;
  // True when `key` holds a value of either type.
  virtual bool hasKey(std::string_view key) = 0;
  // Every key with its type and value, ordered by key bytes.
  virtual std::vector<Entry> entries() = 0;
};

}  // namespace horde
