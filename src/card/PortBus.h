#pragma once
#include <cstdint>

namespace ostrel {

// Byte-wide access to absolute x86 I/O ports. The real card (DirectPortBus, DevPortBus) and
// the simulated bench (SimulatedCard) all sit behind this.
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

// The card's jumper gives two places for its nine ports: the base of CardAddress `index`
// (0 or 1, core/Settings.h: IsCardAddress).
constexpr uint16_t CardBaseOf(int32_t index) { return static_cast<uint16_t>(0x300 + 16 * index); }
inline constexpr uint16_t kCardBases[] = {CardBaseOf(0), CardBaseOf(1)};
inline constexpr uint16_t kCardPortCount = 9;

// True for the nine ports of `base`, when `base` is one of the card's two places. The real
// buses check every access against the base in force, so nothing else is ever touched.
constexpr bool IsCardPort(uint16_t port, uint16_t base) {
  bool knownBase = false;
  for (uint16_t b : kCardBases) knownBase = knownBase || b == base;
  return knownBase && port >= base && port < base + kCardPortCount;
}

// The same against the base of the current CardAddress setting.
bool IsCardPortInForce(uint16_t port);

}  // namespace ostrel
