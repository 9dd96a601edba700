/*
 * Holds preferences in one ordered map from key to a variant of int or string, so a key has one
 * type at a time. SqliteStore hands its calls to this class when it has no database open.
 */
#include "engine/store/memory_store.h"

namespace horde {

int MemoryStore::getInt(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  // Null when the key holds text, which then reads as 0.
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : 0;
}

void MemoryStore::setInt(std::string_view key, int value) {
  // Replaces the type too: after this, getString() on the key gives its fallback.
  values_.insert_or_assign(std::string(key), value);
}

std::string MemoryStore::getString(std::string_view key, std::string_view fallback) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(fallback);
}

void MemoryStore::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryStore::deleteAll() {
  values_.clear();
}

void MemoryStore::save() {}

bool MemoryStore::hasKey(std::string_view key) {
  return values_.find(key) != values_.end();
}

std::vector<PreferenceStore::Entry> MemoryStore::entries() {
  std::vector<Entry> out;
  out.reserve(values_.size());
  // The map iterates in byte order of the keys, the order entries() promises.
  for (const auto& [key, value] : values_) {
    Entry entry;
    entry.key = key;
    if (const int* number = std::get_if<int>(&value)) {
      entry.intValue = *number;
    } else {
      entry.isText = true;
      entry.text = std::get<std::string>(value);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace horde
