/*
 * Hands a broken promise to the installed handler; with none, or if it returns, prints the text to
 * stderr and aborts.
 */
#include "fuzz/inputs/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace horde::fuzz {

namespace {
FailureHandler g_handler = nullptr;
}

void setFailureHandler(FailureHandler handler) {
  g_handler = handler;
}

void fail(const std::string& what) {
  if (g_handler) g_handler(what);
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what.c_str());
  std::abort();
}

}  // namespace horde::fuzz
