#pragma once
// Command-line options of the `horde` executable.
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace horde {

struct CommandLine {
  GameOptions game;
  bool headless = false;
  bool driver = false;
  bool bot = false;      // play matches with the autopilot
  int levels = 1;        // matches the autopilot plays
  double seconds = 5.0;  // length of a plain headless run
  bool help = false;
};

// Parses the arguments (without the program name); throws std::invalid_argument naming the
// flag and what is wrong with it.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usage();

}  // namespace horde
