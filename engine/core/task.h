#pragma once
// Timed sequences: C++20 coroutines owned by a component. A sequence runs at once until its
// first wait, resumes between frames (or after physics steps) and ends with its object.
//
//   Task Foo::blink() { co_await waitSeconds(3); ...; co_await nextFrame(); }
//   startTask(blink());
#include <coroutine>
#include <cstddef>
#include <utility>

#include "engine/core/block_pool.h"

namespace horde {

class World;

enum class WaitKind { None, Seconds, NextFrame, NextStep };

class Task {
 public:
  struct promise_type {
    World* world = nullptr;
    WaitKind waitKind = WaitKind::None;
    double waitSeconds = 0;
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Suspended at birth: the owner's startTask() binds it to the world, then runs it.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Sequence frames are made and ended all match long: their memory is recycled.
    static void* operator new(std::size_t n) { return pooledAllocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { pooledRelease(p, n); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }
  // Hands the coroutine over to the scheduler.
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Awaitable: what a sequence waits for; the scheduler reads it from the promise.
struct Wait {
  WaitKind kind;
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept {
    h.promise().waitKind = kind;
    h.promise().waitSeconds = seconds;
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (scaled; stands still while the time scale is 0).
inline Wait waitSeconds(double seconds) {
  return {WaitKind::Seconds, seconds};
}
// Waits until the next frame's timed-sequence phase.
inline Wait nextFrame() {
  return {WaitKind::NextFrame};
}
// Waits until after the next physics step's hooks.
inline Wait nextStep() {
  return {WaitKind::NextStep};
}

}  // namespace horde
