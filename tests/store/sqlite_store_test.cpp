// The saved store's own duties: keeping writes across reopening and crashes, setting damaged
// files aside, falling back to memory, and finding its folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/store/sqlite_store.h"
#include "tests/store/store_test_support.h"

namespace horde {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using testing::ErrorLog;
using testing::expectAbsent;
using testing::expectHolds;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::readBytes;
using testing::sampleWrites;
using ::testing::SizeIs;
using testing::TempDir;
using testing::writeAll;
using testing::writeBytes;

// Runs SQL straight on a file, as a tamperer or another program would.
void rawExec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // Opening creates the file if it is missing, which some callers rely on. A failed ASSERT leaves
  // only this helper, not the calling test.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in: " << sql;
  // SQLite allocated the message, so SQLite must free it, and only after it has been printed
  // above. A null pointer is accepted.
  sqlite3_free(message);
  sqlite3_close(db);
}

fs::path damagedName(const fs::path& file, int n) {
  fs::path out = file;
  // Appends to the file name without a separator: prefs.sqlite3 becomes prefs.sqlite3.damaged-1 in
  // the same folder.
  out += ".damaged-" + std::to_string(n);
  return out;
}

// Gives each test its own folder and a file path in it. The path is built from the folder, so
// `dir_` must stay declared first; a test may point `file_` elsewhere before calling open().
class SqliteStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<SqliteStore> open(ErrorLog& errors) {
    // Tests declare the log before the store, so it outlives any store that reports to it.
    return SqliteStore::open(file_, errors.sink());
  }

  TempDir dir_;
  fs::path file_ = dir_.path() / "prefs.sqlite3";
};

TEST_F(SqliteStoreTest, ValuesSurviveReopening) {
  // Neither folder exists yet, so opening the store has to create them.
  file_ = dir_.path() / "nested" / "deeper" / "prefs.sqlite3";
  ErrorLog errors;
  {
    auto store = open(errors);
    EXPECT_FALSE(store->inMemory());
    EXPECT_EQ(store->file(), file_);
    writeAll(*store, sampleWrites());
    store->setInt("switched", 3);
    // The key changes from integer to text; the text must replace the number and be all that
    // remains after reopening.
    store->setString("switched", "now text");
  }
  {
    auto store = open(errors);
    expectHolds(*store, sampleWrites());
    expectHolds(*store, {{"switched", std::string("now text")}});
    // Nothing calls save() in this test: writes and deletions have to last merely by closing the
    // store at the end of each block.
    store->deleteAll();
  }
  {
    auto store = open(errors);
    EXPECT_THAT(store->entries(), IsEmpty());
  }
  EXPECT_THAT(errors.lines, IsEmpty());
}

TEST_F(SqliteStoreTest, SaveFoldsTheLogIntoTheMainFile) {
  ErrorLog errors;
  auto store = open(errors);
  writeAll(*store, sampleWrites());
  // The store stays open while the file is copied, so it is save(), and not the tidying up at
  // close, that has to move the writes out of the log.
  store->save();
  // The main file alone, without its log, must now hold every write.
  const fs::path copy = dir_.path() / "copy.sqlite3";
  fs::copy_file(file_, copy);
  auto copied = SqliteStore::open(copy, errors.sink());
  expectHolds(*copied, sampleWrites());
  EXPECT_THAT(errors.lines, IsEmpty());
}

TEST_F(SqliteStoreTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
  ErrorLog errors;
  auto game = open(errors);
  auto debugDriver = open(errors);
  game->setInt("coin", 40);
  // Neither handle saves or reopens in between, so a value remembered from the time of opening
  // would fail here.
  EXPECT_EQ(debugDriver->getInt("coin"), 40);
  debugDriver->setString("coin", "edited");
  EXPECT_EQ(game->getString("coin"), "edited");
  EXPECT_THAT(errors.lines, IsEmpty());
}

// Reads one 4-byte report; false at end of stream or after `timeoutMs` with none.
bool readReport(int fd, int32_t& value, int timeoutMs) {
  auto* bytes = reinterpret_cast<char*>(&value);
  size_t got = 0;
  // A pipe may hand over fewer bytes than asked for, so reading goes on until all four have
  // arrived. The timeout starts anew with each poll().
  while (got < sizeof value) {
    pollfd waitFor{fd, POLLIN, 0};
    const int ready = poll(&waitFor, 1, timeoutMs);
    // A signal can interrupt the wait without anything being wrong, so it is tried again.
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the time ran out, a negative value that poll() failed.
    if (ready <= 0) return false;
    const ssize_t n = read(fd, bytes + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the stream: every write end is closed, and a partly read value is given
    // up.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::string crashKey(int round, int32_t i) {
  // Round 2, write 7 gives "r2.k7". The round in the key keeps later rounds from overwriting the
  // evidence of earlier ones.
  std::string key = "r";
  key += std::to_string(round);
  key += ".k";
  key += std::to_string(i);
  return key;
}

// Child side: writes keys until killed, reporting each write once it has returned.
[[noreturn]] void writeUntilKilled(const fs::path& file, int round, int reportFd) {
  bool failed = false;
  // Any error the store reports sets the flag, which is looked at after each write.
  auto store = SqliteStore::open(file, [&failed](const std::string&) { failed = true; });
  // The forked child must not run the test program's own exit handlers, so it leaves through
  // _exit(). Each code from 2 to 5 marks a different place, which the parent's failure message
  // shows in the status.
  if (failed || store->inMemory()) _exit(2);
  for (int32_t i = 0; i < 1000000; ++i) {
    store->setInt(crashKey(round, i), i);
    if (failed) _exit(3);
    // The number goes out only after setInt() has returned, so a reported write is one the store
    // claimed to have done. Swapping the two steps would report writes that may never have
    // happened.
    if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
  }
  _exit(5);
}

TEST_F(SqliteStoreTest, WritesReportedBeforeAKillSurviveIt) {
  const unsigned seed = std::random_device{}();
  // Puts the seed into failure messages, so the kill points that led to a failure can be drawn
  // again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Grows over all rounds, so each reopening also checks that later kills have not harmed older
  // writes.
  std::map<std::string, int32_t> expected;

  constexpr int kKills = 20;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      writeUntilKilled(file_, round, fds[1]);
    }
    // The parent must drop its copy of the write end, or it would never see the end of the stream
    // after the child dies and could only wait for timeouts.
    close(fds[1]);

    // Kill after a random number of writes, then a random pause into the next one.
    const size_t killAfter = std::uniform_int_distribution<size_t>(1, 30)(rng);
    // Up to 3000 microseconds, so the kill may land at any stage of a later write.
    const useconds_t pause = std::uniform_int_distribution<useconds_t>(0, 3000)(rng);
    std::vector<int32_t> reported;
    int32_t value = 0;
    // Also ends when the child stops by itself or stays silent for ten seconds; the checks below
    // then fail.
    while (reported.size() < killAfter && readReport(fds[0], value, 10000)) {
      reported.push_back(value);
    }
    usleep(pause);
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped its end of the pipe is closed. Reports it had already sent stay
    // readable, so the loop below collects them and stops at the end of the stream.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (readReport(fds[0], value, 1000)) reported.push_back(value);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "writer stopped by itself with status " << status;
    ASSERT_GE(reported.size(), killAfter);

    // Only reported writes are demanded. The write under way at the kill may or may not have been
    // kept, and either is fine.
    for (int32_t i : reported) expected[crashKey(round, i)] = i;
    ErrorLog errors;
    auto store = open(errors);
    EXPECT_THAT(errors.lines, IsEmpty());
    EXPECT_FALSE(store->inMemory());
    // A killed writer leaves an unfinished log, which must be recovered and not mistaken for
    // damage.
    EXPECT_FALSE(fs::exists(damagedName(file_, 1)));
    for (const auto& [key, number] : expected) {
      // Checked before the value because an absent key reads as 0, which is also the number
      // written first in each round.
      ASSERT_TRUE(store->hasKey(key)) << key << " was reported written but is missing";
      EXPECT_EQ(store->getInt(key), number) << key;
    }
  }
}

// Leaves a valid store at `file` holding enough rows to span many pages.
void makeStoreWithRows(const fs::path& file) {
  ErrorLog errors;
  auto store = SqliteStore::open(file, errors.sink());
  // 300 values of 200 bytes are about 60,000 bytes, some 15 pages of 4096 bytes, enough for damage
  // to hit rows and not just the header. The store closes when the function returns, before the
  // caller touches the file.
  for (int i = 0; i < 300; ++i) store->setString("key" + std::to_string(i), std::string(200, 'v'));
  ASSERT_THAT(errors.lines, IsEmpty());
}

std::string randomBytes(size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

TEST_F(SqliteStoreTest, DamagedFilesAreMovedAsideAndAFreshStoreUsed) {
  // Each entry leaves a file at the given path that cannot serve as a store. Some are broken
  // databases; the last two are sound SQLite files whose tables are not the store's, so checking
  // integrity alone would not catch them.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"random garbage", [](const fs::path& f) { writeBytes(f, randomBytes(8192, 7)); }},
      {"zero-length file", [](const fs::path& f) { writeBytes(f, ""); }},
      {"truncated database",
       [](const fs::path& f) {
         makeStoreWithRows(f);
         fs::resize_file(f, fs::file_size(f) / 2);
       }},
      {"torn page (its second half never written)",
       [](const fs::path& f) {
         makeStoreWithRows(f);
         std::string bytes = readBytes(f);
         // With 4096-byte pages, offset 6144 is the middle of the second page. Replacing 2048
         // bytes by as many zeros keeps the file's length, so the size gives no hint.
         bytes.replace(4096 + 2048, 2048, std::string(2048, '\0'));
         writeBytes(f, bytes);
       }},
      {"cut off in the middle of a page",
       [](const fs::path& f) {
         makeStoreWithRows(f);
         // 1000 bytes is less than a page, so the length is no longer a whole number of pages.
         fs::resize_file(f, fs::file_size(f) - 1000);
       }},
      {"scrambled pages",
       [](const fs::path& f) {
         makeStoreWithRows(f);
         std::string bytes = readBytes(f);
         const std::string noise = randomBytes(bytes.size() / 2, 11);
         // Overwrites the middle half of the file. The first quarter, with the database header,
         // stays intact, so the file still looks like SQLite at first sight.
         bytes.replace(bytes.size() / 4, noise.size(), noise);
         writeBytes(f, bytes);
       }},
      {"table with the wrong shape",
       [](const fs::path& f) {
         rawExec(f,
                 "CREATE TABLE prefs (name TEXT, value BLOB); INSERT INTO prefs VALUES ('a', 1)");
       }},
      {"another program's database",
       [](const fs::path& f) { rawExec(f, "CREATE TABLE scores (who TEXT, points INTEGER)"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the first copy set aside is always number 1.
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    c.damage(file);
    // Taken before the store opens the file, to prove later that the copy set aside is unchanged
    // byte for byte.
    const std::string original = readBytes(file);

    ErrorLog errors;
    {
      auto store = SqliteStore::open(file, errors.sink());
      EXPECT_FALSE(store->inMemory());
      EXPECT_THAT(store->entries(), IsEmpty());
      store->setInt("coin", 12);
    }
    const fs::path aside = damagedName(file, 1);
    EXPECT_TRUE(testing::holdsBytes(aside, original));
    // Exactly one message, on a single line, naming both the file and where it went, so the player
    // can find the old data.
    EXPECT_THAT(errors.lines, ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr(aside.string()),
                                                Not(HasSubstr("\n")))));

    // The fresh store is a sound file of its own.
    errors.lines.clear();
    auto reopened = SqliteStore::open(file, errors.sink());
    EXPECT_EQ(reopened->getInt("coin"), 12);
    EXPECT_THAT(errors.lines, IsEmpty());
  }
}

TEST_F(SqliteStoreTest, MovingAsideKeepsEarlierCopiesAndTheLog) {
  const std::string earlier = "an earlier damaged copy";
  // Occupies number 1, so the next damaged file has to become number 2 instead of overwriting it.
  writeBytes(damagedName(file_, 1), earlier);
  const std::string garbage = randomBytes(4096, 3);
  const std::string log = randomBytes(4096, 5);
  writeBytes(file_, garbage);
  fs::path wal = file_;
  // SQLite finds a database's write-ahead log by adding "-wal" to its name. The log has to move
  // along under the matching new name, prefs.sqlite3.damaged-2-wal, or it would lie next to the
  // fresh database as if it belonged there.
  wal += "-wal";
  writeBytes(wal, log);

  ErrorLog errors;
  auto store = open(errors);
  EXPECT_FALSE(store->inMemory());
  const fs::path aside = damagedName(file_, 2);
  EXPECT_TRUE(testing::holdsBytes(damagedName(file_, 1), earlier));
  EXPECT_TRUE(testing::holdsBytes(aside, garbage));
  fs::path asideWal = aside;
  asideWal += "-wal";
  EXPECT_TRUE(testing::holdsBytes(asideWal, log));
  EXPECT_THAT(errors.lines, ElementsAre(HasSubstr(aside.string())));
  store->setString("name", "fresh");
  EXPECT_EQ(store->getString("name"), "fresh");
}

TEST_F(SqliteStoreTest, TamperedValuesReadAsAbsentWithAnErrorLine) {
  // The first two values miss the 32-bit range by one on either side. The third is 2 to the power
  // of 40, whose low 32 bits are all zero: cutting it down would also give 0, so only the error
  // line tells a refusal from a silent cut.
  const struct {
    const char* name;
    const char* sql;
    bool isText;
    int64_t listed;  // The integer entries() shows, for integer rows.
  } cases[] = {
      {"just over 32 bits", "UPDATE prefs SET int_value = 2147483648", false, 2147483648LL},
      {"just under 32 bits", "UPDATE prefs SET int_value = -2147483649", false, -2147483649LL},
      {"far out of range", "UPDATE prefs SET int_value = 1099511627776", false, 1099511627776LL},
      {"integer row holding text", "UPDATE prefs SET int_value = 'abc'", false, 0},
      {"text row with no text", "UPDATE prefs SET is_text = 1, int_value = NULL", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    {
      ErrorLog setup;
      // The temporary store is destroyed at the end of this statement, so the file is closed
      // before it is altered.
      SqliteStore::open(file, setup.sink())->setInt("coin", 5);
    }
    rawExec(file, c.sql);

    ErrorLog errors;
    auto store = SqliteStore::open(file, errors.sink());
    // The row still exists, so the key counts as present although neither getter can give a value
    // for it.
    EXPECT_TRUE(store->hasKey("coin"));
    EXPECT_EQ(store->getInt("coin"), 0);
    EXPECT_EQ(store->getString("coin", "fallback"), "fallback");
    // The three reads above leave one line between them, and it names the key.
    EXPECT_THAT(errors.lines, ElementsAre(HasSubstr("coin")));
    const auto listed = store->entries();
    ASSERT_THAT(listed, SizeIs(1));
    EXPECT_EQ(listed[0].isText, c.isText);
    if (!c.isText) {
      // entries() lists the stored 64-bit number as it is, even where getInt() refuses it.
      EXPECT_EQ(listed[0].intValue, c.listed);
    }
    // One bad value must not cost the player the whole file.
    EXPECT_FALSE(fs::exists(damagedName(file, 1)));
  }
}

// Checks a store that could not use its file still works, in memory, and said so.
void expectMemoryFallback(const fs::path& file) {
  ErrorLog errors;
  auto store = SqliteStore::open(file, errors.sink());
  EXPECT_TRUE(store->inMemory());
  // A single message that names the unusable path.
  EXPECT_THAT(errors.lines, ElementsAre(HasSubstr(file.string())));
  expectAbsent(*store, "coin");
  writeAll(*store, sampleWrites());
  expectHolds(*store, sampleWrites());
  // With no file behind the store, saving and deleting must still be harmless to call.
  store->save();
  store->deleteAll();
  EXPECT_THAT(store->entries(), IsEmpty());
}

TEST_F(SqliteStoreTest, UnusablePathFallsBackToMemory) {
  const fs::path blocker = dir_.path() / "blocker";
  writeBytes(blocker, "a regular file where a folder should be");
  const fs::path folder = dir_.path() / "folder.sqlite3";
  fs::create_directory(folder);

  {
    SCOPED_TRACE("parent is a regular file");
    // Folders cannot be created below a regular file, so the path fails before SQLite is even
    // involved.
    expectMemoryFallback(blocker / "horde" / "prefs.sqlite3");
    EXPECT_EQ(readBytes(blocker), "a regular file where a folder should be");
  }
  {
    SCOPED_TRACE("path is a folder");
    expectMemoryFallback(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // A folder in the file's place is not a damaged store and must be left where it is.
    EXPECT_FALSE(fs::exists(damagedName(folder, 1)));
  }
}

TEST_F(SqliteStoreTest, ReadOnlyFolderFallsBackToMemory) {
  const fs::path folder = dir_.path() / "locked";
  fs::create_directory(folder);
  // Read and execute allow listing and entering the folder but not creating files in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Restore access so the temp folder can be removed.
  struct Unlock {
    fs::path folder;
    // Runs on each way out of the test, the skip below included, and before the fixture's own
    // folder is cleaned up.
    ~Unlock() {
      std::error_code ec;
      fs::permissions(folder, fs::perms::owner_all, ec);
    }
  } unlock{folder};
  // A user such as root can write regardless of the permission bits, so the fallback would not
  // happen.
  if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  expectMemoryFallback(folder / "prefs.sqlite3");
}

// The tests change environment variables, which belong to the whole process; the old values are
// kept and put back so that other tests are not affected.
class DefaultDataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {{"XDG_DATA_HOME", get("XDG_DATA_HOME")}, {"HOME", get("HOME")}};
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  static std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    // Copies the text, since the pointer from getenv() may become invalid once the variable is
    // changed. Unset and empty stay distinct, which restoring depends on.
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      // The 1 makes setenv() replace an existing value; with 0 it would leave it alone.
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DefaultDataDirTest, FollowsXdgRulesWithHomeAsFallback) {
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    fs::path expected;
  } cases[] = {
      {"absolute XDG_DATA_HOME", "/data/xdg", "/data/xdg/horde"},
      {"unset XDG_DATA_HOME", std::nullopt, "/home/player/.local/share/horde"},
      {"empty XDG_DATA_HOME", "", "/home/player/.local/share/horde"},
      {"relative XDG_DATA_HOME", "data/xdg", "/home/player/.local/share/horde"},
  };
  // Only an absolute XDG_DATA_HOME counts, as the XDG rules ask; an unset, empty or relative one
  // leads to .local/share under HOME. "data/xdg" therefore gives the same folder as no value at
  // all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("HOME", "/home/player");
    set("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(SqliteStore::defaultDataDir(), c.expected);
    EXPECT_EQ(SqliteStore::defaultFile(), c.expected / "prefs.sqlite3");
  }
}

TEST_F(DefaultDataDirTest, WithoutHomeStillGivesAnAbsoluteFolder) {
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional<std::string>("relative/home")}) {
    set("XDG_DATA_HOME", std::nullopt);
    set("HOME", home);
    const fs::path dir = SqliteStore::defaultDataDir();
    // Only the form is checked, absolute and ending in "horde", because with HOME unset or
    // relative the place depends on the machine and user.
    EXPECT_TRUE(dir.is_absolute()) << dir;
    EXPECT_EQ(dir.filename(), "horde");
  }
}

}  // namespace
}  // namespace horde
