/*
 * Appends lines to a bounded queue while running totals keep counting, so a line's number stays
 * valid after older ones are dropped.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace horde {

// At least one line is kept, since add would otherwise pop from an empty deque.
Log::Log(size_t keep) : keep_(std::max<size_t>(keep, 1)) {}

void Log::info(std::string_view text) {
  add(LogLevel::Info, text);
}
void Log::error(std::string_view text) {
  add(LogLevel::Error, text);
}

void Log::add(LogLevel level, std::string_view text) {
  if (lines_.size() == keep_) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
  ++written_;
  if (level == LogLevel::Error) ++errors_;
  if (echo_) {
    // The view need not end in a null, so its length goes along as the precision.
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "[error] " : "",
                 static_cast<int>(text.size()), text.data());
  }
}

std::vector<LogLine> Log::since(size_t since) const {
  if (since >= written_) return {};
  // With 10 written and 4 kept, firstKept() is 6: since 8 skips 2 lines, since 3 skips none.
  const size_t skip = since > firstKept() ? since - firstKept() : 0;
  return {lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end()};
}

bool Log::hasError(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.level == LogLevel::Error && l.text.find(needle) != std::string::npos) return true;
  return false;
}

bool Log::hasLine(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace horde
