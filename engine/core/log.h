#pragma once
// The debug log: plain and error lines, the latest ones kept for the driver and tests, echoed to
// stderr.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Lines are numbered from 0 in the order written. Only the latest `keep` stay readable, so that
// a game running for hours holds a bounded log; the counts cover every line ever written.
class Log {
 public:
  static constexpr size_t kDefaultKeep = 4096;
  explicit Log(size_t keep = kDefaultKeep);

  void info(std::string_view text);
  void error(std::string_view text);
  // The kept lines from number `since` on (from the oldest kept one if `since` is older).
  std::vector<LogLine> since(size_t since) const;
  // The kept lines, oldest first.
  const std::deque<LogLine>& lines() const { return lines_; }
  // Lines ever written: the number the next line gets.
  size_t size() const { return written_; }
  // Number of the oldest kept line (size() when none is kept).
  size_t firstKept() const { return written_ - lines_.size(); }
  // Error lines ever written, dropped ones included.
  size_t errorCount() const { return errors_; }
  size_t keep() const { return keep_; }
  // Whether lines are echoed to stderr (benchmarks and quiet tests switch it off).
  void setEcho(bool echo) { echo_ = echo; }
  // True if any kept error line contains `needle`.
  bool hasError(std::string_view needle) const;
  // True if any kept line contains `needle`.
  bool hasLine(std::string_view needle) const;

 private:
  void add(LogLevel level, std::string_view text);
  std::deque<LogLine> lines_;
  size_t keep_;
  size_t written_ = 0;
  size_t errors_ = 0;
  bool echo_ = true;
};

}  // namespace horde
