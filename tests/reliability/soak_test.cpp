// The soak: the autopilot plays many matches in a row in one game, as a long session on a phone
// would. Resident memory may not keep growing once the game has warmed up, every load of the
// match scene starts from the same number of live objects (nothing left behind by the match
// before), and no error line is written on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "game/match/pref_keys.h"
#include "tests/reliability/reliability_support.h"

#ifndef HORDE_SOAK_MATCHES
#define HORDE_SOAK_MATCHES 30
#endif

namespace horde::test {
namespace {

using ::testing::IsEmpty;

// Matches to play: the build's number, or HORDE_SOAK_MATCHES from the environment (to measure).
int soakMatches() {
  if (const char* env = std::getenv("HORDE_SOAK_MATCHES")) {
    const int n = std::atoi(env);
    if (n > 0) return n;
  }
  return HORDE_SOAK_MATCHES;
}

// Every match is played at this level: the save is set back before each one, as by a player
// replaying it, so that the matches are alike and any growth is what they leave behind. A climb
// through the levels makes each horde larger than the last, and the memory that the largest
// horde so far needed stays with the game. HORDE_SOAK_LEVEL=0 lets the bot climb (to measure).
int soakLevel() {
  if (const char* env = std::getenv("HORDE_SOAK_LEVEL")) return std::atoi(env);
  return 2;
}

// Resident set size of this process, in KiB, once the allocator has handed its free pages back:
// what the game holds, not what the allocator keeps for later.
long residentKiB() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Memory growth is judged from the third match on: the first ones fill caches (templates,
// meshes, sounds, the navigation mesh) that a long session keeps.
constexpr int kWarmUpMatches = 3;
constexpr double kMaxGrowth = 0.10;

// One match, measured right after its scene was loaded (what the matches before it left
// behind) and once it was decided.
struct MatchRecord {
  MatchSummary summary;
  size_t objectsAfterLoad = 0;  // live objects
  size_t tasksAfterLoad = 0;    // running sequences
  long residentAfterLoad = 0;   // KiB
  long residentDecided = 0;     // KiB, the match's units still alive
  std::vector<std::string> errors;
};

TEST(Soak, ManyMatchesInARowHoldMemoryObjectsAndTheLogSteady) {
  const int matches = soakMatches();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed memory in quarantine and makes a match many times slower:
  // this build plays a few matches for the object and error checks; memory is judged by the
  // normal build.
  std::printf("soak: %d matches in the sanitizer build; resident memory is not judged here\n",
              matches);
  constexpr bool kJudgeMemory = false;
#else
  constexpr bool kJudgeMemory = true;
#endif
  std::unique_ptr<GameApp> app = makeApp();
  app->boot();
  World& w = app->world();
  Bot bot(*app, BotOptions{});

  const int level = soakLevel();
  auto replayLevel = [&] {
    if (level > 0) app->store().setInt(prefs::kLevel, level);
  };
  std::vector<MatchRecord> records;
  replayLevel();
  bot.enterMatch();
  for (int i = 0; i < matches; ++i) {
    MatchRecord r;
    ASSERT_EQ(w.sceneName(), "game") << "match " << i + 1;
    r.objectsAfterLoad = w.objectCount();
    r.tasksAfterLoad = w.runningTasks();
    r.residentAfterLoad = residentKiB();
    const size_t mark = w.log().size(), errorsBefore = w.log().errorCount();
    const auto started = std::chrono::steady_clock::now();
    r.summary = bot.playMatch();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    r.residentDecided = residentKiB();
    r.errors = errorsSince(w.log(), mark);
    // Error lines the log no longer keeps still count.
    for (size_t n = r.errors.size(); n < w.log().errorCount() - errorsBefore; ++n)
      r.errors.push_back("(an error line no longer kept)");
    std::printf(
        "soak: match %2d level %2d %-7s %6.1f s game time (%5.1f s), horde %3d; after load %zu "
        "objects, %zu sequences, %ld KiB resident; decided %ld KiB; %zu log lines\n",
        i + 1, r.summary.level, r.summary.result.c_str(), r.summary.seconds, wall.count(),
        r.summary.peakHorde, r.objectsAfterLoad, r.tasksAfterLoad, r.residentAfterLoad,
        r.residentDecided, w.log().size());
    std::fflush(stdout);
    records.push_back(r);
    ASSERT_NE(r.summary.result, "error") << "match " << i + 1;
    if (i + 1 < matches) {
      replayLevel();
      ASSERT_TRUE(bot.startNextMatch(r.summary)) << "after match " << i + 1;
    }
  }

  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("match " + std::to_string(i + 1) + ", level " +
                 std::to_string(records[i].summary.level));
    EXPECT_EQ(records[i].objectsAfterLoad, records[0].objectsAfterLoad)
        << "objects left over from an earlier scene";
    EXPECT_EQ(records[i].tasksAfterLoad, records[0].tasksAfterLoad)
        << "sequences left over from an earlier scene";
    EXPECT_THAT(records[i].errors, IsEmpty());
    if (kJudgeMemory && i >= kWarmUpMatches) {
      const long base = records[kWarmUpMatches - 1].residentAfterLoad;
      EXPECT_LE(records[i].residentAfterLoad, static_cast<long>(base * (1 + kMaxGrowth)))
          << "resident memory grew from " << base << " KiB at the start of match "
          << kWarmUpMatches;
    }
  }
}

}  // namespace
}  // namespace horde::test
