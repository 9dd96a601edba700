/*
 * Hands the removal to the world once at start, with the delay, and keeps no timer of its own.
 */
#include "game/presentation/exist_time.h"

#include <cmath>

namespace horde {

void existTime::onStart() {
  // Written as a negation so that NaN is reported too; it would slip past eTime < 0.
  if (!(eTime >= 0)) {
    world().log().error("existTime on '" + object().path() + "': eTime " + std::to_string(eTime) +
                        " is negative; removed at the end of this frame");
  }
  world().destroy(object(), eTime > 0 ? static_cast<double>(eTime) : 0.0);
}

void existTime::describe(ClassBuilder<existTime>& b) {
  b.field("eTime", &existTime::eTime);
}

}  // namespace horde
