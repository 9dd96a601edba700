// Every file of every fuzz corpus, fed through its entry point: none may break a promise the
// entry point checks (or crash, or trip a sanitizer in the sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"

namespace horde::fuzz {
// Test names and failure messages show the target's name.
inline void PrintTo(const Target& t, std::ostream* os) {
  *os << t.name;
}
}  // namespace horde::fuzz

namespace horde::test {
namespace {

namespace fs = std::filesystem;

struct BrokenPromise : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throwBroken(const std::string& what) {
  throw BrokenPromise(what);
}

std::vector<fs::path> corpusFiles(const std::string& target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(HORDE_FUZZ_CORPUS) / target;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzCorpus : public ::testing::TestWithParam<fuzz::Target> {
 protected:
  void SetUp() override { fuzz::setFailureHandler(throwBroken); }
  void TearDown() override { fuzz::setFailureHandler(nullptr); }
};

TEST_P(FuzzCorpus, EveryFileKeepsEveryPromise) {
  const fuzz::Target& target = GetParam();
  const std::vector<fs::path> files = corpusFiles(target.name);
  ASSERT_FALSE(files.empty()) << "no corpus in " << HORDE_FUZZ_CORPUS << "/" << target.name;
  for (const fs::path& file : files) {
    // Named before feeding, so that a crash shows which file did it.
    std::printf("[ replay   ] %s/%s\n", target.name, file.filename().c_str());
    std::fflush(stdout);
    const std::string bytes = readAll(file);
    try {
      target.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const BrokenPromise& e) {
      ADD_FAILURE() << target.name << "/" << file.filename().string() << ": " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::ValuesIn(fuzz::targets().begin(), fuzz::targets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace horde::test
