#include "card/PortTrace.h"

#include <cerrno>

namespace ostrel {

std::string PortTraceLine(bool write, uint16_t port, uint8_t value) {
  char line[32];
  std::snprintf(line, sizeof line, "%c 0x%03X 0x%02X", write ? 'W' : 'R', static_cast<unsigned>(port),
                static_cast<unsigned>(value));
  return line;
}

int TracingPortBus::Failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

void TracingPortBus::Write(bool write, uint16_t port, uint8_t value) {
  const std::string line = PortTraceLine(write, port, value);
  std::lock_guard lock(mutex_);
  const bool written =
      std::fprintf(out_, "%s\n", line.c_str()) >= 0 && (!flushEachLine_ || std::fflush(out_) == 0);
  if (!written && failure_ == 0) failure_ = errno;
}

}  // namespace ostrel
