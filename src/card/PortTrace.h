#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "card/PortBus.h"

namespace ostrel {

// One port access as a trace shows it, one a line: "W 0x303 0x92" (0x92 written to 0x303),
// "R 0x302 0x5A" (0x5A read from 0x302). The --trace file of both programs and the bench's
// own record (sim/BusTrace) write it alike.
std::string PortTraceLine(bool write, uint16_t port, uint8_t value);

// Passes every access on to `inner` and writes its line to `out` as it happens. Thread-safe.
// With `flushEachLine` each line reaches the file at once, so that it can be followed while
// the program runs; without, the file is written in blocks.
class TracingPortBus final : public PortBus {
 public:
  TracingPortBus(PortBus& inner, std::FILE* out, bool flushEachLine)
      : inner_(inner), out_(out), flushEachLine_(flushEachLine) {}
  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    Write(true, port, value);
  }
  uint8_t In(uint16_t port) override {
    const uint8_t value = inner_.In(port);
    Write(false, port, value);
    return value;
  }

  // The system's reason for the first write that failed (0: none failed).
  int Failure();

 private:
  void Write(bool write, uint16_t port, uint8_t value);
  PortBus& inner_;
  std::FILE* out_;
  const bool flushEachLine_;
  std::mutex mutex_;
  int failure_ = 0;
};

}  // namespace ostrel
