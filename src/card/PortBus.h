#pragma once
#include <cstdint>

namespace ostrel {

// Byte-wide access to absolute x86 I/O ports. The real card (DevPortBus) and the
// simulated bench (SimulatedCard) both sit behind this.
class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  virtual uint8_t In(uint16_t port) = 0;
};

// Ports that go nowhere: writes vanish, reads return a floating bus (0xFF).
class NullPortBus final : public PortBus {
 public:
  void Out(uint16_t, uint8_t) override {}
  uint8_t In(uint16_t) override { return 0xFF; }
};

}  // namespace ostrel
