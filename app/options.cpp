/*
 * Turns the argument list into a CommandLine in one pass from left to right, checking each value
 * as it is read. The first fault ends the parse with std::invalid_argument, which main() prints
 * together with the usage text before it returns 2. A repeated flag overwrites the earlier value,
 * and flags that depend on each other are compared only after the loop.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace horde {

namespace {
[[noreturn]] void bad(const std::string& flag, const std::string& what) {
  throw std::invalid_argument(flag + ": " + what);
}

// The whole text must be a finite number: "5s" fails because strtod stops before the end, "inf"
// and "1e999" fail isfinite. Empty text needs its own test, since there end already equals the end
// of the string.
double parseNumber(const std::string& flag, const std::string& v) {
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(d))
    bad(flag, "not a number: " + v);
  return d;
}
}  // namespace

std::string usage() {
  return "usage: horde [--headless [--driver | --bot [--levels N]]] [--seed N] [--data-dir DIR]\n"
         "             [--frame-dt S] [--seconds S] [--today YYYY-MM-DD] [--locale NAME]\n"
         "             [--assets DIR] [--screen WxH]\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the value, so the loop's own ++i then passes it; call it once per flag. The
    // next argument is taken whatever it looks like: in "--seed --driver" the seed's value is
    // "--driver", which then fails as a number.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) bad(a, "needs a value");
      return args[++i];
    };
    if (a == "--headless")
      cl.headless = true;
    else if (a == "--driver")
      cl.driver = true;
    else if (a == "--bot")
      cl.bot = true;
    else if (a == "--levels") {
      const std::string& v = value();
      int n = 0;
      // from_chars reports overflow in ec and leftover text through ptr, so "99999999999" and
      // "10x" are both refused.
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 100000)
        bad(a, "expected a number of matches from 1 to 100000, got " + v);
      cl.levels = n;
    } else if (a == "--help" || a == "-h")
      cl.help = true;
    else if (a == "--seed") {
      const std::string& v = value();
      uint64_t seed = 0;
      // For an unsigned type from_chars takes no minus sign, so "-1" is an error and does not wrap
      // to a huge seed.
      auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (r.ec != std::errc() || r.ptr != v.data() + v.size())
        bad(a, "not an unsigned integer: " + v);
      cl.game.seed = seed;
    } else if (a == "--frame-dt") {
      const double d = parseNumber(a, value());
      // Zero must stay out because runHeadless() divides by this value.
      if (d <= 0 || d > 1) bad(a, "must be more than 0 and at most 1 second");
      cl.game.frameSeconds = d;
    } else if (a == "--seconds") {
      const double d = parseNumber(a, value());
      if (d < 0 || d > 86400) bad(a, "must be from 0 to 86400");
      cl.seconds = d;
    } else if (a == "--screen") {
      const std::string& v = value();
      const size_t x = v.find('x');
      int w = 0, h = 0;
      auto okNum = [](std::string_view t, int& out) {
        auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
      };
      // "1280x720" splits at index 4 into "1280" and "720". "1280x" leaves an empty height and
      // "1280x720x2" leaves "x2" unread, so okNum refuses both.
      if (x == std::string::npos || !okNum(std::string_view(v).substr(0, x), w) ||
          !okNum(std::string_view(v).substr(x + 1), h) || w < 64 || h < 64 || w > 16384 ||
          h > 16384)
        bad(a, "expected WIDTHxHEIGHT, each 64 to 16384 pixels, got " + v);
      cl.game.screen = Screen{w, h};
    } else if (a == "--data-dir") {
      const std::string& v = value();
      // An empty dataDir means the user's data folder to GameApp, so an empty value here is an
      // error, not a silent default.
      if (v.empty() || v.find('\0') != std::string::npos) bad(a, "needs a folder");
      cl.game.dataDir = v;
    } else if (a == "--assets") {
      const std::string& v = value();
      if (v.empty()) bad(a, "needs a folder");
      cl.game.assets = v;
    } else if (a == "--today") {
      auto d = parseIsoDate(value());
      if (!d) bad(a, "expected a real date as YYYY-MM-DD");
      cl.game.today = d;
    } else if (a == "--locale") {
      // A locale name starts with a language letter ("zh_CN", "en_US.UTF-8@euro"); nothing
      // that could read as a path or another flag.
      const std::string& v = value();
      auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
      bool fine = !v.empty() && v.size() <= 64 && letter(v[0]);
      for (char c : v)
        fine = fine && (letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '@' ||
                        c == '.');
      if (!fine) bad(a, "not a locale name: " + v);
      cl.game.locale = v;
    } else {
      bad(a, "unknown option");
    }
  }
  // Checked after the loop so that "--driver --headless" works as well as the other order.
  if (cl.driver && !cl.headless) bad("--driver", "needs --headless");
  if (cl.bot && !cl.headless) bad("--bot", "needs --headless");
  if (cl.bot && cl.driver) bad("--bot", "cannot run with --driver");
  return cl;
}

}  // namespace horde
