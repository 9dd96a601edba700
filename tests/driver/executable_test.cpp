// The built `horde` executable end to end: lines piped into its driver, and its exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/data/temp_assets.h"

#ifndef HORDE_EXE
#error "HORDE_EXE must name the built horde executable"
#endif

namespace horde::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Runs the real binary through the shell and gathers what it leaves behind. runHorde writes the
// input to a file, redirects all three streams into the temporary folder, and turns the wait
// status and output files into this record. The tests then check exit codes, answers on stdout and
// messages on stderr. Two runs given the same data folder show what lasts between processes.
struct HordeRun {
  // Stays -1 when the command could not be started or did not exit normally, a value no real exit
  // code can take.
  int exitCode = -1;
  std::vector<std::string> out;  // stdout lines
  std::string err;
};

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the text, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs horde with `args`, feeding `input` on stdin.
HordeRun runHorde(const TempDir& dir, const std::string& args, const std::string& input) {
  const auto in = dir.write("stdin.txt", input);
  const auto out = dir.path() / "stdout.txt";
  const auto err = dir.path() / "stderr.txt";
  // args goes in unquoted so that it can hold several flags; a caller must quote any path inside
  // it, as the driver test does with its data folder.
  const std::string command = quote(HORDE_EXE) + " " + args + " < " + quote(in.string()) + " > " +
                              quote(out.string()) + " 2> " + quote(err.string());
  const int status = std::system(command.c_str());
  HordeRun r;
  if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::istringstream lines(slurp(out));
  // getline drops the newline, and a final newline adds no empty entry, so the size of out is the
  // number of lines printed.
  for (std::string l; std::getline(lines, l);) r.out.push_back(l);
  r.err = slurp(err);
  return r;
}

TEST(Executable, DriverAnswersEachLineOnceAndExitsAfterQuit) {
  TempDir dir;
  const auto data = dir.path() / "data";
  const std::string args = "--headless --driver --data-dir " + quote(data.string());
  const HordeRun r = runHorde(dir, args,
                              "{\"cmd\":\"scene\"}\n"
                              "this is not json\n"
                              "{\"cmd\":\"step\",\"frames\":2}\r\n"
                              "{\"cmd\":\"prefs.set\",\"key\":\"k\",\"int\":3}\n"
                              "{\"cmd\":\"nope\"}\n"
                              "{\"cmd\":\"quit\"}\n"
                              "{\"cmd\":\"scene\"}\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Seven lines go in and six answers come out: quit is answered itself, and the scene command
  // after it is not.
  ASSERT_EQ(r.out.size(), 6u) << "one answer per line up to quit; stderr:\n" << r.err;
  std::vector<bool> oks;
  for (const auto& line : r.out) {
    const json a = json::parse(line, nullptr, false);
    ASSERT_TRUE(a.is_object() && a.contains("ok")) << line;
    oks.push_back(a["ok"].get<bool>());
  }
  // The two false entries are the text that is not JSON and the unknown command; the step line
  // ending in \r\n must still succeed.
  EXPECT_EQ(oks, (std::vector<bool>{true, false, true, true, false, true}));
  EXPECT_EQ(json::parse(r.out[2])["frame"], 2);

  // The preferences went to the data folder and are there for the next run.
  const HordeRun again = runHorde(dir, args, "{\"cmd\":\"prefs\"}\n");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  ASSERT_EQ(again.out.size(), 1u);
  EXPECT_EQ(json::parse(again.out[0])["prefs"]["k"], json({{"int", 3}}));
}

TEST(Executable, BadFlagsExitWithCode2AndAMessage) {
  TempDir dir;
  // Each pair holds the flags and the text stderr must contain. A lone --driver must bring up
  // --headless, and 2026 is not a leap year, so February 29 is no date.
  const std::pair<const char*, const char*> cases[] = {
      {"--bogus", "--bogus"},
      {"--driver", "--headless"},
      {"--headless --today 2026-02-29", "--today"},
      {"--headless --frame-dt 0", "--frame-dt"},
  };
  for (const auto& [args, needle] : cases) {
    SCOPED_TRACE(args);
    const HordeRun r = runHorde(dir, args, "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr(needle));
    EXPECT_THAT(r.err, HasSubstr("usage"));
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace horde::test
