#pragma once
// What a fuzz input broke. Under the fuzzer a broken promise aborts, so that libFuzzer keeps the
// input; the corpus replay test installs a handler that throws, so it can name the file.
#include <string>

namespace horde::fuzz {

// Called with a description of the broken promise; must not return (abort or throw).
using FailureHandler = void (*)(const std::string& what);
void setFailureHandler(FailureHandler handler);

[[noreturn]] void fail(const std::string& what);
inline void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

}  // namespace horde::fuzz
