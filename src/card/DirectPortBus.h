#pragma once
#include "card/PortBus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define OSTREL_HAVE_DIRECT_PORTS 1
#endif

namespace ostrel {

// The real card through the CPU's own in/out instructions: start-up asked the kernel for the
// card's ports with ioperm, so an access costs no system call and the CPU itself refuses every
// other port. `Io` performs the instruction (X86PortIo below; tests and benchmarks give a
// stand-in, since the instructions fault without the permission).
template <class Io>
class BasicDirectPortBus final : public PortBus {
 public:
  BasicDirectPortBus() = default;
  explicit BasicDirectPortBus(Io io) : io_(io) {}

  void Out(uint16_t port, uint8_t value) override {
    if (IsCardPortInForce(port)) io_.Out(port, value);
  }
  uint8_t In(uint16_t port) override { return IsCardPortInForce(port) ? io_.In(port) : 0xFF; }

 private:
  Io io_;
};

#ifdef OSTREL_HAVE_DIRECT_PORTS
struct X86PortIo {
  void Out(uint16_t port, uint8_t value) { outb(value, port); }
  uint8_t In(uint16_t port) { return inb(port); }
};
using DirectPortBus = BasicDirectPortBus<X86PortIo>;
#endif

}  // namespace ostrel
