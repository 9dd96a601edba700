#pragma once
// The autopilot of `horde --headless --bot`: plays matches as a player would, with nothing but
// the virtual joystick and the buttons on screen, and reports one summary per match.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/game_app.h"

namespace horde {

struct BotOptions {
  int levels = 1;                   // matches to play in a row
  double timeoutSeconds = 15 * 60;  // game seconds after which a match counts as "timeout"
  // Game seconds between two looks at the field (a player's reaction time).
  double thinkSeconds = 0.25;
  // When set, a line on what the autopilot sees and does every traceSeconds of game time.
  std::ostream* trace = nullptr;
  double traceSeconds = 15;
};

// What one match came to.
struct MatchSummary {
  int level = 0;        // the level played
  std::string result;   // "win", "lose" or "timeout"
  double seconds = 0;   // game seconds from the match's first frame to its outcome
  int coinsBefore = 0;  // stored balance when the match began
  int coinsAfter = 0;   // stored balance once the outcome was stored
  int peakHorde = 0;    // largest size of the player's horde
};

// The summary as one JSON object on one line (no newline).
std::string summaryJson(const MatchSummary& s);

class Bot {
 public:
  // The app must be booted.
  Bot(GameApp& app, BotOptions options);
  ~Bot();

  // Plays options.levels matches, writing one summary line per match to `out`; returns the
  // process exit code (0, or 1 when a match could not be played at all).
  int run(std::ostream& out);
  // Goes from wherever the app is (the loading screen, the menu) to a match as a player would,
  // pressing the start and play buttons; loads "game" itself when no such button turns up.
  void enterMatch();
  // Plays the match of the scene "game" that is loaded now (or gets there) to its outcome,
  // then leaves the end panel standing.
  MatchSummary playMatch();
  // Starts the next match from the end panel's buttons (next level after a win, restart after
  // a loss), or loads "game" itself when no button offers one; false if no match scene follows.
  bool startNextMatch(const MatchSummary& last);

 private:
  struct Pilot;
  GameApp& app_;
  BotOptions options_;
  std::unique_ptr<Pilot> pilot_;
};

}  // namespace horde
