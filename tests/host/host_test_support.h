#pragma once
// Shared pieces of the host tests: a component that records every callback it receives, by
// operation and argument, standing in for the app services.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace horde::test {

class Receiver : public Component {
 public:
  std::vector<std::string> calls;  // "Operation(argument)", in arrival order

  void MainAddCoinJava() { calls.push_back("MainAddCoinJava()"); }
  void GameAddCoinJava() { calls.push_back("GameAddCoinJava()"); }
  void SucceedLoadgame() { calls.push_back("SucceedLoadgame()"); }
  void DefeatedLoadgame() { calls.push_back("DefeatedLoadgame()"); }
  void SwitchPay(std::string b) { calls.push_back("SwitchPay(" + b + ")"); }
  void record(std::string text) { calls.push_back(std::move(text)); }

  static void describe(ClassBuilder<Receiver>& b) {
    b.op("MainAddCoinJava", &Receiver::MainAddCoinJava)
        .op("GameAddCoinJava", &Receiver::GameAddCoinJava)
        .op("SucceedLoadgame", &Receiver::SucceedLoadgame)
        .op("DefeatedLoadgame", &Receiver::DefeatedLoadgame)
        .op("SwitchPay", &Receiver::SwitchPay)
        .op("record", &Receiver::record);
  }
};

}  // namespace horde::test
