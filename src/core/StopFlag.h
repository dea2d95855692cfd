#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ostrel {

// Thrown at a stop point of a worker whose run has been stopped. Only the worker's
// top frame catches it, so after Stop nothing more happens on the card, in the
// file or in the panes.
struct OperationStopped {};

// The stop flag of one run.
class StopState {
 public:
  void RequestStop();
  bool Stopped() const { return stopped_.load(std::memory_order_acquire); }
  // Waits until `deadline` or until stopped; true when stopped.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);

  std::mutex& Mutex() { return mutex_; }
  std::condition_variable& Wake() { return wake_; }

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

namespace detail {
// Read at every card access: inline, so a stop point costs a load and a test.
inline thread_local StopState* tCurrentStop = nullptr;
}  // namespace detail

// The stop flag of the job running on this thread; nullptr on the UI thread and
// anywhere no worker runs, where stop points do nothing.
inline StopState* CurrentStop() { return detail::tCurrentStop; }

// Installs `state` as this thread's stop flag for the lifetime of the guard.
class ScopedStop {
 public:
  explicit ScopedStop(StopState* state);
  ~ScopedStop();
  ScopedStop(const ScopedStop&) = delete;
  ScopedStop& operator=(const ScopedStop&) = delete;

 private:
  StopState* previous_;
};

// Throws OperationStopped when this thread's run has been stopped. Every card access
// (card/CardIo.h) is one.
inline void StopPoint() {
  StopState* s = CurrentStop();
  if (s && s->Stopped()) throw OperationStopped{};
}

}  // namespace ostrel
