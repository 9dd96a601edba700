#include "engine/core/task.h"

#include <exception>

namespace horde {

// A sequence that throws is a bug in game code: let it surface out of the frame loop.
void Task::promise_type::unhandled_exception() { std::rethrow_exception(std::current_exception()); }

}  // namespace horde
