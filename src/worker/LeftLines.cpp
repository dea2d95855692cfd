#include "worker/LeftLines.h"

#include <atomic>

namespace ostrel {

namespace {
std::atomic<LeftLinesSource> gSource{nullptr};
}  // namespace

void SetLeftLinesSource(LeftLinesSource source) {
  gSource.store(source, std::memory_order_release);
}

LeftLines TakeLeftLines() {
  const LeftLinesSource source = gSource.load(std::memory_order_acquire);
  return source ? source() : LeftLines{};
}

}  // namespace ostrel
