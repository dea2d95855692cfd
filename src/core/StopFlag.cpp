#include "core/StopFlag.h"

namespace ostrel {

void StopState::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

bool StopState::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return wake_.wait_until(lock, deadline, [this] { return Stopped(); });
}

ScopedStop::ScopedStop(StopState* state) : previous_(detail::tCurrentStop) { detail::tCurrentStop = state; }
ScopedStop::~ScopedStop() { detail::tCurrentStop = previous_; }

}  // namespace ostrel
