// The horde executable: the desktop game (a window), headless runs and the JSON-lines driver.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/desktop/desktop_app.h"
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
      for (auto* t : o->getComponents<Text>())
        std::printf("  text %s: %s\n", o->path().c_str(), t->text.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  DesktopOptions desktop;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    desktop = takeDesktopFlags(args);
    cl = parseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "horde: %s\n%s%s", e.what(), usage().c_str(), desktopUsage().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs((usage() + desktopUsage()).c_str(), stdout);
    return 0;
  }
  const bool windowed = !cl.headless && !cl.bot;
  if (windowed) configureDesktop(cl.game, desktop);
  try {
    // The driver's stdout carries only answers; the log goes to stderr either way.
    GameApp app(cl.game);
    app.boot();
    if (cl.bot) return Bot(app, BotOptions{.levels = cl.levels}).run(std::cout);
    if (windowed) return runDesktop(app, desktop);
    return cl.driver ? runDriver(app) : runHeadless(app, cl.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "horde: %s\n", e.what());
    return 1;
  }
}
