/*
 * Turns the desktop's command line flags into options, fits the game options to them and drives
 * the booted app inside a window. The live loop and the screenshot loop share one order per frame:
 * events, drawable size, router, optional demo pilot, game, renderer. The live loop passes
 * measured time to the world, while the screenshot loop uses the app's fixed frame, so its picture
 * does not depend on the machine's speed. The host and audio factories are stored in the game
 * options, so configureDesktop has to run before the app is created from them.
 */
#include "app/desktop/desktop_app.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/desktop/demo_pilot.h"
#include "engine/platform/desktop_window.h"
#include "engine/host/simulated_host.h"
#include "engine/platform/input_router.h"
#include "engine/platform/sdl_audio_output.h"
#include "engine/render/gl/gl_renderer.h"

namespace horde {

namespace {

[[noreturn]] void bad(const std::string& flag, const std::string& what) {
  throw std::invalid_argument(flag + ": " + what);
}

// Keeps the screen service equal to the drawable size.
void followWindow(GameApp& app, const DesktopWindow& window, int& w, int& h) {
  window.drawableSize(w, h);
  // A window without a drawable area may report 0; at least 1x1 keeps later size ratios from
  // dividing by zero.
  w = std::max(w, 1);
  h = std::max(h, 1);
  app.setScreen(Screen{w, h});
}

// Relies on opt.frames being at least 1, which takeDesktopFlags enforces: w and h stay 0 until the
// loop has run once.
int screenshot(GameApp& app, DesktopWindow& window, GlRenderer& renderer, InputRouter& router,
               const DesktopOptions& opt) {
  World& world = app.world();
  if (!opt.scene.empty()) world.loadSceneNow(opt.scene);
  int w = 0, h = 0;
  DemoPilot pilot(world);
  for (int i = 0; i < opt.frames; ++i) {
    window.pollEvents(router);
    followWindow(app, window, w, h);
    router.beforeFrame();
    if (opt.demo) pilot.beforeFrame();
    app.frame();
    renderer.render(w, h);
    // The last frame is not swapped, because the contents of the back buffer are undefined after a
    // swap and readPixels needs the finished picture. With 3 frames, only the first two are
    // swapped.
    if (i + 1 < opt.frames) window.swap();
  }
  const ImageRgba image = renderer.readPixels(w, h);
  if (!writePng(opt.screenshot, image)) {
    std::fprintf(stderr, "horde: cannot write %s\n", opt.screenshot.c_str());
    return 1;
  }
  const RenderStats& s = renderer.stats();
  std::printf("horde: wrote %s (%dx%d) after %d frames; scene %s; %d draw calls, %d instances\n",
              opt.screenshot.c_str(), w, h, opt.frames, world.sceneName().c_str(), s.drawCalls,
              s.instances);
  return 0;
}

}  // namespace

std::string desktopUsage() {
  return "desktop: horde [--fullscreen] [--no-vsync] [--volume V] [--stats] [--demo]\n"
         "         horde --screenshot FILE --frames N [--scene NAME] [--screen WxH] [--demo]\n";
}

DesktopOptions takeDesktopFlags(std::vector<std::string>& args) {
  DesktopOptions d;
  std::vector<std::string> rest;
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the loop does not read it again as a flag. The value is taken
    // as it stands, even when it begins with dashes.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) bad(a, "needs a value");
      return args[++i];
    };
    if (a == "--screenshot") {
      d.screenshot = value();
      if (d.screenshot.empty()) bad(a, "needs a file name");
    } else if (a == "--frames") {
      const std::string& v = value();
      auto r = std::from_chars(v.data(), v.data() + v.size(), d.frames);
      // Comparing r.ptr with the end refuses trailing characters: "12x" parses as 12 but stops
      // before the x.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || d.frames < 1 || d.frames > 1000000)
        bad(a, "expected a whole number from 1 to 1000000, got " + v);
      framesGiven = true;
    } else if (a == "--scene") {
      d.scene = value();
      if (d.scene.empty()) bad(a, "needs a scene name");
    } else if (a == "--fullscreen") {
      d.fullscreen = true;
    } else if (a == "--no-vsync") {
      d.vsync = false;
    } else if (a == "--demo") {
      d.demo = true;
    } else if (a == "--stats") {
      d.stats = true;
    } else if (a == "--volume") {
      const std::string& v = value();
      char* end = nullptr;
      const float f = std::strtof(v.c_str(), &end);
      // Written as a negated range so that "nan", which strtof accepts, fails too: every
      // comparison with NaN is false.
      if (v.empty() || end != v.c_str() + v.size() || !(f >= 0 && f <= 1))
        bad(a, "expected a number from 0 to 1, got " + v);
      d.volume = f;
    } else {
      rest.push_back(a);
    }
  }
  // Checked after the loop, so --frames may stand before or after --screenshot.
  if ((framesGiven || !d.scene.empty()) && d.screenshot.empty())
    bad(framesGiven ? "--frames" : "--scene", "needs --screenshot");
  args = std::move(rest);
  return d;
}

void configureDesktop(GameOptions& game, const DesktopOptions& desktop) {
  // Advertisements and rewarded videos show as overlays and answer as the phone's host would.
  game.host = [](World& w) -> std::unique_ptr<HostBridge> { return makeSimulatedHost(w); };
  if (!desktop.screenshot.empty()) return;
  // Copied by value into the factory, which may be called after the desktop options are gone.
  const float volume = desktop.volume;
  game.audioOutput = [volume]() -> std::unique_ptr<AudioOutput> {
    auto out = std::make_unique<SdlAudioOutput>();
    // A failed open is reported and the object is still returned, so the game has an audio output
    // either way.
    if (!out->open()) std::fprintf(stderr, "horde: %s; playing silently\n", out->problem().c_str());
    out->setMasterVolume(volume);
    return out;
  };
}

int runDesktop(GameApp& app, const DesktopOptions& opt) {
  const bool shooting = !opt.screenshot.empty();
  WindowDef def;
  def.width = app.options().screen.width;
  def.height = app.options().screen.height;
  def.fullscreen = opt.fullscreen;
  // Screenshot frames advance by a fixed step, so waiting for the display would only slow the run.
  def.vsync = opt.vsync && !shooting;
  std::unique_ptr<DesktopWindow> opened;
  try {
    opened = std::make_unique<DesktopWindow>(def);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (--headless runs without a window)");
  }
  DesktopWindow& window = *opened;
  GlRenderer renderer(app.world());
  InputRouter router(app.world());
  if (shooting) return screenshot(app, window, renderer, router, opt);

  World& world = app.world();
  bool hostQuit = false;  // the host's "QuitGame" closes the window
  // Only the simulated host can ask to quit this way; with another bridge the loop ends through
  // the router alone.
  if (auto* sim = dynamic_cast<SimulatedHost*>(&app.hostBridge()))
    sim->setQuitHandler([&hostQuit] { hostQuit = true; });
  DemoPilot pilot(world);
  int w = 0, h = 0;
  double last = DesktopWindow::seconds();
  double statsFrom = last, worst = 0;
  int statsFrames = 0;
  while (!router.quitRequested() && !hostQuit) {
    if (!window.focused()) {
      // Away: no frames advance; the clock restarts where it was on return.
      window.waitEvents(router, 100);
      last = DesktopWindow::seconds();
      continue;
    }
    window.pollEvents(router);
    followWindow(app, window, w, h);
    router.beforeFrame();
    if (opt.demo) pilot.beforeFrame();
    const double now = DesktopWindow::seconds();
    // A long stall counts as at most a quarter second: after a 2 s hitch the game advances 0.25 s
    // instead of jumping.
    const double dt = std::min(now - last, 0.25);
    last = now;
    world.frame(dt);
    renderer.render(w, h);
    window.swap();
    if (opt.stats) {
      ++statsFrames;
      worst = std::max(worst, dt);
      // Averages cover the real time since the last report: 60 frames in 1 s print 60 fps and
      // 16.67 ms mean. The worst time comes from the capped dt, so it never exceeds 250 ms.
      if (now - statsFrom >= 1) {
        const RenderStats& s = renderer.stats();
        std::fprintf(stderr,
                     "horde: %.1f fps (%.2f ms mean, %.2f ms worst), %d draw calls (%d mesh, %d "
                     "shadow, %d ui), %d instances, %d culled\n",
                     statsFrames / (now - statsFrom), 1000 * (now - statsFrom) / statsFrames,
                     1000 * worst, s.drawCalls, s.sceneDrawCalls, s.shadowDrawCalls, s.uiDrawCalls,
                     s.instances, s.culled);
        statsFrom = now;
        statsFrames = 0;
        worst = 0;
      }
    }
  }
  return 0;
}

}  // namespace horde
