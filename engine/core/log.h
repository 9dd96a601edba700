#pragma once
// The debug log: plain and error lines, kept in a buffer for the driver and tests, echoed to stderr.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void info(std::string_view text);
  void error(std::string_view text);
  // Lines from position `since` on (clamped to the buffer).
  std::vector<LogLine> since(size_t since) const;
  const std::vector<LogLine>& lines() const { return lines_; }
  size_t size() const { return lines_.size(); }
  // Whether lines are echoed to stderr (benchmarks and quiet tests switch it off).
  void setEcho(bool echo) { echo_ = echo; }
  // True if any error line contains `needle`.
  bool hasError(std::string_view needle) const;
  bool hasLine(std::string_view needle) const;

 private:
  void add(LogLevel level, std::string_view text);
  std::vector<LogLine> lines_;
  bool echo_ = true;
};

}  // namespace horde
