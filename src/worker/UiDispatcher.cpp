#include "worker/UiDispatcher.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

#include "worker/Stop.h"

namespace ostrel {

void CallOnUi(UiDispatcher& ui, StopState* stop, const std::function<void()>& fn) {
  if (ui.OnUiThread() || stop == nullptr) {
    fn();
    return;
  }
  if (stop->Stopped()) throw OperationStopped{};
  // Completion and Stop are both signalled on the run's own condition variable,
  // so the worker wakes at once for either. A call that has begun is always
  // waited for: it may write into the worker's frame (a box's answer, a text).
  struct State {
    std::mutex mutex;        // guards started / abandoned
    bool started = false;
    bool abandoned = false;  // the worker left without this call: its run may be gone
    bool ran = false;        // guarded by the run's mutex
    std::atomic<bool> done{false};  // `ran`, for the worker's look before it sleeps
    std::exception_ptr failure;  // what the call threw, rethrown on the worker
  };
  auto state = std::make_shared<State>();
  ui.PostCall([state, stop, fn] {
    {
      // A toolkit queue can hold the call long after its run ended; only a worker that
      // is still waiting makes `stop` safe to touch.
      std::lock_guard lock(state->mutex);
      if (state->abandoned || stop->Stopped()) return;  // cancelled before its turn came
      state->started = true;
    }
    std::exception_ptr failure;
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();  // the worker must not wait for ever
    }
    // Notified under the lock: once `ran` is seen the worker may end its run, and
    // the run's condition variable with it.
    std::lock_guard lock(stop->Mutex());
    state->failure = failure;
    state->ran = true;
    state->done.store(true, std::memory_order_release);
    stop->Wake().notify_all();
  });
  // Most calls take the UI thread a few microseconds; looking for the answer a moment
  // before going to sleep saves the wake-up, which costs more than the call.
  const auto lookUntil = std::chrono::steady_clock::now() + kCallAnswerLook;
  while (!state->done.load(std::memory_order_acquire) && !stop->Stopped() &&
         std::chrono::steady_clock::now() < lookUntil)
    std::this_thread::yield();
  std::unique_lock lock(stop->Mutex());
  stop->Wake().wait(lock, [&] {
    if (state->ran) return true;
    if (!stop->Stopped()) return false;
    std::lock_guard guard(state->mutex);
    if (state->started) return false;  // it runs now: wait for it
    state->abandoned = true;
    return true;
  });
  if (stop->Stopped()) throw OperationStopped{};
  if (state->failure) std::rethrow_exception(state->failure);
}

QueueDispatcher::QueueDispatcher() : owner_(std::this_thread::get_id()) {}

void QueueDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  ready_.notify_all();
}

void QueueDispatcher::PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    later_.emplace(std::chrono::steady_clock::now() + delay, std::move(fn));
  }
  ready_.notify_all();
}

bool QueueDispatcher::OnUiThread() const { return std::this_thread::get_id() == owner_; }

int QueueDispatcher::RunPending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    const auto now = std::chrono::steady_clock::now();
    while (!later_.empty() && later_.begin()->first <= now) {
      batch.push_back(std::move(later_.begin()->second));
      later_.erase(later_.begin());
    }
  }
  int n = 0;
  for (auto& fn : batch) {
    fn();
    ++n;
  }
  return n;
}

int QueueDispatcher::RunFor(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    auto until = std::chrono::steady_clock::now() + timeout;
    if (!later_.empty()) until = std::min(until, later_.begin()->first);
    ready_.wait_until(lock, until, [this] { return !queue_.empty(); });
  }
  return RunPending();
}

void QueueDispatcher::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds poll) {
  while (!done()) RunFor(poll);
  RunPending();
}

}  // namespace ostrel
