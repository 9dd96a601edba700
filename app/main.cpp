// The horde executable: headless runs and the JSON-lines driver (the window comes with the
// desktop build).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/options.h"
#include "engine/ui/text.h"

using namespace horde;

namespace {

// Reads one line, keeping at most `limit` + 1 bytes of it so that a huge line cannot exhaust
// memory; false at the end of input.
bool readLine(std::istream& in, std::string& line, size_t limit) {
  line.clear();
  bool any = false;
  for (int c = in.get(); c != EOF; c = in.get()) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= limit) line.push_back(static_cast<char>(c));
  }
  return any;
}

int runDriver(GameApp& app) {
  Driver driver(app);
  std::string line;
  std::ios::sync_with_stdio(false);
  // Every line gets exactly one answer, an empty one too, so a client can wait in step.
  while (readLine(std::cin, line, Driver::kMaxLineBytes)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << driver.handleLine(line) << '\n' << std::flush;
    if (driver.quitRequested()) break;
  }
  return 0;
}

int runHeadless(GameApp& app, double seconds) {
  World& w = app.world();
  const auto frames = static_cast<long>(seconds / app.options().frameSeconds + 0.5);
  std::printf("horde: headless run of %.1f s (%ld frames of %.4f s), seed %llu\n", seconds, frames,
              app.options().frameSeconds, static_cast<unsigned long long>(app.options().seed));
  std::string scene = w.sceneName();
  std::printf("horde: scene %s\n", scene.c_str());
  for (long i = 0; i < frames; ++i) {
    app.frame();
    if (w.sceneName() != scene) {
      scene = w.sceneName();
      std::printf("horde: t=%.2f s scene %s\n", w.time(), scene.c_str());
    }
  }
  std::printf("horde: after %.2f s of game time: scene %s, %zu objects\n", w.time(),
              w.sceneName().c_str(), w.objectCount());
  for (SceneObject* o : w.objects())
    if (o->activeInHierarchy())
      for (auto* t : o->getComponents<Text>()) std::printf("  text %s: %s\n", o->path().c_str(), t->text.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  try {
    cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "horde: %s\n%s", e.what(), usage().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (!cl.headless) {
    std::fprintf(stderr, "horde: this build has no window yet; running headless\n");
    cl.headless = true;
  }
  try {
    // The driver's stdout carries only answers; the log goes to stderr either way.
    GameApp app(cl.game);
    app.boot();
    return cl.driver ? runDriver(app) : runHeadless(app, cl.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
}
