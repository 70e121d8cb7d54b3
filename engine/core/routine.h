#pragma once
// Resumable routines on C++20 coroutines.
//
//   Routine Blink() {
//     co_await Seconds(0.7f);         // scaled game time
//     co_await RealSeconds(1);        // real time (runs while paused)
//     co_await NextFrame();
//     co_await Until([this] { return ready; });
//     co_await While([this] { return busy; });
//     co_await FadeOut();             // a child routine: runs its first step now
//   }
//   StartRoutine(Blink());
//
// The first step runs inside StartRoutine; later steps resume after Update,
// once per frame, never in the frame the wait was requested. A stopped routine
// never resumes; its frame is freed by the scheduler after the current resume
// returns. Children are resumed by the scheduler loop, never by nested
// symmetric transfer, so deep chains cannot overflow the stack.
// A member routine may use `this`; anything else it keeps across a co_await
// must be a Ref<T>. Pass lambda-routine parameters by value.
// A predicate of Until/While captures only plain values (`this`, pointers,
// numbers): g++ 12 destroys the temporaries of a co_await expression twice,
// so a shared_ptr captured there loses two references (measured), and what
// it points to is freed while still used. Keep the owner in a local and
// capture its plain pointer.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

struct RoutineEntry;

struct RoutineWait {
  enum class Kind { None, NextFrame, Scaled, Real, Until, While, Child };
  Kind kind = Kind::None;
  double until = 0;  // seconds on the scaled or real clock
  int requestedFrame = 0;
  std::function<bool()> predicate;
  uint64_t childId = 0;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr exception;
    RoutineEntry* entry = nullptr;  // set by the scheduler when started

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
    // Frames come from free lists kept per thread (sizes rounded up to 64
    // bytes): a routine started every few frames reuses the memory of the
    // last one instead of asking the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(handle_); }

  // `co_await child()` inside another routine.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Handle parent);
    void await_resume();
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

 private:
  Handle handle_;
};

// A handle to a started routine; stays valid (and harmless) after it ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter Seconds(float seconds);
detail::WaitAwaiter RealSeconds(float seconds);
detail::WaitAwaiter NextFrame();
detail::WaitAwaiter Until(std::function<bool()> predicate);
detail::WaitAwaiter While(std::function<bool()> predicate);

struct RoutineEntry {
  uint64_t id = 0;
  uint64_t ownerId = 0;  // the Behaviour that owns it
  Routine::Handle handle;
  uint64_t parentId = 0;
  bool cancelled = false;
  bool running = false;
};

// Owned by the World; one per process.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineHandle start(uint64_t ownerId, Routine routine);
  void stop(RoutineHandle handle);
  void stopAll(uint64_t ownerId);
  // Resumes every routine whose wait is over (frame step 4).
  void resumeDue();
  // Frees the frames of finished and stopped routines that are not running.
  void sweep();
  void clear();
  bool isRunning(RoutineHandle handle) const;
  size_t count() const;

  // Used by ChildAwaiter.
  // Null when the parent was stopped (the child is freed, never run).
  RoutineEntry* startChild(RoutineEntry* parent, Routine::Handle child);
  // Frees a child that finished in its first step.
  void releaseFinished(uint64_t id);
  RoutineEntry* find(uint64_t id) const;

 private:
  bool ready(const RoutineEntry& e) const;
  void resume(RoutineEntry& e);
  void cancelTree(uint64_t id);

  std::unique_ptr<RoutineEntry> newEntry();
  void added(const RoutineEntry& e) { ++perOwner_[e.ownerId]; }
  void removed(const RoutineEntry& e);

  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  std::vector<std::unique_ptr<RoutineEntry>> spare_;  // swept entries, for reuse
  // How many entries each owner has: stopAll of an owner with none (most
  // destroyed components) costs nothing.
  std::unordered_map<uint64_t, size_t> perOwner_;
  uint64_t nextId_ = 1;
};

RoutineScheduler& routineScheduler();

}  // namespace engine
