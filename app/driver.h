#pragma once
// The JSON-lines driver: one command object per line in, exactly one answer line out.
// A bad command gets {"ok":false,"error":...} and never ends the process.
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_app.h"

namespace horde {

class Driver {
 public:
  explicit Driver(GameApp& app) : app_(app) {}
  // Answers one line. Sets quitRequested() on {"cmd":"quit"}.
  std::string handleLine(const std::string& line);
  bool quitRequested() const { return quit_; }

  static constexpr size_t kMaxLineBytes = 1 << 20;
  static constexpr int kMaxDepth = 64;
  static constexpr int64_t kMaxFrames = 1'000'000;

 private:
  nlohmann::json handle(const nlohmann::json& cmd);
  nlohmann::json step(int64_t frames);
  GameApp& app_;
  bool quit_ = false;
};

}  // namespace horde
