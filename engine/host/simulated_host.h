#pragma once
// The host of the desktop game, standing in for the phone's host app. Advertisements
// ("TableScreenAd", "TableScreenAdA") and rewarded videos ("ShowVideoAD" with a reward id) appear
// as overlays in the world: a canvas above the game's with a title, a countdown and a close
// button, shading and blocking everything below. Closing answers as a real host would:
//   - a video closed after its countdown sends its reward callback ("1" MainAddCoinJava,
//     "2" GameAddCoinJava, "3" SucceedLoadgame); closed early, its failure callback where the
//     offer has one ("3" DefeatedLoadgame), otherwise nothing;
//   - an advertisement answers nothing.
// "JavaStar" answers "SwitchPay" "1" a moment later; "QuitGame" asks the app to close. Every
// callback goes to the app-services object. Countdowns and the delay run on unscaled real time,
// so they go on while the game is paused. An overlay belongs to the scene it was asked for in:
// a scene change removes it and its request lapses unanswered.
//
// Calls come from the world's main thread (the game makes them from its components).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/host_bridge.h"

namespace horde {

struct SimulatedHostOptions {
  std::string appServicesObject = "UIData";  // the object every callback addresses
  double adSeconds = 3;                      // countdown of an advertisement
  double videoSeconds = 5;                   // countdown of a rewarded video
  double switchDelaySeconds = 1;             // from "JavaStar" to its "SwitchPay" answer
  int sortOrder = 1000;                      // overlay canvases draw above the game's
  // Unscaled seconds from any fixed origin; empty: the system's steady clock. Between two
  // frames at most 0.25 s counts, so a stalled or hidden window does not run a countdown out.
  std::function<double()> clock{};
};

enum class OverlayKind { Advertisement, Video };

class SimulatedHost : public HostBridge {
 public:
  // Adds the host's per-frame work to `world`, which must outlive every call to this host.
  // Throws std::logic_error if the world's registry lacks the UI classes the overlays use.
  explicit SimulatedHost(World& world, SimulatedHostOptions options = {});
  ~SimulatedHost() override;
  SimulatedHost(const SimulatedHost&) = delete;
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  std::optional<HostObject> currentActivity() override;
  void callStatic(const HostObject& activity, std::string_view method,
                  std::span<const std::string> args) override;

  // Runs on every "QuitGame", after quitRequested() turns true (the desktop closes its window).
  void setQuitHandler(std::function<void()> handler);
  bool quitRequested() const;

  struct Overlay {
    OverlayKind kind = OverlayKind::Advertisement;
    std::string videoId;          // the video's reward id; empty for an advertisement
    double remainingSeconds = 0;  // of the countdown, as of the last frame or call
    ObjectRef root;               // the overlay's canvas object
    ObjectRef closeButton;        // the object with the close Button
  };
  // The open overlays, oldest first (the newest draws on top).
  std::vector<Overlay> overlays() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The desktop game's host for `world` (GameOptions::host).
std::unique_ptr<SimulatedHost> makeSimulatedHost(World& world, SimulatedHostOptions options = {});

}  // namespace horde
