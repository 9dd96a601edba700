// Driver lines: every line, whatever its bytes, gets exactly one answer line of JSON with an
// "ok" flag; a refused line says why and has run no frame and switched no scene.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"

namespace horde::fuzz {

namespace {

using nlohmann::json;

// Booted once per process: a boot costs far more than a line.
struct Booted {
  GameApp app{GameOptions{.seed = 9,
                          .memoryStore = true,
                          .today = CivilDate{2026, 3, 1},
                          .locale = "en_US",
                          .echoLog = false}};
  Driver driver{app};
  Booted() { app.boot(); }
};

Booted& booted() {
  static Booted* b = [] {
    try {
      return new Booted();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fuzz: the game does not boot: %s\n", e.what());
      std::abort();
    }
  }();
  return *b;
}

// Lines that would run many frames are legal but make the fuzzer crawl; they are skipped.
bool tooSlow(const std::string& line) {
  if (line.size() > Driver::kMaxLineBytes) return false;
  const json cmd = json::parse(line, nullptr, false);
  if (!cmd.is_object()) return false;
  const auto name = cmd.find("cmd");
  if (name == cmd.end() || !name->is_string()) return false;
  if (*name == "step") {
    const auto f = cmd.find("frames");
    return f != cmd.end() && f->is_number() && f->get<double>() > 20;
  }
  if (*name == "run") {
    const auto s = cmd.find("seconds");
    return s != cmd.end() && s->is_number() && s->get<double>() > 0.4;
  }
  return false;
}

}  // namespace

int feedDriverLines(const uint8_t* data, size_t size) {
  Booted& b = booted();
  World& world = b.app.world();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    if (tooSlow(line)) continue;

    const uint64_t frame = world.frameCount();
    const std::string scene = world.sceneName();
    const std::string answer = b.driver.handleLine(line);
    check(answer.find('\n') == std::string::npos, "an answer of more than one line");
    const json j = json::parse(answer, nullptr, false);
    check(j.is_object(), "an answer that is not a JSON object: " + answer.substr(0, 200));
    const auto ok = j.find("ok");
    check(ok != j.end() && ok->is_boolean(), "an answer without an ok flag");
    if (!ok->get<bool>()) {
      const auto error = j.find("error");
      check(error != j.end() && error->is_string() && !error->get<std::string>().empty(),
            "a refusal without a reason");
      check(world.frameCount() == frame, "a refused line ran frames");
      check(world.sceneName() == scene, "a refused line switched the scene");
    }
  }
  return 0;
}

}  // namespace horde::fuzz
