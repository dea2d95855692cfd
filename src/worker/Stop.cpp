#include "worker/Stop.h"

#include <chrono>
#include <thread>

namespace ostrel {

void OpSleep(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (StopState* s = CurrentStop()) {
    if (s->WaitUntil(deadline)) throw OperationStopped{};
  } else {
    std::this_thread::sleep_until(deadline);
  }
}

}  // namespace ostrel
