#include "engine/store/sqlite_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/store/memory_store.h"

// Durability: WAL with synchronous=FULL. Each commit appends to the log and fsyncs it once, where
// a rollback journal syncs both the journal and the main file on every write; a reader (the debug
// driver) never blocks the game's writes; and save() maps onto a checkpoint. The price is two side
// files (-wal, -shm) and a local filesystem, which a per-user data folder is.

namespace horde {
namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, is_text INTEGER NOT NULL, "
    "int_value INTEGER, text_value TEXT) WITHOUT ROWID";
// Columns of the table in order; the first is the primary key.
constexpr std::array<std::string_view, 4> kColumns = {"key", "is_text", "int_value", "text_value"};
// Files SQLite keeps beside the main file; they travel with it when it is moved aside.
constexpr std::array<const char*, 3> kSideSuffixes = {"-wal", "-shm", "-journal"};

// How an attempt to open the file ended.
enum class Outcome { kOk, kDamaged, kInaccessible };

// Codes meaning the bytes are bad, as opposed to the file being out of reach.
Outcome classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
      return Outcome::kOk;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Outcome::kDamaged;
    default:
      return Outcome::kInaccessible;
  }
}

// Owns a prepared statement.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql, int& rc, unsigned flags = 0) {
    rc = sqlite3_prepare_v3(db, sql, -1, flags, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// One use of a cached statement: resets it and drops its bindings when done.
class Use {
 public:
  explicit Use(const Statement& statement) : stmt_(statement.get()) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// Binds text that outlives the step. An empty view may have no data pointer, which would bind NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string();
}

std::string quoted(const fs::path& path) {
  std::string out = "'";
  out += path.string();
  out += '\'';
  return out;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

bool hasBytes(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

bool existsAny(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) return true;
  for (const char* suffix : kSideSuffixes) {
    if (fs::symlink_status(withSuffix(path, suffix), ec).type() != fs::file_type::not_found) {
      return true;
    }
  }
  return false;
}

// Moves `file` and its side files to `<file>.damaged-<N>` with the first N naming nothing yet.
std::optional<fs::path> moveAside(const fs::path& file, std::string& why) {
  for (int n = 1; n < 100000; ++n) {
    const fs::path dest = withSuffix(file, ".damaged-" + std::to_string(n));
    if (existsAny(dest)) continue;
    std::error_code ec;
    fs::rename(file, dest, ec);
    if (ec) {
      why = ec.message();
      return std::nullopt;
    }
    // A log left behind would be replayed into the fresh file, so it must go along.
    for (const char* suffix : kSideSuffixes) {
      const fs::path side = withSuffix(file, suffix);
      if (fs::symlink_status(side, ec).type() == fs::file_type::not_found) continue;
      fs::rename(side, withSuffix(dest, suffix), ec);
      if (ec) {
        why =
            "moved the file to " + quoted(dest) + " but not " + quoted(side) + ": " + ec.message();
        return std::nullopt;
      }
    }
    return dest;
  }
  why = "too many damaged copies already";
  return std::nullopt;
}

fs::path homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute()) {
    return home;
  }
  // No usable $HOME: ask the user database.
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 16384> buffer{};
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && fs::path(found->pw_dir).is_absolute()) {
    return found->pw_dir;
  }
  // Nowhere better: the temp folder keeps the game running, if not its saves across reboots.
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : temp;
}

}  // namespace

struct SqliteStore::Impl {
  // One stored row as read, before checking it against the key's expected type.
  struct Row {
    bool isText = false;
    int valueType = SQLITE_NULL;  // Storage class of the value column that the type selects.
    int64_t intValue = 0;
    std::string text;
  };

  fs::path file;
  ErrorSink onError;
  sqlite3* db = nullptr;  // Null when values live in `memory` instead.
  MemoryStore memory;
  Statement read, has, writeInt, writeText, clear, list;

  ~Impl() { close(); }

  void close() {
    read = {};
    has = {};
    writeInt = {};
    writeText = {};
    clear = {};
    list = {};
    sqlite3_close(db);
    db = nullptr;
  }

  void report(const std::string& line) const { onError(line); }

  // Reports a failed operation on `key` with SQLite's message.
  void fail(const char* what, std::string_view key) const {
    report("preferences: could not " + std::string(what) + " '" + std::string(key) + "' in " +
           quoted(file) + ": " + sqlite3_errmsg(db));
  }

  // Runs `sql` to its end; a failure's message goes to `why`.
  Outcome exec(const char* sql, std::string& why) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return classify(rc);
  }

  Outcome stepFailed(int rc, std::string& why) {
    why = sqlite3_errmsg(db);
    return classify(rc);
  }

  Outcome quickCheck(std::string& why) {
    int rc = SQLITE_OK;
    Statement check(db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return stepFailed(rc, why);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return stepFailed(rc, why);
    std::string result = columnText(check.get(), 0);
    if (result != "ok") {
      // SQLite lists its findings on several lines; the report is one error line.
      for (char& c : result)
        if (c == '\n') c = ' ';
      why = "integrity check failed: " + result;
      return Outcome::kDamaged;
    }
    return Outcome::kOk;
  }

  // A file is ours when it holds no tables yet or holds the preference table with our columns.
  Outcome checkShape(std::string& why) {
    int rc = SQLITE_OK;
    Statement tables(
        db,
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\'",
        rc);
    if (rc != SQLITE_OK) return stepFailed(rc, why);
    bool anyTable = false;
    bool ours = false;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
      anyTable = true;
      ours = ours || columnText(tables.get(), 0) == "prefs";
    }
    if (rc != SQLITE_DONE) return stepFailed(rc, why);
    if (!anyTable) return Outcome::kOk;
    if (!ours) {
      why = "it holds other tables but no preference table";
      return Outcome::kDamaged;
    }
    Statement info(db, "PRAGMA table_info(prefs)", rc);
    if (rc != SQLITE_OK) return stepFailed(rc, why);
    size_t count = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      const bool isKey = sqlite3_column_int(info.get(), 5) != 0;
      matches = matches && count < kColumns.size() &&
                columnText(info.get(), 1) == kColumns[count] && isKey == (count == 0);
      ++count;
    }
    if (rc != SQLITE_DONE) return stepFailed(rc, why);
    if (!matches || count != kColumns.size()) {
      why = "the preference table has the wrong columns";
      return Outcome::kDamaged;
    }
    return Outcome::kOk;
  }

  Outcome configure(std::string& why) {
    int rc = SQLITE_OK;
    Statement mode(db, "PRAGMA journal_mode = WAL", rc);
    if (rc != SQLITE_OK) return stepFailed(rc, why);
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return stepFailed(rc, why);
    if (const std::string got = columnText(mode.get(), 0); got != "wal") {
      // Still durable: synchronous=FULL also syncs a rollback journal on every commit.
      report("preferences: " + quoted(file) + " cannot use a write-ahead log; journal mode is " +
             got);
    }
    if (Outcome o = exec("PRAGMA synchronous = FULL", why); o != Outcome::kOk) return o;
    return exec(kCreateTable, why);
  }

  Outcome prepareAll(std::string& why) {
    const std::pair<Statement*, const char*> statements[] = {
        {&read, "SELECT is_text, int_value, text_value FROM prefs WHERE key = ?1"},
        {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&writeInt,
         "INSERT OR REPLACE INTO prefs (key, is_text, int_value, text_value) "
         "VALUES (?1, 0, ?2, NULL)"},
        {&writeText,
         "INSERT OR REPLACE INTO prefs (key, is_text, int_value, text_value) "
         "VALUES (?1, 1, NULL, ?2)"},
        {&clear, "DELETE FROM prefs"},
        {&list, "SELECT key, is_text, int_value, text_value FROM prefs ORDER BY key"},
    };
    for (const auto& [statement, sql] : statements) {
      int rc = SQLITE_OK;
      *statement = Statement(db, sql, rc, SQLITE_PREPARE_PERSISTENT);
      if (rc != SQLITE_OK) return stepFailed(rc, why);
    }
    return Outcome::kOk;
  }

  // Opens `file` as the store, leaving `db` set (even on failure, for the caller to close).
  Outcome attempt(std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status)) {
      if (!fs::is_regular_file(status)) {
        why = "it is not a regular file";
        return Outcome::kInaccessible;
      }
      // Creation writes a header at once, so an empty file was cut down or never finished: it
      // holds nothing, unless a log beside it does.
      if (!hasBytes(file) && !hasBytes(withSuffix(file, "-wal"))) {
        why = "the file is empty";
        return Outcome::kDamaged;
      }
    }
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      return classify(rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would fold a log into the main file and delete it; a damaged file must be moved
    // aside as it was, so that waits until the checks pass.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    // SQLite quietly opens a file it may not write read-only.
    if (sqlite3_db_readonly(db, "main") == 1) {
      why = "the file is read-only";
      return Outcome::kInaccessible;
    }
    for (auto step : {&Impl::quickCheck, &Impl::checkShape, &Impl::configure, &Impl::prepareAll}) {
      if (Outcome o = (this->*step)(why); o != Outcome::kOk) return o;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    return Outcome::kOk;
  }

  std::optional<Row> readRow(std::string_view key) {
    Use use(read);
    if (bindText(use.get(), 1, key) != SQLITE_OK) {
      fail("read", key);
      return std::nullopt;
    }
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail("read", key);
      return std::nullopt;
    }
    Row row;
    row.isText = sqlite3_column_int64(use.get(), 0) != 0;
    const int column = row.isText ? 2 : 1;
    row.valueType = sqlite3_column_type(use.get(), column);
    if (row.isText) {
      row.text = columnText(use.get(), column);
    } else {
      row.intValue = sqlite3_column_int64(use.get(), column);
    }
    return row;
  }

  // Runs a write statement whose key is ?1 and value ?2 (already bound by the caller).
  void finishWrite(const Use& use, std::string_view key) {
    if (bindText(use.get(), 1, key) != SQLITE_OK || sqlite3_step(use.get()) != SQLITE_DONE) {
      fail("write", key);
    }
  }
};

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& file, ErrorSink onError) {
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  impl->onError =
      onError ? std::move(onError) : [](const std::string& line) { std::cerr << line << '\n'; };

  std::string why;
  Outcome outcome = Outcome::kInaccessible;
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    why = "cannot create its folder: " + ec.message();
  } else {
    outcome = impl->attempt(why);
  }

  if (outcome == Outcome::kDamaged) {
    impl->close();
    std::string moveWhy;
    if (std::optional<fs::path> dest = moveAside(file, moveWhy)) {
      impl->report("preferences: " + quoted(file) + " is damaged (" + why + "); moved it to " +
                   quoted(*dest) + " and started a fresh store");
      outcome = impl->attempt(why);
    } else {
      why = "it is damaged (" + why + ") and could not be moved aside: " + moveWhy;
      outcome = Outcome::kInaccessible;
    }
  }

  if (outcome != Outcome::kOk) {
    impl->close();
    impl->report("preferences: cannot use " + quoted(file) + " (" + why +
                 "); keeping preferences in memory, nothing will be saved");
  }
  return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(impl)));
}

fs::path SqliteStore::defaultDataDir() {
  // An unset, empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    if (fs::path dir(xdg); dir.is_absolute()) return dir / "horde";
  }
  return homeDir() / ".local" / "share" / "horde";
}

fs::path SqliteStore::defaultFile() {
  return defaultDataDir() / "prefs.sqlite3";
}

int SqliteStore::getInt(std::string_view key) {
  if (!impl_->db) return impl_->memory.getInt(key);
  const std::optional<Impl::Row> row = impl_->readRow(key);
  if (!row || row->isText) return 0;
  if (row->valueType != SQLITE_INTEGER) {
    impl_->report("preferences: '" + std::string(key) + "' in " + quoted(impl_->file) +
                  " holds no integer; reading it as absent");
    return 0;
  }
  if (row->intValue < std::numeric_limits<int>::min() ||
      row->intValue > std::numeric_limits<int>::max()) {
    impl_->report("preferences: '" + std::string(key) + "' in " + quoted(impl_->file) + " holds " +
                  std::to_string(row->intValue) + ", out of range; reading it as absent");
    return 0;
  }
  return static_cast<int>(row->intValue);
}

void SqliteStore::setInt(std::string_view key, int value) {
  if (!impl_->db) return impl_->memory.setInt(key, value);
  Use use(impl_->writeInt);
  sqlite3_bind_int64(use.get(), 2, value);
  impl_->finishWrite(use, key);
}

std::string SqliteStore::getString(std::string_view key, std::string_view fallback) {
  if (!impl_->db) return impl_->memory.getString(key, fallback);
  std::optional<Impl::Row> row = impl_->readRow(key);
  if (!row || !row->isText) return std::string(fallback);
  if (row->valueType != SQLITE_TEXT) {
    impl_->report("preferences: '" + std::string(key) + "' in " + quoted(impl_->file) +
                  " holds no text; reading it as absent");
    return std::string(fallback);
  }
  return std::move(row->text);
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
  if (!impl_->db) return impl_->memory.setString(key, value);
  Use use(impl_->writeText);
  if (bindText(use.get(), 2, value) != SQLITE_OK) return impl_->fail("write", key);
  impl_->finishWrite(use, key);
}

void SqliteStore::deleteAll() {
  if (!impl_->db) return impl_->memory.deleteAll();
  Use use(impl_->clear);
  if (sqlite3_step(use.get()) != SQLITE_DONE) {
    impl_->report("preferences: could not delete all keys in " + quoted(impl_->file) + ": " +
                  sqlite3_errmsg(impl_->db));
  }
}

void SqliteStore::save() {
  if (!impl_->db) return impl_->memory.save();
  const int rc =
      sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Busy means another reader holds the log; the writes are durable anyway, the fold waits.
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
    impl_->report("preferences: could not checkpoint " + quoted(impl_->file) + ": " +
                  sqlite3_errmsg(impl_->db));
  }
}

bool SqliteStore::hasKey(std::string_view key) {
  if (!impl_->db) return impl_->memory.hasKey(key);
  Use use(impl_->has);
  if (bindText(use.get(), 1, key) != SQLITE_OK) {
    impl_->fail("look up", key);
    return false;
  }
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl_->fail("look up", key);
  return rc == SQLITE_ROW;
}

std::vector<PreferenceStore::Entry> SqliteStore::entries() {
  if (!impl_->db) return impl_->memory.entries();
  std::vector<Entry> out;
  Use use(impl_->list);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    Entry entry;
    entry.key = columnText(use.get(), 0);
    entry.isText = sqlite3_column_int64(use.get(), 1) != 0;
    if (entry.isText) {
      entry.text = columnText(use.get(), 3);
    } else {
      entry.intValue = sqlite3_column_int64(use.get(), 2);
    }
    out.push_back(std::move(entry));
  }
  if (rc != SQLITE_DONE) {
    impl_->report("preferences: could not list " + quoted(impl_->file) + ": " +
                  sqlite3_errmsg(impl_->db));
  }
  return out;
}

bool SqliteStore::inMemory() const {
  return impl_->db == nullptr;
}

const fs::path& SqliteStore::file() const {
  return impl_->file;
}

}  // namespace horde
