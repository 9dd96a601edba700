#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/store/preference_store.h"

namespace horde {

// Preference store kept in memory only, with the same typed semantics as the saved one.
class MemoryStore final : public PreferenceStore {
 public:
  int getInt(std::string_view key) override;
  void setInt(std::string_view key, int value) override;
  std::string getString(std::string_view key, std::string_view fallback = "") override;
  void setString(std::string_view key, std::string_view value) override;
  void deleteAll() override;
  // Nothing to save: does nothing.
  void save() override;
  bool hasKey(std::string_view key) override;
  std::vector<Entry> entries() override;

 private:
  std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace horde
