#pragma once
// Timed routines: C++20 coroutines that a component starts and the engine
// resumes each frame.
//
//   engine::Routine Blink() {
//     while (true) { Toggle(); co_await wait_; }   // wait_ is a WaitSeconds made once
//   }
//   StartRoutine(Blink());   // runs up to the first co_await inside this call
//
// Awaitables: WaitSeconds (scaled time), WaitUnscaledSeconds, NextFrame,
// EndOfFrame, and another Routine (runs nested; the caller goes on when it ends).
//
// Parameters: a routine keeps copies of its parameters, but a reference
// parameter would refer to the caller's value, long gone after the first wait.
// Declaring a routine with one does not compile; take the value, or a Ref<T>:
//
//   engine::Routine FlyTo(engine::Vector3 target, engine::Ref<Enemy> enemy);  // fine
//   engine::Routine FlyTo(const engine::Vector3& target);                     // refused
//
// The object of a member routine is the one exception: it is the component
// that starts the routine, which the routine never outlives. For the same
// reason routines are members or free functions, not lambdas: a lambda's
// captures live in the lambda, which is gone once the routine has started.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/ref.hpp"

namespace engine {

class RoutineScheduler;

namespace detail {
inline constexpr uint32_t kNoSlot = 0xffffffffu;
}

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = detail::kNoSlot;
    std::coroutine_handle<> continuation;  // the awaiting parent, for nested routines
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Frames come from a pool of this thread's, by size, so that starting a
    // routine frame after frame (a throw's flight, a gear's pause) allocates
    // nothing once the pool holds a frame of its size.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, nullptr); }

  // Awaiting a routine runs it as a nested step of the awaiting one.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  NestedAwaiter operator co_await() & noexcept { return {handle_}; }
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

// Identifies one started routine; reads as not running once it has ended or
// been stopped. Copyable and cheap.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* scheduler, uint32_t slot, uint32_t generation)
      : scheduler_(scheduler), slot_(slot), generation_(generation) {}

  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  void Stop();

  uint32_t Slot() const { return slot_; }
  uint32_t Generation() const { return generation_; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  RoutineScheduler* scheduler_ = nullptr;
  uint32_t slot_ = detail::kNoSlot;
  uint32_t generation_ = 0;
};

// A wait of some seconds of scaled game time. Make it once and await it as
// often as you like, from any number of routines: it holds no per-await state.
class WaitSeconds {
 public:
  explicit WaitSeconds(float seconds = 0.0f) : seconds_(seconds) {}
  float Seconds() const { return seconds_; }
  void SetSeconds(float seconds) { seconds_ = seconds; }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}

 private:
  float seconds_;
};

// A wait of some seconds of unscaled (real) time; runs on while the time scale is 0.
class WaitUnscaledSeconds {
 public:
  explicit WaitUnscaledSeconds(float seconds = 0.0f) : seconds_(seconds) {}
  float Seconds() const { return seconds_; }
  void SetSeconds(float seconds) { seconds_ = seconds; }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}

 private:
  float seconds_;
};

// Resumes in the next frame's routine step.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes after this frame has been drawn, before deferred destroys.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

namespace detail {
// True when a routine declared with these parameters (a member's object first)
// keeps nothing by reference but its own component.
template <typename... Params>
struct RoutineParamsCopied : std::true_type {};
template <typename First, typename... Rest>
struct RoutineParamsCopied<First, Rest...>
    : std::bool_constant<(!std::is_reference_v<First> ||
                          std::is_base_of_v<Object, std::remove_cvref_t<First>>) &&
                         (!std::is_reference_v<Rest> && ...)> {};
}  // namespace detail

}  // namespace engine

// Checks every routine's declared parameters where it is declared.
template <typename... Params>
struct std::coroutine_traits<engine::Routine, Params...> {
  static_assert(engine::detail::RoutineParamsCopied<Params...>::value,
                "a routine takes its parameters by value (or as Ref<T>): a reference "
                "parameter dangles after the first wait");
  using promise_type = engine::Routine::promise_type;
};
