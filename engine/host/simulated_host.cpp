/*
 * Plays the host app inside the world: callStatic() turns a method name into an overlay, a delayed
 * answer or a quit request, and a per-frame tick() refreshes countdowns and sends the answers that
 * have come due. Time is a private counter, `now`, which moves only in advance(); code that starts
 * or judges a countdown calls that first. Overlays leave the list either through their close
 * button, which may send an answer, or in tick() once their scene object is gone. The state is
 * shared, but the frame system and the buttons hold it weakly, so they do nothing after the host
 * is destroyed.
 */
#include "engine/host/simulated_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace horde {

namespace {
constexpr uint64_t kActivityId = 1;
constexpr double kMaxFrameSeconds = 0.25;

// What a rewarded video answers, by reward id.
struct VideoAnswers {
  std::string_view id;
  std::string_view watched;  // sent when closed after the countdown
  std::string_view failed;   // sent when closed early; empty: nothing is sent
};
constexpr VideoAnswers kVideos[] = {
    {"1", "MainAddCoinJava", ""},
    {"2", "GameAddCoinJava", ""},
    {"3", "SucceedLoadgame", "DefeatedLoadgame"},
};

// The result points into the static table, so it stays valid; an id outside the table gives null,
// which callers must check.
const VideoAnswers* answersOf(std::string_view id) {
  for (const auto& v : kVideos)
    if (v.id == id) return &v;
  return nullptr;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SceneObject& uiObject(World& w, std::string name, SceneObject& parent, glm::vec2 anchorMin,
                      glm::vec2 anchorMax, glm::vec2 position, glm::vec2 size) {
  SceneObject& o = w.createObject(std::move(name), &parent);
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.anchoredPosition = position;
  r.sizeDelta = size;
  return o;
}

Text& label(SceneObject& o, std::string text, int fontSize, Color color = {1, 1, 1, 1}) {
  auto& t = o.addComponent<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = Alignment::MiddleCenter;
  return t;
}

Image& fill(SceneObject& o, Color color) {
  auto& i = o.addComponent<Image>();
  i.color = color;
  return i;
}
}  // namespace

struct SimulatedHost::State {
  struct Entry {
    // Identifies the overlay for its close button; an index would not do, because erasing an older
    // entry shifts the later ones.
    uint64_t serial = 0;
    OverlayKind kind = OverlayKind::Advertisement;
    std::string videoId;
    double endsAt = 0;
    ObjectRef root, close;
    CompRef<Text> countdown;
    // No real count is negative, so -1 makes the first refresh() write the text.
    int shownSeconds = -1;  // the whole seconds the countdown text shows now
  };
  struct Pending {
    // Measured on the scale of `now`, not of the clock.
    double due;
    std::string op, arg;
  };

  State(SimulatedHost& h, World& w, SimulatedHostOptions o)
      : host(h), world(w), options(std::move(o)) {
    if (!options.clock) options.clock = steadySeconds;
    // The clock may start anywhere, so the first reading is taken here; otherwise the first
    // advance() would count the clock's whole value as elapsed time.
    lastClock = options.clock();
  }

  // Counts the real time since the last look at the clock.
  void advance() {
    const double c = options.clock();
    const double dt = c - lastClock;
    lastClock = c;
    // A clock that steps back adds nothing, and a 10 s gap adds 0.25 s. lastClock has already
    // moved on, so the time cut off is not made up later.
    if (dt > 0) now += std::min(dt, kMaxFrameSeconds);
  }

  // Does not read the clock: the result is as fresh as the last advance().
  double remaining(const Entry& e) const { return std::max(0.0, e.endsAt - now); }

  void send(std::string_view op, std::string arg = {}) {
    host.deliver(options.appServicesObject, std::string(op), std::move(arg));
  }

  void refresh(Entry& e) {
    // Rounding up shows 3 for 2.1 s left, and 0 only when nothing is left, so the text never
    // promises a reward that closeOverlay() would still refuse.
    const int seconds = static_cast<int>(std::ceil(remaining(e)));
    if (seconds == e.shownSeconds) return;
    e.shownSeconds = seconds;
    Text* t = e.countdown.get();
    if (!t) return;
    const bool video = e.kind == OverlayKind::Video;
    if (seconds > 0)
      t->text = std::to_string(seconds) + (video ? " 秒后可领取奖励" : " 秒");
    else
      t->text = video ? "观看完毕，关闭领取奖励" : "广告已播完";
  }

  void tick() {
    advance();
    // The index moves on only when an entry is kept, since erasing brings the next one to the same
    // place.
    for (size_t i = 0; i < overlays.size();) {
      Entry& e = overlays[i];
      SceneObject* root = e.root.get();
      // An object marked for destruction may still resolve, so both conditions count as gone.
      if (!root || root->destroying()) {
        world.log().info("simulated host: " + describe(e) +
                         " lapsed unanswered: its scene was unloaded");
        overlays.erase(overlays.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      refresh(e);
      ++i;
    }
    for (size_t i = 0; i < pending.size();) {
      // Answers are looked at in the order they were asked for. Unlike overlays they are tied to
      // no scene object, so a scene change does not drop them.
      if (pending[i].due <= now) {
        // Moved out before the erase, which would otherwise destroy the strings that send() needs.
        Pending p = std::move(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        send(p.op, std::move(p.arg));
      } else {
        ++i;
      }
    }
  }

  static std::string describe(const Entry& e) {
    return e.kind == OverlayKind::Video ? "rewarded video " + e.videoId : "advertisement";
  }

  void open(OverlayKind kind, std::string videoId, const std::shared_ptr<State>& self) {
    // Brings `now` up to this call, so the countdown does not start from the previous frame.
    // Opened at 10, a video with the default length ends at 15.
    advance();
    Entry e;
    e.serial = nextSerial++;
    e.kind = kind;
    e.videoId = std::move(videoId);
    e.endsAt = now + (kind == OverlayKind::Video ? options.videoSeconds : options.adSeconds);

    World& w = world;
    SceneObject& root = w.createObject("HostOverlay");
    auto& canvas = root.addComponent<Canvas>();
    // The growing serial puts each overlay above the older ones: with the default order the first
    // gets 1001, the second 1002.
    canvas.sortOrder = options.sortOrder + static_cast<int>(e.serial);
    canvas.matchWidthOrHeight = 0.5f;
    // The shade takes every pointer that misses the panel: nothing below can be clicked.
    SceneObject& shade = uiObject(w, "Shade", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    fill(shade, {0, 0, 0, 0.75f});
    SceneObject& panel =
        uiObject(w, "Panel", shade, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 340});
    fill(panel, {0.12f, 0.12f, 0.16f, 0.96f});
    SceneObject& title = uiObject(w, "Title", panel, {0.5f, 1}, {0.5f, 1}, {0, -50}, {520, 60});
    label(title, kind == OverlayKind::Video ? "奖励视频" : "广告", 36, {1, 0.85f, 0.3f, 1});
    SceneObject& count =
        uiObject(w, "Countdown", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {520, 80});
    // Left empty here; refresh() below fills it before the overlay is first listed.
    e.countdown = &label(count, "", 28);
    SceneObject& close = uiObject(w, "Close", panel, {0.5f, 0}, {0.5f, 0}, {0, 60}, {200, 64});
    fill(close, {0.2f, 0.5f, 0.3f, 1});
    auto& button = close.addComponent<Button>();
    SceneObject& text = uiObject(w, "Label", close, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label(text, "关闭", 26);
    const uint64_t serial = e.serial;
    // The button belongs to the world and can outlive this host, so it holds the state weakly. It
    // captures the serial rather than the entry, which moves into the vector and may move again.
    button.addListener([weak = std::weak_ptr<State>(self), serial] {
      if (auto s = weak.lock()) s->closeOverlay(serial);
    });
    e.root = root.ref();
    e.close = close.ref();
    refresh(e);
    w.log().info("simulated host: " + describe(e) + " shown");
    overlays.push_back(std::move(e));
  }

  void closeOverlay(uint64_t serial) {
    auto it = std::find_if(overlays.begin(), overlays.end(),
                           [&](const Entry& e) { return e.serial == serial; });
    if (it == overlays.end()) return;  // already answered (a second click in the same frame)
    // Counts the time since the last frame, so a countdown that ran out just before the click is
    // still taken as watched.
    advance();
    // Taken out of the list first, because the rest of the method still needs the entry's kind, id
    // and end.
    Entry e = std::move(*it);
    overlays.erase(it);
    if (SceneObject* root = e.root.get()) world.destroy(*root);
    if (e.kind == OverlayKind::Advertisement) {
      world.log().info("simulated host: advertisement closed");
      return;
    }
    // Closing exactly at the end counts: for a video that ends at 15, 14.9 is early and 15 is
    // watched.
    const bool watched = now >= e.endsAt;
    const VideoAnswers* answers = answersOf(e.videoId);
    // Empty means no answer. Id "3" has one for both outcomes, "1" closed early has none, and an
    // unknown id has none either way.
    const std::string_view op = !answers ? "" : watched ? answers->watched : answers->failed;
    world.log().info("simulated host: " + describe(e) +
                     (watched ? " watched" : " closed before its end") +
                     (op.empty() ? ", no answer" : ", answering " + std::string(op)));
    if (!op.empty()) send(op);
  }

  SimulatedHost& host;
  World& world;
  SimulatedHostOptions options;
  double lastClock = 0;
  double now = 0;  // unscaled seconds counted so far
  std::vector<Entry> overlays;
  std::vector<Pending> pending;
  bool quit = false;
  std::function<void()> quitHandler;
  uint64_t nextSerial = 1;
};

SimulatedHost::SimulatedHost(World& world, SimulatedHostOptions options)
    : state_(std::make_shared<State>(*this, world, std::move(options))) {
  // Checked before the system is added, so a failed construction leaves no frame work in the
  // world, and a missing class shows up now instead of at the first advertisement.
  const ClassRegistry& classes = world.classes();
  if (!classes.find(typeid(Canvas)) || !classes.find(typeid(RectTransform)) ||
      !classes.find(typeid(Image)) || !classes.find(typeid(Text)) || !classes.find(typeid(Button)))
    throw std::logic_error(
        "SimulatedHost: the world's registry lacks the UI classes (registerUiClasses)");
  // The world keeps its systems for good: the frame work ends with this host.
  world.addSystem(SystemPhase::Frame, [weak = std::weak_ptr<State>(state_)] {
    if (auto s = weak.lock()) s->tick();
  });
}

SimulatedHost::~SimulatedHost() = default;

std::optional<HostObject> SimulatedHost::currentActivity() {
  return HostObject{kActivityId};
}

void SimulatedHost::callStatic(const HostObject& activity, std::string_view method,
                               std::span<const std::string> args) {
  State& s = *state_;
  Log& log = s.world.log();
  if (activity.id != kActivityId) {
    log.error("simulated host: unknown activity handle " + std::to_string(activity.id) + "; call " +
              std::string(method) + " dropped");
    return;
  }
  const size_t n = args.size();
  // Name and argument count must both match; a known name with the wrong count falls through to
  // the error at the end. The optional text of "TableScreenAd" is not used.
  if ((method == "TableScreenAd" && n <= 1) || (method == "TableScreenAdA" && n == 0)) {
    s.open(OverlayKind::Advertisement, {}, state_);
  } else if (method == "ShowVideoAD" && n == 1) {
    // Only a warning in effect: the video still opens and can be closed, but sends nothing.
    if (!answersOf(args[0]))
      log.error("simulated host: ShowVideoAD \"" + args[0] +
                "\" is no reward id (1, 2 or 3); the video pays nothing");
    s.open(OverlayKind::Video, args[0], state_);
  } else if (method == "JavaStar" && n == 0) {
    // As in open(), the delay runs from this call: asked at 10 with the default delay, the answer
    // is due at 11 and leaves in the first tick() from then on.
    s.advance();
    s.pending.push_back({s.now + s.options.switchDelaySeconds, "SwitchPay", "1"});
  } else if (method == "QuitGame" && n == 0) {
    log.info("simulated host: the game asks to quit");
    s.quit = true;
    // The handler is optional; without one the request can still be read through quitRequested().
    if (s.quitHandler) s.quitHandler();
  } else {
    log.error("simulated host: no host method " + std::string(method) + " with " +
              std::to_string(n) + (n == 1 ? " text argument" : " text arguments"));
  }
}

void SimulatedHost::setQuitHandler(std::function<void()> handler) {
  state_->quitHandler = std::move(handler);
}

bool SimulatedHost::quitRequested() const {
  return state_->quit;
}

std::vector<SimulatedHost::Overlay> SimulatedHost::overlays() const {
  // Builds copies, so the list survives later closings, though its object references may then no
  // longer resolve.
  std::vector<Overlay> out;
  for (const auto& e : state_->overlays)
    out.push_back({e.kind, e.videoId, state_->remaining(e), e.root, e.close});
  return out;
}

std::unique_ptr<SimulatedHost> makeSimulatedHost(World& world, SimulatedHostOptions options) {
  return std::make_unique<SimulatedHost>(world, std::move(options));
}

}  // namespace horde
