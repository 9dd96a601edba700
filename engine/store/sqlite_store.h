#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/preference_store.h"

namespace horde {

// Preference store saved in one SQLite file; every write is durable when it returns.
//
// A damaged file is moved aside and a fresh one started; when nothing can be written the store
// falls back to memory. Both cases are reported on the error sink, never thrown. Use the store
// from one thread at a time.
class SqliteStore final : public PreferenceStore {
 public:
  // Receives one line per problem (the engine sends them to its debug log).
  using ErrorSink = std::function<void(const std::string&)>;

  // Opens or creates the store at `file`, creating its folders; never fails (see above).
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, ErrorSink onError);
  // Folder for the game's data: $XDG_DATA_HOME/horde, else $HOME/.local/share/horde.
  static std::filesystem::path defaultDataDir();
  // The store's file in defaultDataDir().
  static std::filesystem::path defaultFile();

  // Closes the file, folding the write-ahead log into it.
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int getInt(std::string_view key) override;
  void setInt(std::string_view key, int value) override;
  std::string getString(std::string_view key, std::string_view fallback = "") override;
  void setString(std::string_view key, std::string_view value) override;
  void deleteAll() override;
  // Checkpoints the write-ahead log into the main file.
  void save() override;
  bool hasKey(std::string_view key) override;
  std::vector<Entry> entries() override;

  // True when the file could not be used and values live in memory only.
  bool inMemory() const;
  // The file this store was opened on.
  const std::filesystem::path& file() const;

 private:
  struct Impl;
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
