#include "engine/core/routine.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace {
// Free frames by size class (64-byte steps up to 4 KiB); larger frames go to
// the heap. A plain array with nothing to destroy: a routine freed during exit
// (the scheduler is a static too) still finds it. Blocks are kept for the life
// of the thread.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 64;
struct FreeFrame {
  FreeFrame* next;
};
thread_local FreeFrame* tFreeFrames[kFrameClasses] = {};
// Under the address sanitizer every frame comes from the heap, so that a
// frame used after it is freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
std::size_t frameClass(std::size_t) { return 0; }
#else
std::size_t frameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
#endif

// Four frames of each class up to 1 KiB, carved from one block (34 KiB) the
// first time a thread makes a frame: a routine of a size the run has not
// started yet (GrandPa's first catch, minutes in, while routines of the same
// size already hold two) then takes one of these instead of asking the heap
// in the middle of play.
constexpr std::size_t kWarmClasses = 16;
constexpr std::size_t kWarmFrames = 4;
thread_local bool tWarmed = false;

void warmFreeFrames() {
  tWarmed = true;
  std::size_t bytes = 0;
  for (std::size_t c = 1; c <= kWarmClasses; ++c) bytes += kWarmFrames * c * kFrameStep;
  char* at = static_cast<char*>(::operator new(bytes));
  for (std::size_t c = 1; c <= kWarmClasses; ++c) {
    for (std::size_t k = 0; k < kWarmFrames; ++k, at += c * kFrameStep) {
      tFreeFrames[c - 1] = ::new (at) FreeFrame{tFreeFrames[c - 1]};
    }
  }
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = frameClass(size);
  if (c == 0 || c > kFrameClasses) return ::operator new(size);
  if (!tWarmed) warmFreeFrames();
  FreeFrame*& head = tFreeFrames[c - 1];
  if (!head) return ::operator new(c* kFrameStep);
  return std::exchange(head, head->next);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  std::size_t c = frameClass(size);
  if (c == 0 || c > kFrameClasses) {
    ::operator delete(p);
    return;
  }
  FreeFrame*& head = tFreeFrames[c - 1];
  head = ::new (p) FreeFrame{head};
}

RoutineScheduler& routineScheduler() {
  static RoutineScheduler s;
  return s;
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
  RoutineEntry* parentEntry = parent.promise().entry;
  if (!parentEntry) {
    // Awaited outside the scheduler (should not happen): run nothing.
    child.destroy();
    child = {};
    return false;
  }
  RoutineEntry* e = routineScheduler().startChild(parentEntry, child);
  child = {};                             // the scheduler owns it now
  if (!e) return parentEntry->cancelled;  // a stopped parent goes no further
  if (e->handle.done()) {
    // Finished in its first step: free it now (a loop of millions of such
    // children must not pile up frames until the next sweep) and carry on.
    routineScheduler().releaseFinished(e->id);
    return false;
  }
  parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0, Time::frameCount, {}, e->id};
  return true;
}

void Routine::ChildAwaiter::await_resume() {}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
  wait.requestedFrame = Time::frameCount;
  h.promise().wait = std::move(wait);
}

detail::WaitAwaiter Seconds(float s) {
  return {RoutineWait{RoutineWait::Kind::Scaled, Time::preciseTime + s, 0, {}, 0}};
}
detail::WaitAwaiter RealSeconds(float s) {
  return {RoutineWait{RoutineWait::Kind::Real, Time::preciseUnscaledTime + s, 0, {}, 0}};
}
detail::WaitAwaiter NextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame, 0, 0, {}, 0}}; }
detail::WaitAwaiter Until(std::function<bool()> p) {
  return {RoutineWait{RoutineWait::Kind::Until, 0, 0, std::move(p), 0}};
}
detail::WaitAwaiter While(std::function<bool()> p) {
  return {RoutineWait{RoutineWait::Kind::While, 0, 0, std::move(p), 0}};
}

// Room for the routines a scene runs at once, so that the lists do not grow
// in the middle of play.
RoutineScheduler::RoutineScheduler() {
  entries_.reserve(64);
  spare_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

std::unique_ptr<RoutineEntry> RoutineScheduler::newEntry() {
  if (spare_.empty()) return std::make_unique<RoutineEntry>();
  std::unique_ptr<RoutineEntry> e = std::move(spare_.back());
  spare_.pop_back();
  *e = RoutineEntry{};
  return e;
}

RoutineHandle RoutineScheduler::start(uint64_t ownerId, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  auto entry = newEntry();
  entry->id = nextId_++;
  entry->ownerId = ownerId;
  entry->handle = h;
  h.promise().entry = entry.get();
  RoutineEntry* e = entry.get();
  added(*e);
  entries_.push_back(std::move(entry));
  resume(*e);
  return RoutineHandle{e->id};
}

RoutineEntry* RoutineScheduler::startChild(RoutineEntry* parent, Routine::Handle h) {
  if (parent->cancelled) {
    // The parent was stopped during this step: its child must not start either.
    h.destroy();
    return nullptr;
  }
  auto entry = newEntry();
  entry->id = nextId_++;
  entry->ownerId = parent->ownerId;
  entry->parentId = parent->id;
  entry->handle = h;
  h.promise().entry = entry.get();
  RoutineEntry* e = entry.get();
  added(*e);
  entries_.push_back(std::move(entry));
  resume(*e);
  return e;
}

void RoutineScheduler::releaseFinished(uint64_t id) {
  // Newest first: the child was just appended (its own children after it).
  for (size_t i = entries_.size(); i-- > 0;) {
    RoutineEntry* e = entries_[i].get();
    if (e->id != id) continue;
    if (e->running || !e->handle.done()) return;
    e->handle.destroy();
    removed(*e);
    spare_.push_back(std::move(entries_[i]));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

RoutineEntry* RoutineScheduler::find(uint64_t id) const {
  for (auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

void RoutineScheduler::resume(RoutineEntry& e) {
  if (e.cancelled || e.handle.done()) return;
  e.running = true;
  e.handle.promise().wait = RoutineWait{};
  e.handle.resume();
  e.running = false;
  if (e.handle.done() && e.handle.promise().exception) {
    try {
      std::rethrow_exception(e.handle.promise().exception);
    } catch (const std::exception& ex) {
      Log::error(std::string("A routine ended with an exception: ") + ex.what());
    } catch (...) {
      Log::error("A routine ended with an unknown exception.");
    }
    e.handle.promise().exception = nullptr;
  }
}

bool RoutineScheduler::ready(const RoutineEntry& e) const {
  const RoutineWait& w = e.handle.promise().wait;
  if (w.kind != RoutineWait::Kind::Child && Time::frameCount <= w.requestedFrame) return false;
  switch (w.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::NextFrame:
      return true;
    case RoutineWait::Kind::Scaled:
      return Time::preciseTime >= w.until - 1e-6;
    case RoutineWait::Kind::Real:
      return Time::preciseUnscaledTime >= w.until - 1e-6;
    case RoutineWait::Kind::Until:
      return !w.predicate || w.predicate();
    case RoutineWait::Kind::While:
      return !w.predicate || !w.predicate();
    case RoutineWait::Kind::Child: {
      RoutineEntry* c = find(w.childId);
      return !c || c->cancelled || c->handle.done();
    }
  }
  return true;
}

void RoutineScheduler::resumeDue() {
  // Index loop: routines started during this pass are appended; they have
  // already run their first step and wait for a later frame.
  for (size_t i = 0; i < entries_.size(); ++i) {
    RoutineEntry* e = entries_[i].get();
    if (e->cancelled || e->running || e->handle.done()) continue;
    if (!ready(*e)) continue;
    resume(*e);
    // A child that just finished hands control back to the parent waiting on
    // it in the same frame, as a mainstream engine does. The parent sits at a
    // lower index (it existed first), so the loop has already passed it.
    // Walk up iteratively: no recursion however deep the chain.
    while (e->handle.done() && e->parentId) {
      RoutineEntry* p = find(e->parentId);
      if (!p || p->cancelled || p->running || p->handle.done()) break;
      const RoutineWait& w = p->handle.promise().wait;
      if (w.kind != RoutineWait::Kind::Child || w.childId != e->id) break;
      resume(*p);
      e = p;
    }
  }
  sweep();
}

void RoutineScheduler::cancelTree(uint64_t id) {
  for (auto& e : entries_) {
    if (e->id == id && !e->cancelled) {
      e->cancelled = true;
      for (auto& c : entries_)
        if (c->parentId == id) cancelTree(c->id);
    }
  }
}

void RoutineScheduler::stop(RoutineHandle handle) {
  if (handle.id) cancelTree(handle.id);
}

void RoutineScheduler::removed(const RoutineEntry& e) {
  auto it = perOwner_.find(e.ownerId);
  if (it != perOwner_.end() && --it->second == 0) perOwner_.erase(it);
}

void RoutineScheduler::stopAll(uint64_t ownerId) {
  if (!perOwner_.count(ownerId)) return;
  for (auto& e : entries_)
    if (e->ownerId == ownerId) e->cancelled = true;
}

void RoutineScheduler::sweep() {
  // In place, keeping the order of the live ones; the dead ones' entries are
  // kept for the next routines.
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::unique_ptr<RoutineEntry>& e = entries_[i];
    if (!e->running && (e->cancelled || e->handle.done())) {
      e->handle.destroy();
      removed(*e);
      spare_.push_back(std::move(e));
      continue;
    }
    if (kept != i) entries_[kept] = std::move(e);
    ++kept;
  }
  entries_.resize(kept);
}

void RoutineScheduler::clear() {
  for (auto& e : entries_) e->cancelled = true;
  sweep();
}

bool RoutineScheduler::isRunning(RoutineHandle handle) const {
  RoutineEntry* e = find(handle.id);
  return e && !e->cancelled && !e->handle.done();
}

size_t RoutineScheduler::count() const { return entries_.size(); }

}  // namespace engine
